// What the UI tests share: an engine with the UI installed and a painter that records what is
// drawn (the GL and font painters need a window; the UI only needs the calls).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Painter2D.h"
#include "engine/ui/UiSystem.h"

struct PaintCall {
    enum class Kind { Texture, Fill, Text } kind;
    const eng::Texture* texture = nullptr;
    eng::Rect rect;
    eng::Color color;
    std::string text;
    int fontSize = 0;
};

class RecordingPainter : public eng::Painter2D {
  public:
    std::vector<PaintCall> calls;
    eng::Color globalTint{0, 0, 0, 0};

    void drawTexture(const eng::Texture* t, const eng::Rect& r, const eng::Color& tint) override {
        calls.push_back({PaintCall::Kind::Texture, t, r, tint, {}, 0});
    }
    void fillRect(const eng::Rect& r, const eng::Color& c) override {
        calls.push_back({PaintCall::Kind::Fill, nullptr, r, c, {}, 0});
    }
    void drawText(std::string_view utf8, const eng::Rect& box,
                  const eng::TextStyle& style) override {
        calls.push_back(
            {PaintCall::Kind::Text, nullptr, box, style.color, std::string(utf8), style.fontSize});
    }
    void drawRuns(const eng::TextRun*, int, const eng::Rect&, const eng::TextStyle&) override {}
    // Every byte half a font size wide: enough for the caret's place.
    glm::vec2 measureText(std::string_view utf8, const eng::TextStyle& style, float) override {
        return {static_cast<float>(utf8.size()) * static_cast<float>(style.fontSize) / 2.0f,
                static_cast<float>(style.fontSize)};
    }
    void setGlobalTint(const eng::Color& c) override { globalTint = c; }
};

struct UiTest : ::testing::Test {
    eng::Engine engine;
    std::unique_ptr<eng::UiSystem> ui = eng::ui::install(engine);
    RecordingPainter painter;

    UiTest() { engine.setService<eng::Painter2D>(&painter); }
    ~UiTest() override { engine.setService<eng::Painter2D>(nullptr); }

    void step() { engine.frame(eng::kFixedStep); }
    // One touch phase, then the frame that sees it. Positions are pixels from the bottom-left.
    void touch(eng::TouchPhase phase, glm::vec2 at, int finger = 0) {
        engine.input().injectTouch(finger, phase, at);
        step();
    }
    void tap(glm::vec2 at) {
        touch(eng::TouchPhase::Began, at);
        touch(eng::TouchPhase::Ended, at);
    }
    // The calls of the next frame's drawing.
    std::vector<PaintCall> drawFrame() {
        painter.calls.clear();
        step();
        return painter.calls;
    }
};
