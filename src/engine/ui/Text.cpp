#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Engine.h"

namespace eng {

void Text::setText(std::string text) {
    key_ = {};
    show(std::move(text));
}

void Text::setText(const TextKey& text) {
    key_ = text;
    show(translate(key_));
}

void Text::retranslate() {
    if (!key_.key.empty()) show(translate(key_));
}

void Text::show(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    // A scene's first labels are its layout, not a change a player sees happen.
    Engine& e = Engine::instance();
    if (!e.building())
        e.trace().write(e.time(), "text", {{"object", gameObject().name()}, {"text", text_}});
}

void Text::setStyle(const TextStyle& style) {
    fontSize_ = style.fontSize;
    align_ = style.align;
    wrap_ = style.wrap;
    bold_ = style.bold;
    color_ = style.color;
}

TextStyle Text::drawStyle(float alpha, float textScale) const {
    TextStyle s;
    s.fontSize =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize_) * textScale)));
    s.align = align_;
    s.wrap = wrap_;
    s.bold = bold_;
    s.color = color_;
    s.color.a *= alpha;
    return s;
}

std::string Text::shownText(Painter2D& painter, float width, const TextStyle& style) const {
    if ((!keepEnd_ && !keepStart_) || wrap_ || painter.measureText(text_, style).x <= width)
        return text_;
    const std::string ellipsis = "\u2026";
    std::vector<std::size_t> starts;  // where each code point begins
    for (std::size_t i = 0; i < text_.size(); ++i)
        if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) starts.push_back(i);
    if (keepEnd_) {
        // Halves the dropped part's bounds until the longest end that fits with the ellipsis.
        std::size_t lo = 0, hi = starts.size();  // keep starts[lo..]; hi: known to fit (empty)
        while (lo + 1 < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (painter.measureText(ellipsis + text_.substr(starts[mid]), style).x <= width)
                hi = mid;
            else
                lo = mid;
        }
        return hi < starts.size() ? ellipsis + text_.substr(starts[hi]) : ellipsis;
    }
    // The longest beginning of n code points that fits with the ellipsis: lo fits, hi does not.
    std::size_t lo = 0, hi = starts.size();
    while (lo + 1 < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (painter.measureText(text_.substr(0, starts[mid]) + ellipsis, style).x <= width)
            lo = mid;
        else
            hi = mid;
    }
    std::string start = text_.substr(0, starts[lo]);
    while (!start.empty() && start.back() == ' ') start.pop_back();  // "Ann …" reads as a cut
    return start + ellipsis;
}

TextStyle Text::fittedStyle(Painter2D& painter, float width, float height, TextStyle style) const {
    if (keepEnd_ || keepStart_ || width <= 0) return style;
    if (fit_.text == text_ && fit_.width == width && fit_.height == height &&
        fit_.size == style.fontSize && fit_.bold == style.bold && fit_.wrap == style.wrap) {
        style.fontSize = fit_.fitted;
        return style;
    }
    const int smallest = std::max(1, style.fontSize / 2);
    auto fits = [&](const TextStyle& s) {
        if (s.wrap) return painter.measureText(text_, s, width).y <= height;
        // A line leaves a little room at its box's ends (a button's rounded ends).
        return painter.measureText(text_, s).x <= width * 0.92f;
    };
    const int wanted = style.fontSize;
    while (style.fontSize > smallest && !fits(style)) --style.fontSize;
    fit_ = {text_, width, height, wanted, style.fontSize, style.bold, style.wrap};
    return style;
}

void Text::draw(Painter2D& painter, const Rect& pixels, float alpha, float textScale) const {
    if (text_.empty() || color_.a * alpha <= 0.0f) return;
    const TextStyle style = fittedStyle(painter, pixels.w, pixels.h, drawStyle(alpha, textScale));
    painter.drawText(shownText(painter, pixels.w, style), pixels, style);
}

}  // namespace eng
