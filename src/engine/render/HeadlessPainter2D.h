// The painter of headless runs: it measures text with the real fonts, so layouts come out as
// in the window, and draws nothing. It can keep the frame's drawing as a list, for tests that
// look at what a screen drew.
#pragma once

#include <string>
#include <vector>

#include "engine/render/PainterBase.h"

namespace eng {

struct DrawCall {
    enum class Kind { Texture, Fill, Text };
    Kind kind;
    std::string texture{};  // the texture's name, for Kind::Texture
    Rect rect;              // the texture's or fill's rectangle, or the text's box
    Color color;            // after the global tint
    std::string text{};     // plain text, for Kind::Text
    int fontSize = 0;       // and its face, for Kind::Text
    bool bold = false;
    bool wrap = false;    // wrapped at the box's width
    std::string whole{};  // every run of the text, as laid out in the box together
    // A rich-text label of the immediate-mode GUI, which places it by its measured size; the
    // others are plain texts drawn into their element's box.
    bool label = false;
};

class HeadlessPainter2D : public PainterBase {
  public:
    explicit HeadlessPainter2D(FontLibrary& fonts) : PainterBase(fonts) {}

    void drawTexture(const Texture* texture, const Rect& rect, const Color& tint = {}) override;
    void fillRect(const Rect& rect, const Color& color) override;
    void drawRuns(const TextRun* runs, int count, const Rect& box, const TextStyle& style) override;
    void drawText(std::string_view utf8, const Rect& box, const TextStyle& style) override;

    // Off by default; a run that never looks at the list keeps nothing.
    void setRecording(bool on) { recording_ = on; }
    bool drawsNothing() const override { return !recording_; }
    // What was drawn in the current engine frame, in order.
    const std::vector<DrawCall>& calls();

  private:
    void record(DrawCall call);
    bool recording_ = false;
    bool plain_ = false;  // drawRuns is drawing a plain text
    long frame_ = -1;
    std::vector<DrawCall> calls_;
};

}  // namespace eng
