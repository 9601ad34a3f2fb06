/*
 * Holds the typed value and keeps the text and placeholder that show it in step. Changes to the
 * value go through setText, which cleans, cuts and stores it before show passes it on. Which field
 * has the focus is kept by the UiSystem, not here, so focusing one field takes it from another.
 * The caret is worked out anew at each draw from the engine's time and the text's layout.
 */
#include "engine/ui/InputField.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/Painter2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Utf8.h"

namespace eng {

namespace {
// The usual blink: half a second on, half a second off.
constexpr double kCaretBlink = 0.5;
}  // namespace

void InputField::setText(std::string_view text) {
    std::string clean = utf8::clean(text);
    // Cut after cleaning, so dropped characters do not use up the limit.
    if (limit_ > 0) clean = std::string(utf8::prefix(clean, static_cast<std::size_t>(limit_)));
    text_ = std::move(clean);
    show();
}

void InputField::setCharacterLimit(int limit) {
    limit_ = limit < 0 ? 0 : limit;
    // Sets the value again so that a lower limit takes effect at once.
    setText(std::string(text_));
}

void InputField::setTextComponent(Text* text) {
    textComponent_ = text;
    // However long the value grows, the field shows where the typing is.
    if (text) text->setKeepsEnd(true);
    show();
}

void InputField::setPlaceholder(GameObject* placeholder) {
    placeholder_ = placeholder;
    show();
}

void InputField::show() {
    if (Text* t = textComponent_.get()) t->setText(text_);
    if (GameObject* p = placeholder_.get()) p->setActive(text_.empty());
}

// With "ab", one backspace and a typed "c" give "ac". Typing past the limit is lost from the end,
// and what was there stays.
void InputField::edit(int backspaces, std::string_view typed) {
    std::string next = text_;
    if (backspaces > 0) utf8::popBack(next, static_cast<std::size_t>(backspaces));
    next += utf8::clean(typed);
    setText(next);
    restartCaret();
}

void InputField::restartCaret() {
    caretSince_ = Engine::instance().time();
}

bool InputField::focused() const {
    const auto* ui = Engine::instance().service<UiSystem>();
    return ui && ui->focused() == this;
}

void InputField::focus() {
    auto* ui = Engine::instance().service<UiSystem>();
    if (!ui || !canReact()) return;
    ui->setFocus(this);
    restartCaret();
}

void InputField::unfocus() {
    // Only the field that has the focus may clear it; otherwise disabling one field would end the
    // typing in another.
    if (auto* ui = Engine::instance().service<UiSystem>(); ui && ui->focused() == this)
        ui->setFocus(nullptr);
}

void InputField::awake() {
    show();
}

void InputField::onDisable() {
    Selectable::onDisable();
    unfocus();
}

void InputField::drawCaret(Painter2D& painter, float alpha, float textScale) const {
    const Engine& e = Engine::instance();
    // The caret shows in the first half of each second since the last edit or focus: drawn at 1.2
    // s, hidden at 1.7 s.
    if (std::fmod(e.time() - caretSince_, 2 * kCaretBlink) >= kCaretBlink) return;
    const Text* t = textComponent_.get();
    if (!t) return;
    const Rect box =
        toScreenPixels(referenceRectOf(t->gameObject()), e.screenWidth(), e.screenHeight());
    const TextStyle style = t->drawStyle(alpha, textScale);
    // Measures the text as shown, which can differ from the whole value in a narrow box.
    const float width =
        text_.empty() ? 0.0f : painter.measureText(t->shownText(painter, box.w, style), style).x;
    const float h = static_cast<float>(style.fontSize);
    float x = box.x + width;
    switch (style.align) {
        case TextAlign::UpperCenter:
        case TextAlign::MiddleCenter:
        case TextAlign::LowerCenter:
            // Centred text ends half its width past the middle: a 200 pixel box with 60 pixels of
            // text puts the caret at 130.
            x = box.x + (box.w + width) / 2;
            break;
        case TextAlign::UpperRight:
        case TextAlign::MiddleRight:
        case TextAlign::LowerRight:
            x = box.x + box.w;
            break;
        default:
            break;
    }
    float y = box.y + (box.h - h) / 2;
    // These comparisons need TextAlign to list the upper alignments first and the lower ones last.
    if (style.align <= TextAlign::UpperRight) y = box.y;
    if (style.align >= TextAlign::LowerLeft) y = box.y + box.h - h;
    painter.fillRect({x, y, std::max(1.0f, textScale * 2), h}, style.color);
}

}  // namespace eng
