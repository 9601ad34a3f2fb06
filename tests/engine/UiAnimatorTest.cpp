// Keyframed animation of UI elements: values over time, alpha that fades what lies below, and
// the named operations a clip calls.
#include <gtest/gtest.h>

#include <cmath>

#include "UiTestSupport.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"

using namespace eng;

TEST(AnimationTrack, ValuesBetweenKeysFollowTheEase) {
    struct Case {
        Ease ease;
        double t;
        float want;
    };
    const Case cases[] = {
        {Ease::Linear, -1.0, 0.0f}, {Ease::Linear, 0.0, 0.0f},  {Ease::Linear, 0.5, 5.0f},
        {Ease::Linear, 1.0, 10.0f}, {Ease::Linear, 1.5, 10.0f}, {Ease::Linear, 9.0, 10.0f},
        {Ease::In, 0.5, 2.5f},      {Ease::Out, 0.5, 7.5f},     {Ease::InOut, 0.25, 1.5625f},
        {Ease::InOut, 0.5, 5.0f},   {Ease::InOut, 1.0, 10.0f},
    };
    for (const Case& c : cases) {
        const std::vector<Keyframe<float>> track{{0, 0, c.ease}, {1, 10}, {2, 10}};
        EXPECT_FLOAT_EQ(sampleTrack(track, c.t), c.want)
            << "ease " << static_cast<int>(c.ease) << " at " << c.t;
    }
}

namespace {

// Stands for a message banner: hides its panel when the clip says it is over.
class Banner : public Component {
  public:
    int completed = 0;
    void AnimationCompleted() {
        ++completed;
        gameObject().setActive(false);
    }
};

struct AnimatorTest : UiTest {
    GameObject& panel = ui::makeCanvas(engine, "MessagePanel", 4);
    GameObject& message = ui::makePanel(engine, panel, "Message", {ui::kCenter, {0, 0}, {300, 80}});
    Animator& animator = message.addComponent<Animator>();
    Banner& banner = panel.addComponent<Banner>();

    AnimatorTest() {
        AnimationClip clip;
        clip.position = {{0, {0, -100}, Ease::Out}, {0.5, {0, 0}}};
        clip.scale = {{0, {0.5f, 0.5f}}, {0.5, {1, 1}}};
        clip.alpha = {{0, 0}, {0.2, 1}};
        clip.events = {{1.0, "AnimationCompleted"}};
        animator.setClip(clip);
        animator.on("AnimationCompleted").add(&banner, &Banner::AnimationCompleted);
        ui::makePanel(engine, message, "Back", ui::fill(), Color{1, 1, 1, 1});
        ui::makeText(engine, message, "Text", ui::fill(), "Time Over");
        ui::makePanel(engine, panel, "Outside", ui::fill(), Color{0, 1, 0, 1});
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) step();
    }
    glm::vec2 position() const { return message.getComponent<RectTransform>()->anchoredPosition(); }
};

}  // namespace

TEST_F(AnimatorTest, PositionScaleAndAlphaFollowTheClip) {
    EXPECT_EQ(position(), glm::vec2(0, -100));
    frames(4);
    // t = 0.1: eased out position, linear scale, alpha half way to 1.
    auto calls = drawFrame();
    EXPECT_NEAR(position().y, -100 + 100 * (1 - 0.8 * 0.8), 1e-3);
    EXPECT_NEAR(message.transform().localScale().x, 0.6f, 1e-5);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_NEAR(calls[0].color.a, 0.5f, 1e-5) << "the image below the animator";
    EXPECT_NEAR(calls[1].color.a, 0.5f, 1e-5) << "the text below the animator";
    EXPECT_EQ(calls[2].color.a, 1.0f) << "a sibling is not faded";
    // The scale grows the panel about its pivot: 0.6 of 300 x 80, still centred.
    EXPECT_NEAR(calls[0].rect.w, 180, 1e-3);
    EXPECT_NEAR(calls[0].rect.x + calls[0].rect.w / 2, 240, 1e-3);

    frames(20);
    EXPECT_NEAR(position().y, 0, 1e-4);
    EXPECT_NEAR(message.transform().localScale().x, 1, 1e-5);
    EXPECT_EQ(animator.alpha(), 1.0f);
}

TEST_F(AnimatorTest, TheEndOperationRunsOnceAndShowingAgainRestarts) {
    frames(49);
    EXPECT_EQ(banner.completed, 0);
    step();
    EXPECT_EQ(banner.completed, 1);
    EXPECT_FALSE(panel.activeSelf());
    frames(60);
    EXPECT_EQ(banner.completed, 1);

    // Shown again: from the start, and over again one clip later.
    panel.setActive(true);
    EXPECT_EQ(animator.time(), 0.0);
    EXPECT_EQ(position(), glm::vec2(0, -100));
    frames(49);
    EXPECT_EQ(banner.completed, 1);
    step();
    EXPECT_EQ(banner.completed, 2);

    // Restarting a banner that is still showing puts its end one clip away again.
    panel.setActive(true);
    frames(30);
    animator.setTime(0);
    frames(49);
    EXPECT_EQ(banner.completed, 2);
    step();
    EXPECT_EQ(banner.completed, 3);
}

TEST_F(AnimatorTest, ALoopingClipCallsItsEventsOnEveryPass) {
    AnimationClip clip;
    clip.alpha = {{0, 1}, {0.5, 0}};
    clip.events = {{0, "Begin"}, {0.5, "End"}};
    clip.loop = true;
    int begins = 0, ends = 0;
    animator.on("Begin").add("count", [&] { ++begins; });
    animator.on("End").add("count", [&] { ++ends; });
    animator.setClip(clip);
    frames(100);  // 2 s: four passes
    EXPECT_EQ(begins, 4);
    EXPECT_EQ(ends, 4);
    EXPECT_TRUE(panel.activeSelf());
    frames(12);  // into the fifth pass: alpha on its way down again
    EXPECT_EQ(begins, 5);
    EXPECT_NEAR(animator.alpha(), 1 - 0.24f / 0.5f, 1e-4);
}
