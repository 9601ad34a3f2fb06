// What both painters share: text measured and laid out with the real fonts.
#pragma once

#include <string>

#include "engine/render/Fonts.h"
#include "engine/render/Painter2D.h"
#include "engine/render/TextLayout.h"

namespace eng {

class PainterBase : public Painter2D {
  public:
    explicit PainterBase(FontLibrary& fonts) : fonts_(fonts) {}

    glm::vec2 measureText(std::string_view utf8, const TextStyle& style,
                          float wrapWidth = 0) override;
    // Plain text is one run in the style's colour.
    void drawText(std::string_view utf8, const Rect& box, const TextStyle& style) override;
    void setGlobalTint(const Color& c) override { tint_ = c; }
    const Color& globalTint() const { return tint_; }

    FontLibrary& fonts() { return fonts_; }

  protected:
    // Lays the runs out for the style in `layout_`; the font, or null when it is missing.
    Font* layout(const TextRun* runs, int count, const TextStyle& style, float wrapWidth);
    Color tinted(const Color& c) const {
        return {c.r * tint_.r, c.g * tint_.g, c.b * tint_.b, c.a * tint_.a};
    }

    TextLayout layout_;

  private:
    FontLibrary& fonts_;
    Color tint_;
};

}  // namespace eng
