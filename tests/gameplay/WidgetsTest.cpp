// The head-up display's touch button and digit display.
#include "GameFixture.h"
#include "gameplay/GuiWidgets.h"

namespace {

// A touch at GUI (x, y) goes into the input with the platform's origin at the bottom-left.
void touch(eng::Engine& e, eng::TouchPhase phase, float x, float y) {
    // The y axis is turned over: on a screen 1280 high, GUI y 120 is injected as 1160.
    e.input().injectTouch(0, phase, {x, static_cast<float>(e.screenHeight()) - y});
}

}  // namespace

TEST_F(GameFixture, ButtonsAreSizedByTheSmallerRatioAndPlacedPerAxis) {
    // On a screen of the reference's shape every size is the per-axis one, to the bit; on any
    // other a size follows the smaller ratio, so nothing is stretched.
    struct Case {
        int W, H;
        float unit;  // the smaller of W / 480 and H / 800
        int font24;
    };
    const Case cases[] = {{480, 800, 1.0f, 24},          {360, 600, 0.75f, 18},
                          {720, 1200, 1.5f, 36},         {720, 1280, 1.5f, 36},
                          {1280, 720, 0.9f, 21},         {800, 480, 0.6f, 14},
                          {500, 1000, 500 / 480.0f, 25}, {490, 900, 490 / 480.0f, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
        engine->setScreenSize(c.W, c.H);
        const bool reference = c.W * 800 == c.H * 480;
        GuiButton zoom("GameImge/1", "GameImge/1s", 0, 183, 7);
        EXPECT_FLOAT_EQ(zoom.X(), 0.0f);
        EXPECT_FLOAT_EQ(zoom.Y(), 183.0f * c.H / 800) << "a place scales per axis";
        ASSERT_TRUE(zoom._ButtonNormal);
        const float side = static_cast<float>(zoom._ButtonNormal->width());
        ASSERT_EQ(zoom._ButtonNormal->width(), zoom._ButtonNormal->height());
        EXPECT_FLOAT_EQ(zoom.Width(), side * c.unit);
        EXPECT_EQ(zoom.Height(), zoom.Width()) << "a square image keeps its button square";
        GuiButton strip("hud/scorestrip", "no/such/image", 10, 0, 1);
        ASSERT_TRUE(strip._ButtonNormal);
        const float w = static_cast<float>(strip._ButtonNormal->width());
        const float h = static_cast<float>(strip._ButtonNormal->height());
        EXPECT_FLOAT_EQ(strip.Width(), w * c.unit);
        EXPECT_FLOAT_EQ(strip.Height(), h * c.unit);
        if (reference) {
            EXPECT_EQ(zoom.Width(), side * c.W / 480);
            EXPECT_EQ(strip.Width(), w * c.W / 480);
            EXPECT_EQ(strip.Height(), h * c.H / 800);
        }
        EXPECT_FALSE(strip._ButtonPressed) << "a missing pressed image is left absent";
        EXPECT_EQ(ScaleFont(24), c.font24);
        CountingClass digits;
        ASSERT_TRUE(digits._TextureNumber[0]);
        EXPECT_FLOAT_EQ(digits.NumberWidth() / digits.NumberHeight(),
                        static_cast<float>(digits._TextureNumber[0]->width()) /
                            static_cast<float>(digits._TextureNumber[0]->height()))
            << "a digit keeps its shape";
        if (reference) {
            EXPECT_EQ(digits.NumberWidth(),
                      c.W * static_cast<float>(digits._TextureNumber[0]->width()) / 480);
            EXPECT_EQ(digits.NumberHeight(),
                      c.H * static_cast<float>(digits._TextureNumber[0]->height()) / 800);
            EXPECT_EQ(digits.Gap(), c.W / 480.0f);
        }
    }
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
