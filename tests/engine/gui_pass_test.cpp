// The immediate-mode GUI pass in a headless engine: what onGui hooks draw, the GUI colour and
// its reset, and labels measured without their markup.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/gui/Gui.h"
#include "engine/render/Graphics.h"
#include "engine/render/HeadlessPainter2D.h"

using namespace eng;

namespace {

// Draws a button the way a half-transparent toggle does, then a label, and notes the GUI
// colour it found on entry.
class Hud : public Component {
  public:
    TexturePtr image;
    Color seenOnEntry{0, 0, 0, 0};
    void onGui() override {
        seenOnEntry = Gui::color();
        const Color previous = Gui::color();
        Gui::setColor({previous.r, previous.g, previous.b, 0.5f});
        Gui::drawTexture({10, 20, 64, 64}, image);
        Gui::setColor(previous);
        Gui::label({0, 0, 200, 50}, "<color=Black>0</color>1",
                   {.fontSize = 24, .color = {0, 0, 1, 1}});
        Gui::setColor({1, 0, 0, 1});  // left for whoever draws next
    }
};

// The retained UI draws after the GUI pass.
class LaterLayer : public System {
  public:
    Painter2D* painter = nullptr;
    void renderUi() override { painter->fillRect({0, 0, 5, 5}, {1, 1, 1, 1}); }
};

class GuiPassTest : public testing::Test {
  protected:
    GuiPassTest() : engine(config()), graphics(engine, nullptr) {
        graphics.headlessPainter()->setRecording(true);
    }
    static EngineConfig config() {
        EngineConfig c;
        c.assetsRoot = HOOPS_RENDER_ASSETS;
        return c;
    }
    Engine engine;
    Graphics graphics;
};

}  // namespace

TEST_F(GuiPassTest, HooksDrawUnderTheGuiColourWhichEachPassResets) {
    auto& hud = engine.createObject("Hud").addComponent<Hud>();
    hud.image = graphics.textures().load("GameImge/1");
    ASSERT_TRUE(hud.image);
    LaterLayer later;
    later.painter = &graphics.painter();
    engine.addSystem(&later);

    for (int frame = 0; frame < 2; ++frame) {
        engine.frame(kFixedStep);
        // The colour the previous frame's hook left behind does not carry over.
        EXPECT_EQ(hud.seenOnEntry, (Color{1, 1, 1, 1}));
        const std::vector<DrawCall>& calls = graphics.headlessPainter()->calls();
        ASSERT_EQ(calls.size(), 4u);
        EXPECT_EQ(calls[0].kind, DrawCall::Kind::Texture);
        EXPECT_EQ(calls[0].texture, "GameImge/1");
        EXPECT_EQ(calls[0].rect, (Rect{10, 20, 64, 64}));
        EXPECT_EQ(calls[0].color, (Color{1, 1, 1, 0.5f}));
        // The label's runs: the tag's colour, then the style's.
        EXPECT_EQ(calls[1].text, "0");
        EXPECT_EQ(calls[1].color, (Color{0, 0, 0, 1}));
        EXPECT_EQ(calls[2].text, "1");
        EXPECT_EQ(calls[2].color, (Color{0, 0, 1, 1}));
        // After the pass the retained UI is drawn untinted.
        EXPECT_EQ(calls[3].kind, DrawCall::Kind::Fill);
        EXPECT_EQ(calls[3].color, (Color{1, 1, 1, 1}));
    }
    engine.removeSystem(&later);
}

TEST_F(GuiPassTest, APainterThatKeepsNothingShowsNothingAndTheHooksAreLeftOut) {
    struct Counting : Component {
        int guis = 0, updates = 0;
        void update() override { ++updates; }
        void onGui() override { ++guis; }
    };
    auto& hud = engine.createObject("Hud").addComponent<Counting>();
    graphics.headlessPainter()->setRecording(false);
    engine.frame(kFixedStep);
    engine.frame(kFixedStep);
    EXPECT_EQ(hud.updates, 2);
    EXPECT_EQ(hud.guis, 0) << "nothing the hook draws goes anywhere";
    graphics.headlessPainter()->setRecording(true);
    engine.frame(kFixedStep);
    EXPECT_EQ(hud.guis, 1) << "a kept list sees what the hooks draw";
}

TEST_F(GuiPassTest, LabelsAreMeasuredWithoutTheirMarkup) {
    const TextStyle style{.fontSize = 24};
    const glm::vec2 plain = graphics.painter().measureText(" Target 3 Goals in 15 seconds.", style);
    EXPECT_GT(plain.x, 0);
    EXPECT_EQ(Gui::calcSize("<color=White> Target 3 Goals in 15 seconds.</color>", style), plain);
    EXPECT_GT(Gui::calcSize("<color=pink>x</color>", style).x, Gui::calcSize("x", style).x);
    EXPECT_GT(Gui::calcHeight("Target 3 Goals in 15 seconds.", style, 60), plain.y * 2);
}

TEST(GuiWithoutPainter, DrawsNothingAndMeasuresZero) {
    Engine engine;
    Gui::drawTexture({0, 0, 1, 1}, TexturePtr{});
    Gui::label({0, 0, 10, 10}, "<color=red>x</color>");
    Gui::setColor({1, 0, 0, 1});
    EXPECT_EQ(Gui::calcSize("abc"), glm::vec2(0));
    EXPECT_EQ(Gui::color(), (Color{1, 1, 1, 1}));
}
