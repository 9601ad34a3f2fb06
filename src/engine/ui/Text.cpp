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

namespace {

const std::string kEllipsis = "\u2026";

// Where each code point of a UTF-8 text begins.
std::vector<std::size_t> codePointStarts(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    return starts;
}

// The longest beginning of `text` that passes `fits` with an ellipsis after it, trailing spaces
// dropped ("Ann …" reads as a cut); the ellipsis alone when no beginning does.
template <typename Fits>
std::string beginningThatFits(const std::string& text, Fits fits) {
    const std::vector<std::size_t> starts = codePointStarts(text);
    auto candidate = [&](std::size_t n) {
        std::string start = text.substr(0, n < starts.size() ? starts[n] : text.size());
        while (!start.empty() && (start.back() == ' ' || start.back() == '\n')) start.pop_back();
        return start + kEllipsis;
    };
    // lo code points fit (none at worst), hi do not.
    std::size_t lo = 0, hi = starts.size();
    while (lo + 1 < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (fits(candidate(mid)))
            lo = mid;
        else
            hi = mid;
    }
    return candidate(lo);
}

// Whether `text` fits a box of `width` x `height` at `style` (see Text::fitted).
bool fitsBox(Painter2D& painter, const std::string& text, float width, float height,
             const TextStyle& style) {
    const float lineHeight = painter.measureText("", style).y;
    const float margins = std::max(0.0f, lineHeight - static_cast<float>(style.fontSize));
    if (!style.wrap) {
        const glm::vec2 size = painter.measureText(text, style);
        return size.x <= width * 0.92f && size.y - margins <= height;
    }
    if (painter.measureText(text, style, width).y - margins > height) return false;
    // Each piece the lines may break between must fit on its own: the words, and inside a word
    // the parts up to each hyphen.
    std::size_t from = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text[i] == ' ' || text[i] == '\n';
        const bool hyphen = !space && text[i] == '-' && i > from;
        if (!space && !hyphen) continue;
        const std::size_t to = hyphen ? i + 1 : i;
        if (to > from && painter.measureText(text.substr(from, to - from), style).x > width)
            return false;
        from = i + 1;
    }
    return true;
}

}  // namespace

std::string Text::shownText(Painter2D& painter, float width, const TextStyle& style) const {
    if ((!keepEnd_ && !keepStart_) || wrap_ || painter.measureText(text_, style).x <= width)
        return text_;
    auto fits = [&](const std::string& candidate) {
        return painter.measureText(candidate, style).x <= width;
    };
    if (keepStart_) return beginningThatFits(text_, fits);
    // Halves the dropped part's bounds until the longest end that fits with the ellipsis.
    const std::vector<std::size_t> starts = codePointStarts(text_);
    std::size_t lo = 0, hi = starts.size();  // keep starts[lo..]; hi: known to fit (empty)
    while (lo + 1 < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (fits(kEllipsis + text_.substr(starts[mid])))
            hi = mid;
        else
            lo = mid;
    }
    return hi < starts.size() ? kEllipsis + text_.substr(starts[hi]) : kEllipsis;
}

Text::Fitted Text::fitted(Painter2D& painter, float width, float height, TextStyle style) const {
    if (keepEnd_ || keepStart_ || width <= 0 || text_.empty()) {
        std::string shown = shownText(painter, width, style);
        return {style, std::move(shown)};
    }
    if (fit_.text == text_ && fit_.width == width && fit_.height == height &&
        fit_.size == style.fontSize && fit_.bold == style.bold && fit_.wrap == style.wrap) {
        style.fontSize = fit_.fitted;
        return {style, fit_.shown};
    }
    const int wanted = style.fontSize;
    const int smallest = std::min(wanted, std::max((wanted + 1) / 2, 10));
    auto fits = [&](const std::string& text) {
        return fitsBox(painter, text, width, height, style);
    };
    while (style.fontSize > smallest && !fits(text_)) --style.fontSize;
    std::string shown = fits(text_) ? text_ : beginningThatFits(text_, fits);
    fit_ = {text_, width, height, wanted, style.fontSize, style.bold, style.wrap, shown};
    return {style, std::move(shown)};
}

void Text::draw(Painter2D& painter, const Rect& pixels, float alpha, float textScale) const {
    if (text_.empty() || color_.a * alpha <= 0.0f) return;
    const Fitted f = fitted(painter, pixels.w, pixels.h, drawStyle(alpha, textScale));
    painter.drawText(f.text, pixels, f.style);
}

}  // namespace eng
