// 2D drawing in screen pixels with the origin at the top-left: what the immediate-mode GUI
// pass and the retained UI draw with. The renderer implements it with GL; headless runs use
// one that measures text with the real fonts and draws nothing.
#pragma once

#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace eng {

class Texture;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // pixels; x, y is the top-left corner
    bool contains(glm::vec2 p) const {
        return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct TextStyle {
    int fontSize = 16;  // pixels
    TextAlign align = TextAlign::UpperLeft;
    bool wrap = false;  // wrap at the box's width
    bool bold = false;
    Color color{1, 1, 1, 1};
};

// A run of text in one colour; rich text is a sequence of them.
struct TextRun {
    std::string_view text;
    Color color;
};

class Painter2D {
  public:
    virtual ~Painter2D() = default;
    // Everything drawn is multiplied by `tint`; a null texture draws nothing.
    virtual void drawTexture(const Texture* texture, const Rect& rect, const Color& tint = {}) = 0;
    virtual void fillRect(const Rect& rect, const Color& color) = 0;
    // Plain UTF-8 text (no tags) in the box, aligned and wrapped as the style says, in the
    // style's colour.
    virtual void drawText(std::string_view utf8, const Rect& box, const TextStyle& style) = 0;
    // Coloured runs laid out as one text (the GUI's rich-text labels).
    virtual void drawRuns(const TextRun* runs, int count, const Rect& box,
                          const TextStyle& style) = 0;
    // Width and height of the text in pixels; wrapped at `wrapWidth` when it is above 0.
    virtual glm::vec2 measureText(std::string_view utf8, const TextStyle& style,
                                  float wrapWidth = 0) = 0;
    // Multiplies everything drawn after it (the GUI colour; its alpha fades what follows).
    virtual void setGlobalTint(const Color& c) = 0;

    // Part of a texture: `uv` is the region in texture coordinates (0..1, origin top-left), for
    // sprites cut from a sheet and sliced panels. Painters that cannot crop draw it whole.
    virtual void drawTextureRegion(const Texture* texture, const Rect& rect, const Rect& uv,
                                   const Color& tint = {}) {
        (void)uv;
        drawTexture(texture, rect, tint);
    }
    // Limits drawing to a rectangle until it is cleared with null (scrolling lists).
    virtual void setClip(const Rect* clip) { (void)clip; }
    // True when what is drawn now goes nowhere (a headless run that keeps no list): the UI
    // then skips laying out what no one sees. Measuring text still works.
    virtual bool drawsNothing() const { return false; }
};

}  // namespace eng
