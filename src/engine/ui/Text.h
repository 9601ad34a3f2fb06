// A UTF-8 text drawn in its element's rectangle: font size (in reference pixels), colour,
// alignment, wrapping and bold. Every change of the text is written to the trace, since the
// texts on screen are what a run is checked by.
#pragma once

#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/Translations.h"

namespace eng {

class Text : public Graphic {
  public:
    // Texts are labels: they let touches through unless told otherwise.
    Text() { raycastTarget_ = false; }

    const std::string& text() const { return text_; }
    // Writes a "text" trace event {"object", "text"} when the text changes (not while a scene
    // or template is being built).
    void setText(std::string text);
    // Shows the translation of the key (its fallback without one) and keeps the key, so a
    // change of language can set the text again. A plain setText() drops the key.
    void setText(const TextKey& text);
    const std::string& key() const { return key_.key; }
    // Sets a keyed text to the current translation of its key; a text without a key stays.
    void retranslate();

    int fontSize() const { return fontSize_; }
    void setFontSize(int size) { fontSize_ = size; }
    TextAlign alignment() const { return align_; }
    void setAlignment(TextAlign a) { align_ = a; }
    bool wrap() const { return wrap_; }
    void setWrap(bool on) { wrap_ = on; }
    bool bold() const { return bold_; }
    void setBold(bool on) { bold_ = on; }
    // A one-line text wider than its box shows its end, after an ellipsis (a field's value
    // while it is typed); otherwise a text is drawn whole.
    bool keepsEnd() const { return keepEnd_; }
    void setKeepsEnd(bool on) { keepEnd_ = on; }
    // A one-line text wider than its box shows its beginning, then an ellipsis (a player's
    // name in a list).
    bool keepsStart() const { return keepStart_; }
    void setKeepsStart(bool on) { keepStart_ = on; }
    // What draw() shows of a text that keeps its end or its start in a box `width` pixels wide;
    // any other text whole.
    std::string shownText(Painter2D& painter, float width, const TextStyle& style) const;
    // How a text is drawn in a box of `width` x `height` pixels. A text too big for its box is
    // drawn smaller, down to half its size (and never below 10 pixels unless it asks for
    // less): a line may take 92 % of the box's width, so a label stays clear of its button's
    // rounded ends; a wrapped text breaks between words only, so every word must fit the width
    // on its own; its lines must fit the height, each counted as tall as the font size (the
    // font's margins above the capitals and below the descenders may reach past the box). What
    // still does not fit at the smallest size ends in an ellipsis. A text that keeps its end or
    // its start is drawn at its size (see shownText).
    struct Fitted {
        TextStyle style;
        std::string text;
    };
    Fitted fitted(Painter2D& painter, float width, float height, TextStyle style) const;
    TextStyle fittedStyle(Painter2D& painter, float width, float height, TextStyle style) const {
        return fitted(painter, width, height, std::move(style)).style;
    }
    // All of the above and the colour at once.
    void setStyle(const TextStyle& style);
    // The style as drawn: the font size in pixels for `textScale`, the colour faded by `alpha`.
    TextStyle drawStyle(float alpha, float textScale) const;

    void draw(Painter2D& painter, const Rect& pixels, float alpha, float textScale) const override;

  private:
    void show(std::string text);

    std::string text_;
    TextKey key_;
    int fontSize_ = 16;
    TextAlign align_ = TextAlign::UpperLeft;
    bool wrap_ = false;
    bool bold_ = false;
    bool keepEnd_ = false;
    bool keepStart_ = false;
    // The last fitting worked out, kept while the text, the box and the size stay.
    struct Fit {
        std::string text;
        float width = -1, height = -1;
        int size = 0, fitted = 0;
        bool bold = false, wrap = false;
        std::string shown;
    };
    mutable Fit fit_;
};

}  // namespace eng
