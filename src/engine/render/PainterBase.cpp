/*
 * Measures text and turns plain text into a single run; `layout_` is shared, so each successful
 * layout replaces the last.
 */
#include "engine/render/PainterBase.h"

namespace eng {

Font* PainterBase::layout(const TextRun* runs, int count, const TextStyle& style, float wrapWidth) {
    Font* font = fonts_.font(style.fontSize, style.bold);
    // Without a font `layout_` keeps the previous text's result, so callers must check the
    // returned pointer first.
    if (font) layoutText(*font, runs, count, wrapWidth, layout_);
    return font;
}

glm::vec2 PainterBase::measureText(std::string_view utf8, const TextStyle& style, float wrapWidth) {
    const TextRun run{utf8, style.color};
    return layout(&run, 1, style, wrapWidth) ? layout_.size : glm::vec2(0.0f);
}

void PainterBase::drawText(std::string_view utf8, const Rect& box, const TextStyle& style) {
    const TextRun run{utf8, style.color};
    drawRuns(&run, 1, box, style);
}

}  // namespace eng
