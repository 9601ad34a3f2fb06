// What the retained UI draws: an image or a text in its element's rectangle, in a colour whose
// alpha fades it.
#pragma once

#include "engine/core/Component.h"
#include "engine/render/Painter2D.h"

namespace eng {

class Graphic : public Component {
  public:
    const Color& color() const { return color_; }
    void setColor(const Color& c) { color_ = c; }
    // A graphic that takes touches hands them to the button or input field it belongs to (on
    // its object or an ancestor) and hides whatever lies beneath it, as a dialog's background
    // keeps taps from reaching the menu behind it.
    bool raycastTarget() const { return raycastTarget_; }
    void setRaycastTarget(bool on) { raycastTarget_ = on; }

    // `pixels` is the element's screen rectangle (origin top-left); `alpha` is what the
    // animators above multiply in; `textScale` turns reference font sizes into pixels.
    virtual void draw(Painter2D& painter, const Rect& pixels, float alpha,
                      float textScale) const = 0;

  protected:
    Color color_{1, 1, 1, 1};
    bool raycastTarget_ = true;
};

inline Color operator*(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace eng
