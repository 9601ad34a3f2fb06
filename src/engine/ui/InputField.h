// A one-line text field: a tap focuses it (a tap elsewhere ends the editing); while focused,
// typed text is appended and backspaces remove whole characters; a caret blinks after the
// text. Its value is shown in a Text, and a placeholder object is shown only while the value
// is empty. Lengths count characters (code points), not bytes. Tab and Shift+Tab move the focus
// to the next or the previous field on screen; Enter ends the editing and, in a form, acts as
// the form's button (setSubmitButton).
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/render/Painter2D.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace eng {

class InputField : public Selectable {
  public:
    const std::string& text() const { return text_; }
    // Malformed UTF-8 and control characters are dropped; the rest is cut to the limit.
    void setText(std::string_view text);
    // At most this many characters; 0 for no limit. Lowering it cuts the current value.
    int characterLimit() const { return limit_; }
    void setCharacterLimit(int limit);

    // The text that shows the value, and the object shown while it is empty.
    void setTextComponent(Text* text);
    Text* textComponent() const { return textComponent_.get(); }
    void setPlaceholder(GameObject* placeholder);
    GameObject* placeholder() const { return placeholder_.get(); }

    // What Enter presses while this field has the focus (a form's Submit); none by default.
    void setSubmitButton(Selectable* button) { submit_ = button; }
    Selectable* submitButton() const { return submit_.get(); }

    bool focused() const;
    void focus();
    void unfocus();

    // Applies this frame's typing: `backspaces` first, then the typed text.
    void edit(int backspaces, std::string_view typed);
    // The caret after the value; drawn over the field's children.
    void drawCaret(Painter2D& painter, float alpha, float textScale) const;

    void awake() override;
    void onDisable() override;

  protected:
    void pointerDown() override { focus(); }

  private:
    void show();
    void restartCaret();

    std::string text_;
    int limit_ = 0;
    Ref<Text> textComponent_;
    Ref<GameObject> placeholder_;
    Ref<Selectable> submit_;
    double caretSince_ = 0;  // the caret shows solid from a focus or an edit, then blinks
};

}  // namespace eng
