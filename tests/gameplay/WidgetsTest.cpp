// The head-up display's touch button and digit display.
#include "GameFixture.h"
#include "gameplay/GuiWidgets.h"

namespace {

// Width scales by 1.5 and height by 1.6 on this screen. The two factors differ, so a mixed-up axis
// shows in the results.
struct Wide : GameFixture {
    Wide() : GameFixture(720, 1280) {}
};

// A touch at GUI (x, y) goes into the input with the platform's origin at the bottom-left.
void touch(eng::Engine& e, eng::TouchPhase phase, float x, float y) {
    // The y axis is turned over: on a screen 1280 high, GUI y 120 is injected as 1160.
    e.input().injectTouch(0, phase, {x, static_cast<float>(e.screenHeight()) - y});
}

}  // namespace

TEST_F(Wide, ButtonsScaleToTheScreenAndSquaresStaySquare) {
    GuiButton zoom("GameImge/1", "GameImge/1s", 0, 183, 7);
    EXPECT_FLOAT_EQ(zoom.X(), 0.0f);
    // 183 x 1.6 = 292.8.
    EXPECT_FLOAT_EQ(zoom.Y(), 292.8f);
    ASSERT_TRUE(zoom._ButtonNormal);
    // The check that the button stays square means something only if its image is square to begin
    // with.
    ASSERT_EQ(zoom._ButtonNormal->width(), zoom._ButtonNormal->height());
    EXPECT_FLOAT_EQ(zoom.Width(), zoom._ButtonNormal->width() * 1.5f);
    EXPECT_FLOAT_EQ(zoom.Height(), zoom.Width()) << "a square image keeps its button square";
    GuiButton strip("hud/scorestrip", "no/such/image", 10, 0, 1);
    ASSERT_TRUE(strip._ButtonNormal);
    EXPECT_FLOAT_EQ(strip.Width(), strip._ButtonNormal->width() * 1.5f);
    // An image that is not square takes each axis's own factor, here 1.6 for the height.
    EXPECT_FLOAT_EQ(strip.Height(), strip._ButtonNormal->height() * 1.6f);
    EXPECT_FALSE(strip._ButtonPressed) << "a missing pressed image is left absent";
    // Fonts follow the width's factor: 24 x 1.5 = 36.
    EXPECT_EQ(ScaleFont(24), 36);
}

TEST_F(GameFixture, ButtonFiresOnlyForAPressBegunAndReleasedInside) {
    struct Step {
        eng::TouchPhase phase;
        float x, y;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int fired;
    };
    // The button's corner is at (100, 100). Points near (120, 120) lie inside it, while (10, 10)
    // and (300, 300) lie outside.
    const Case cases[] = {
        {"tap inside", {{eng::TouchPhase::Began, 120, 120}, {eng::TouchPhase::Ended, 121, 121}}, 1},
        {"begin outside, end inside",
         {{eng::TouchPhase::Began, 10, 10}, {eng::TouchPhase::Ended, 120, 120}},
         0},
        {"begin inside, end outside",
         {{eng::TouchPhase::Began, 120, 120},
          {eng::TouchPhase::Moved, 300, 300},
          {eng::TouchPhase::Ended, 300, 300}},
         0},
        {"drag out and back in",
         {{eng::TouchPhase::Began, 120, 120},
          {eng::TouchPhase::Moved, 300, 300},
          {eng::TouchPhase::Moved, 130, 130},
          {eng::TouchPhase::Ended, 130, 130}},
         1},
    };
    for (const Case& c : cases) {
        GuiButton b("GameImge/1", "GameImge/1s", 100, 100, 42);
        // The id starts at 0, so 42 can only have come through the event.
        int fired = 0, id = 0;
        b.ButtonPressedEvent.add("count", [&](int i) {
            ++fired;
            id = i;
        });
        for (const Step& s : c.steps) {
            touch(*engine, s.phase, s.x, s.y);
            // One input frame for each step, so the button reads every phase separately.
            engine->input().beginFrame();
            b.HandleInput();
        }
        // This extra read would reveal a second firing, since a button still held when its touch
        // disappears also fires, as the next test shows.
        engine->input().beginFrame();  // the lifted finger is gone
        b.HandleInput();
        EXPECT_EQ(fired, c.fired) << c.what;
        if (c.fired) {
            EXPECT_EQ(id, 42) << c.what;
        }
        EXPECT_FALSE(b._isPressed) << c.what;
    }
}

TEST_F(GameFixture, MissedLiftIsJudgedAtTheLastPositionSeen) {
    GuiButton b("GameImge/1", "GameImge/1s", 100, 100, 1);
    int fired = 0;
    b.ButtonPressedEvent.add("count", [&](int) { ++fired; });
    touch(*engine, eng::TouchPhase::Began, 120, 120);
    engine->input().beginFrame();
    b.HandleInput();
    // The finger lifts between two reads: the button sees no touch at all next time.
    touch(*engine, eng::TouchPhase::Ended, 125, 125);
    // The first frame takes in the lift and the second drops the finger. With no HandleInput
    // between them, the button knows only the press at (120, 120) and judges the release there.
    engine->input().beginFrame();
    engine->input().beginFrame();
    b.HandleInput();
    EXPECT_EQ(fired, 1);
}

TEST_F(GameFixture, DigitDisplayTexts) {
    CountingClass c;
    EXPECT_GT(c.NumberWidth(), 0.0f);
    // Four is the least number of digits, not a limit: shorter numbers get leading zeros and 12345
    // keeps all five digits.
    const std::pair<int, std::string> four[] = {
        {0, "0000"}, {7, "0007"}, {42, "0042"}, {999, "0999"}, {12345, "12345"}};
    for (const auto& [n, text] : four) {
        c.SetText(n);
        EXPECT_EQ(c.mText, text);
    }
    // The same rule with a least width of two, so 123 is not cut.
    const std::pair<int, std::string> two[] = {{0, "00"}, {7, "07"}, {42, "42"}, {123, "123"}};
    for (const auto& [n, text] : two) {
        c.setTextToTwoDigit(n);
        EXPECT_EQ(c.mText, text);
    }
    c.SetText(12345);
    // Drawing starts at x = 10 and moves on by one digit width plus one pixel for each digit, so
    // the field ends just past the fifth.
    c.OnGUI(10, 0);
    EXPECT_FLOAT_EQ(c.mXCordinate, 10 + 5 * (c.NumberWidth() + 1.0f))
        << "five digits, one pixel apart";
}
