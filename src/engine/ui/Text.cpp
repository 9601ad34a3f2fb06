#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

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

void Text::draw(Painter2D& painter, const Rect& pixels, float alpha, float textScale) const {
    if (text_.empty() || color_.a * alpha <= 0.0f) return;
    painter.drawText(text_, pixels, drawStyle(alpha, textScale));
}

}  // namespace eng
