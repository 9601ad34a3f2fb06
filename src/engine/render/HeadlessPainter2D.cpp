#include "engine/render/HeadlessPainter2D.h"

#include "engine/core/Engine.h"
#include "engine/render/Texture.h"

namespace eng {

namespace {
long currentFrame() {
    const Engine* e = Engine::tryInstance();
    // Without an engine the frame stays 0, so entries pile up across draws.
    return e ? e->frameCount() : 0;
}
}  // namespace

const std::vector<DrawCall>& HeadlessPainter2D::calls() {
    // Drawing recorded in frame 7 and read in frame 8 comes back empty, even if nothing was drawn
    // since; frame_ is left for the next record to update.
    if (frame_ != currentFrame()) calls_.clear();
    return calls_;
}

void HeadlessPainter2D::record(DrawCall call) {
    if (!recording_) return;
    const long frame = currentFrame();
    if (frame != frame_) {
        calls_.clear();
        frame_ = frame;
    }
    calls_.push_back(std::move(call));
}

void HeadlessPainter2D::drawTexture(const Texture* texture, const Rect& rect, const Color& tint) {
    // Nothing is built for a list no one keeps (the name's copy costs an allocation).
    if (texture && recording_)
        record({DrawCall::Kind::Texture, texture->name(), rect, tinted(tint)});
}

void HeadlessPainter2D::fillRect(const Rect& rect, const Color& color) {
    if (recording_) record({DrawCall::Kind::Fill, {}, rect, tinted(color)});
}

void HeadlessPainter2D::drawRuns(const TextRun* runs, int count, const Rect& box,
                                 const TextStyle& style) {
    // A missing font draws no text in the window either (and is logged there the same way).
    if (!fonts().font(style.fontSize, style.bold) || !recording_) return;
    std::string whole;
    for (int i = 0; i < count; ++i) whole += runs[i].text;
    for (int i = 0; i < count; ++i)
        record({DrawCall::Kind::Text,
                {},
                box,
                tinted(runs[i].color),
                std::string(runs[i].text),
                style.fontSize,
                style.bold,
                style.wrap,
                whole,
                !plain_});
}

void HeadlessPainter2D::drawText(std::string_view utf8, const Rect& box, const TextStyle& style) {
    plain_ = true;
    PainterBase::drawText(utf8, box, style);
    plain_ = false;
}

}  // namespace eng
