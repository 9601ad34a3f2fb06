// Layout of the retained UI in the reference screen, its scaling to real screens, drawing
// order and the text trace.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TempDir.h"
#include "UiTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"

using namespace eng;

namespace {

// The tolerance grows with the expected size, as float errors do: a thousandth of the longer side,
// but at least 0.001. For a rectangle 3800 high and 3833 wide that is about 3.8 pixels.
void expectRect(const Rect& r, const Rect& want, const std::string& what) {
    const float tol = 1e-3f * std::max(1.0f, std::max(want.w, want.h));
    EXPECT_NEAR(r.x, want.x, tol) << what;
    EXPECT_NEAR(r.y, want.y, tol) << what;
    EXPECT_NEAR(r.w, want.w, tol) << what;
    EXPECT_NEAR(r.h, want.h, tol) << what;
}

// The same rectangle is expected twice, with y counted in opposite directions. The two are tied by
// touch.y = screenH - pixels.y - height: 1920 - 1752 - 144 = 24.
struct LayoutCase {
    const char* what;
    int screenW, screenH;
    ui::Layout layout;
    Rect pixels;  // origin top-left
    Rect touch;   // x, y, w, h from the bottom-left
};

}  // namespace

TEST_F(UiTest, LayoutScalesTheReferenceScreenToTheRealOne) {
    // Each axis has its own scale, the real size over 480 or 800. On 240 x 1600 these are 0.5 and
    // 2, so an offset of 10 from the left becomes 5, one of 20 from the top becomes 40, and 100 x
    // 40 becomes 50 x 80. Where the anchors stretch, the size is added to the parent's: -20 and
    // -40 leave 460 x 760 of 480 x 800.
    const LayoutCase cases[] = {
        {"centre",
         480,
         800,
         {ui::kCenter, {0, 0}, {100, 50}},
         {190, 375, 100, 50},
         {190, 375, 100, 50}},
        {"centre, each axis scaled",
         960,
         400,
         {ui::kCenter, {0, 0}, {100, 50}},
         {380, 187.5f, 200, 25},
         {380, 187.5f, 200, 25}},
        {"top-left pivot and anchor",
         240,
         1600,
         {ui::kTopLeft, {10, -20}, {100, 40}, {0, 1}},
         {5, 40, 50, 80},
         {5, 1480, 50, 80}},
        {"stretched with insets",
         480,
         800,
         {ui::kStretch, {0, 0}, {-20, -40}},
         {10, 20, 460, 760},
         {10, 20, 460, 760}},
        {"stretched across, pinned above the bottom",
         1080,
         1920,
         {{{0, 0}, {1, 0}}, {0, 10}, {0, 60}, {0.5f, 0}},
         {0, 1752, 1080, 144},
         {0, 24, 1080, 144}},
        {"bottom-right pivot",
         480,
         800,
         {ui::kBottomRight, {-5, 5}, {50, 50}, {1, 0}},
         {425, 745, 50, 50},
         {425, 5, 50, 50}},
        {"1x1 screen",
         1,
         1,
         {ui::kCenter, {0, 0}, {100, 50}},
         {190 / 480.0f, 0.46875f, 100 / 480.0f, 0.0625f},
         {190 / 480.0f, 0.46875f, 100 / 480.0f, 0.0625f}},
        {"4000x4000 screen, stretched",
         4000,
         4000,
         {ui::kStretch, {0, 0}, {-20, -40}},
         {4000 / 48.0f, 100, 4000 * 46 / 48.0f, 3800},
         {4000 / 48.0f, 100, 4000 * 46 / 48.0f, 3800}},
    };
    GameObject& canvas = ui::makeCanvas(engine, "Canvas");
    for (const LayoutCase& c : cases) {
        // No frame runs between the resize and the checks, so the rectangles must be right at once
        // and may not wait for the next drawing.
        engine.setScreenSize(c.screenW, c.screenH);
        Button& b = ui::makeButton(engine, canvas, c.what, c.layout);
        expectRect(b.gameObject().getComponent<RectTransform>()->screenRect(), c.pixels, c.what);
        const auto touch = b.screenRect();
        ASSERT_TRUE(touch) << c.what;
        // The touch rectangle is a four-part vector whose z and w hold the width and the height.
        expectRect({touch->x, touch->y, touch->z, touch->w}, c.touch, c.what);
    }
}

TEST_F(UiTest, ChildrenFollowTheirParentsRectangleAndScale) {
    GameObject& canvas = ui::makeCanvas(engine, "Canvas");
    GameObject& parent = ui::makePanel(engine, canvas, "Parent", {ui::kCenter, {0, 0}, {200, 200}});
    // An object without a rectangle passes its parent's on.
    GameObject& plain = engine.createObject("Plain", &parent);
    GameObject& corner =
        ui::makePanel(engine, plain, "Corner", {ui::kTopRight, {0, 0}, {50, 50}, {1, 1}});
    // Reads the rectangle in units of the 480 x 800 reference screen, with y going up from the
    // bottom.
    auto rectOf = [](GameObject& o) { return o.getComponent<RectTransform>()->referenceRect(); };

    // Centred on (240, 400), the parent reaches from (140, 300) to (340, 500). The corner panel
    // hangs with its own top right on that last point, so it starts 50 lower on both axes, at
    // (290, 450).
    EXPECT_EQ(rectOf(parent), (RefRect{140, 300, 200, 200}));
    EXPECT_EQ(rectOf(corner), (RefRect{290, 450, 50, 50}));
    // Scaling grows the parent about its pivot and carries the child along.
    parent.transform().setLocalScale({2, 2, 1});
    EXPECT_EQ(rectOf(parent), (RefRect{40, 200, 400, 400}));
    // The parent's top right corner is now at (440, 600). The child doubles to 100 x 100 and still
    // ends there, which puts its origin at (340, 500).
    EXPECT_EQ(rectOf(corner), (RefRect{340, 500, 100, 100}));

    // A canvas spans the screen even under an object laid out as a small box.
    GameObject& holder =
        ui::makePanel(engine, engine.createObject("Root"), "Holder", {ui::kCenter, {0, 0}, {5, 5}});
    GameObject& inner = ui::makeCanvas(engine, "Inner", 0, &holder);
    GameObject& full = ui::makePanel(engine, inner, "Full", ui::fill(10));
    // The whole screen less 10 on each side. Measured from the 5 x 5 holder, the insets would have
    // left nothing.
    EXPECT_EQ(rectOf(full), (RefRect{10, 10, 460, 780}));
}

TEST_F(UiTest, CanvasesDrawInSortOrderAndObjectsInHierarchyOrder) {
    // Hides a number in the red channel, a tenth per step, so that the recorded fills can be told
    // apart later without names.
    auto fill = [&](GameObject& parent, const char* name, float id) {
        return &ui::makePanel(engine, parent, name, ui::fill(), Color{id, 0, 0, 1});
    };
    // Made first but with the highest order of the visible canvases, so it must come out last;
    // creation order would put it first.
    GameObject& top = ui::makeCanvas(engine, "Top", 5);
    fill(top, "A", 0.1f);
    GameObject& bottom = ui::makeCanvas(engine, "Bottom", 0);
    GameObject* p = fill(bottom, "P", 0.2f);
    fill(*p, "C", 0.3f);
    ui::makeText(engine, *p, "Label", ui::fill(), "label", {.fontSize = 20});
    // A canvas inside another draws with it, whatever its own order says.
    GameObject& nested = ui::makeCanvas(engine, "Nested", 100, p);
    fill(nested, "G", 0.4f);
    fill(bottom, "D", 0.5f);
    GameObject* hidden = fill(bottom, "H", 0.6f);
    fill(*hidden, "UnderHidden", 0.7f);
    hidden->setActive(false);
    GameObject& off = ui::makeCanvas(engine, "Off", 9);
    fill(off, "OnHiddenCanvas", 0.8f);
    off.setActive(false);

    // Twice the reference size on both axes, which turns the label's font size from 20 into 40.
    engine.setScreenSize(960, 1600);
    std::vector<std::string> order;
    int labelSize = 0;
    for (const PaintCall& c : drawFrame()) {
        if (c.kind == PaintCall::Kind::Text)
            order.push_back(c.text), labelSize = c.fontSize;
        else
            order.push_back(std::to_string(static_cast<int>(c.color.r * 10 + 0.5f)));
    }
    // A parent is drawn before its children, and a whole branch before the next sibling: P, its
    // child C, the label, G on the nested canvas, then D. H is missing together with its child,
    // and so is the hidden canvas, though its order 9 is above the others.
    EXPECT_EQ(order, (std::vector<std::string>{"2", "3", "label", "4", "5", "1"}));
    EXPECT_EQ(labelSize, 40);
    // The GUI pass's colour does not tint the UI.
    EXPECT_EQ(painter.globalTint, (Color{1, 1, 1, 1}));

    // Font sizes follow the smaller axis scale, so a text keeps fitting its box.
    engine.setScreenSize(960, 800);
    for (const PaintCall& c : drawFrame())
        if (c.kind == PaintCall::Kind::Text) {
            EXPECT_EQ(c.fontSize, 20);
        }

    // Without a painter nothing is drawn and nothing fails.
    engine.setService<Painter2D>(nullptr);
    EXPECT_TRUE(drawFrame().empty());
}

TEST_F(UiTest, TextTooBigForItsBoxIsDrawnSmallerDownToHalfItsSizeThenCut) {
    engine.setScreenSize(480, 800);
    GameObject& canvas = ui::makeCanvas(engine, "Canvas", 0);
    // The recording painter makes each byte half the font size wide: a line of a box of 100
    // may take 92 of it, nine bytes at 20.
    struct Case {
        const char* name;
        std::string text;
        bool keepsEnd;
        int drawn;
        bool cut;  // shown with an ellipsis
    };
    const Case cases[] = {
        {"Fits", "ABCDEFGH", false, 20, false},
        {"TouchesTheEnds", "ABCDEFGHIJ", false, 18, false},
        {"Overflows", "ABCDEFGHIJKL", false, 15, false},
        {"FarTooLong", std::string(40, 'x'), false, 10, true},
        {"TypedValue", "ABCDEFGHIJKL", true, 20, true},
    };
    float y = 0;
    for (const Case& c : cases) {
        ui::makeText(engine, canvas, c.name, {ui::kTop, {0, y -= 40}, {100, 30}}, c.text,
                     {.fontSize = 20})
            .setKeepsEnd(c.keepsEnd);
    }
    for (int frame = 0; frame < 2; ++frame) {  // the second from what the first worked out
        std::vector<PaintCall> texts;
        for (const PaintCall& call : drawFrame())
            if (call.kind == PaintCall::Kind::Text) texts.push_back(call);
        ASSERT_EQ(texts.size(), std::size(cases));
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].fontSize, cases[i].drawn) << cases[i].name;
            EXPECT_EQ(texts[i].text.find("\u2026") != std::string::npos, cases[i].cut)
                << cases[i].name << ": " << texts[i].text;
            EXPECT_LE(texts[i].text.size() * texts[i].fontSize / 2, 100u) << cases[i].name;
        }
    }
}

namespace {
// Paints one fill in the immediate-mode GUI pass.
class GuiFill : public eng::Component {
  public:
    // Red 0.9 comes out as 9 in the recorded order and marks the place of the GUI pass among the
    // canvases.
    void onGui() override {
        eng::Engine::instance().service<Painter2D>()->fillRect({0, 0, 1, 1}, {0.9f, 0, 0, 1});
    }
};
}  // namespace

// The canvases are made from the highest order to the lowest, so creation order cannot give the
// right answer by chance. The expected 2, 3, 9, 1 stands for orders -9 and -5, the GUI pass, then
// order 0.
TEST_F(UiTest, CanvasesOfNegativeOrderDrawUnderTheGuiPassTheOthersOverIt) {
    ui::makePanel(engine, ui::makeCanvas(engine, "Over", 0), "O", ui::fill(), Color{0.1f, 0, 0, 1});
    ui::makePanel(engine, ui::makeCanvas(engine, "Under", -5), "U", ui::fill(),
                  Color{0.3f, 0, 0, 1});
    ui::makePanel(engine, ui::makeCanvas(engine, "Lowest", -9), "L", ui::fill(),
                  Color{0.2f, 0, 0, 1});
    engine.createObject("Hud").addComponent<GuiFill>();
    std::vector<int> order;
    for (const PaintCall& c : drawFrame()) order.push_back(static_cast<int>(c.color.r * 10 + 0.5f));
    EXPECT_EQ(order, (std::vector<int>{2, 3, 9, 1}));
}

TEST_F(UiTest, TextChangesAreTraced) {
    TempDir dir;
    std::string error;
    // Opened before the scene is built, so the text the scene starts with would be caught if
    // building counted as a change. Three entries at the end show that "Built" is not among them.
    ASSERT_TRUE(engine.trace().open(dir.path() / "trace.jsonl", error)) << error;
    engine.registerScene("Dialog", [](Engine& e) {
        ui::makeText(e, ui::makeCanvas(e, "Canvas"), "game_over_title", ui::fill(), "Built");
    });
    ASSERT_TRUE(engine.loadSceneNow("Dialog"));
    Text& title = *engine.find("game_over_title")->getComponent<Text>();
    title.setText("Game Over");
    // One frame of 0.02 s, which gives the later entries a time that can be told from the first.
    step();
    title.setText("Game Over");  // unchanged: not traced again
    title.setText("Time Over");
    title.setText("");
    // Closed before reading, so that all entries are in the file.
    engine.trace().close();

    std::vector<nlohmann::json> texts;
    std::ifstream in(dir.path() / "trace.jsonl");
    // Each line is a JSON object of its own. Other kinds of events may stand in between and are
    // skipped.
    for (std::string line; std::getline(in, line);) {
        auto j = nlohmann::json::parse(line);
        if (j["event"] == "text") texts.push_back(j);
    }
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]["object"], "game_over_title");
    EXPECT_EQ(texts[0]["text"], "Game Over");
    EXPECT_EQ(texts[1]["text"], "Time Over");
    EXPECT_EQ(texts[1]["t"], 0.02);
    // Emptying a text is a change like any other and gets an entry.
    EXPECT_EQ(texts[2]["text"], "");
}
