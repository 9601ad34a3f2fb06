// Where a UI element sits: anchors in its parent's rectangle, a pivot, an anchored position and
// a size delta, all in the 480 x 800 reference screen with the origin at the bottom-left and y
// up. The real screen scales each axis on its own (x * W / 480, y * H / 800).
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/render/Painter2D.h"

namespace eng {

class GameObject;

inline constexpr float kReferenceWidth = 480.0f;
inline constexpr float kReferenceHeight = 800.0f;

// A rectangle in reference units: x, y is the bottom-left corner.
struct RefRect {
    float x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const RefRect&, const RefRect&) = default;
};

class RectTransform : public Component {
  public:
    // Anchors are fractions of the parent's rectangle: min = max pins the element to one
    // point, min != max stretches it with the parent along that axis.
    glm::vec2 anchorMin() const { return anchorMin_; }
    glm::vec2 anchorMax() const { return anchorMax_; }
    void setAnchors(glm::vec2 min, glm::vec2 max) { anchorMin_ = min, anchorMax_ = max; }
    // The point of the element (fractions of its own size) that the anchored position places
    // and that scaling keeps still.
    glm::vec2 pivot() const { return pivot_; }
    void setPivot(glm::vec2 p) { pivot_ = p; }
    // Offset of the pivot from the anchors' reference point.
    glm::vec2 anchoredPosition() const { return anchoredPosition_; }
    void setAnchoredPosition(glm::vec2 p) { anchoredPosition_ = p; }
    // Size minus the span of the anchors: the size itself for pinned anchors, the inset (when
    // negative) for stretched ones.
    glm::vec2 sizeDelta() const { return sizeDelta_; }
    void setSizeDelta(glm::vec2 s) { sizeDelta_ = s; }

    // The element's rectangle after its ancestors' layout and scale, in reference units.
    RefRect referenceRect() const;
    // The same in screen pixels, origin at the top-left (drawing).
    Rect screenRect() const;

  private:
    glm::vec2 anchorMin_{0.5f}, anchorMax_{0.5f}, pivot_{0.5f};
    glm::vec2 anchoredPosition_{0.0f}, sizeDelta_{100.0f, 100.0f};
};

// The layout of one element: its rectangle in its own coordinates and the mapping that the
// scales of it and its ancestors make from those to reference units (offset + scale * p).
struct LayoutFrame {
    RefRect local{0, 0, kReferenceWidth, kReferenceHeight};
    glm::vec2 offset{0.0f}, scale{1.0f};

    // The whole reference screen: what a canvas lays its children out in.
    static LayoutFrame screen() { return {}; }
    // The frame of a child object: laid out by its RectTransform, or the same rectangle as
    // this one when it has none.
    LayoutFrame child(const GameObject& object) const;
    RefRect reference() const;
};

// The rectangle of any object of a canvas in reference units; one without a RectTransform
// covers its parent's rectangle.
RefRect referenceRectOf(const GameObject& object);

// Reference units to screen pixels: with the origin at the top-left (drawing), and as x, y,
// width, height from the bottom-left (touches).
Rect toScreenPixels(const RefRect& r, int screenWidth, int screenHeight);
glm::vec4 toTouchPixels(const RefRect& r, int screenWidth, int screenHeight);

}  // namespace eng
