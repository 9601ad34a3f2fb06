// The ball's swipe reader, release test and throw.
#include "GameFixture.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "gameplay/BallMovement.h"

namespace {

// Builds a scene with only a tagged camera and a ball, feeds the ball touches, and checks when it
// throws, how fast, and what becomes of it and the camera afterwards. Each test starts from a ball
// that has already run three steps, so the first swipe is read. The swipe helper sends one touch
// event per fixed step and then runs one step more, so a throw has been flying for a step or two
// when it returns. Thrown and zoom flags, the distance step and the new-game request are shared
// static state, which tests set directly.
struct Ball : GameFixture {
    eng::GameObject* cam = nullptr;
    eng::GameObject* ball = nullptr;
    BallMovement* move = nullptr;

    Ball() {
        GameModel::_isCameraZoom = false;
        BallMovement::updatecounter = 0;
        BallMovement::_BallTexture = nullptr;
        cam = &engine->createObject("Main Camera");
        cam->setTag("MainCamera");
        ball = &engine->createObject("Ball");
        ball->transform().setPosition({0, -1, 5.28f});
        ball->addComponent<eng::Collider>(eng::Shape::sphere(0.3f));
        ball->addComponent<eng::Rigidbody>(0.6f);
        move = &ball->addComponent<BallMovement>();
        move->_Speed_Y = 15.2f;
        move->_Speed_Z = 10.0f;
        steps(3);  // the first steps of a game read no swipe
    }
    // A swipe in reference pixels (origin bottom-left), one step per event.
    void swipe(glm::vec2 from, glm::vec2 to, bool seeEnd) {
        auto& in = engine->input();
        in.injectTouch(0, eng::TouchPhase::Began, from);
        steps(1);
        in.injectTouch(0, eng::TouchPhase::Moved, to);
        steps(1);
        if (seeEnd) {
            in.injectTouch(0, eng::TouchPhase::Ended, to);
            steps(1);
        } else {
            // No end is ever seen (the window lost focus and cancelled the touch): the ball
            // only sees the touch gone a step later.
            in.injectTouch(0, eng::TouchPhase::Cancelled, to);
            steps(1);
        }
        // A cancelled touch is noticed only in this step. After a seen end the throw has already
        // happened, so this step adds a second dose of gravity.
        steps(1);
    }
};

}  // namespace

TEST_F(Ball, ReleaseThresholdsAndSideways) {
    struct Case {
        const char* what;
        glm::vec2 from, to;
        bool seeEnd;
        bool throws;
        float speedX;
    };
    // Sideways speed is the horizontal travel over 50: 100 px left gives -2, 50 px right gives 1.
    // It is set even without a throw, as the level swipe's 4 shows. Length alone does not throw:
    // 200 px down or level stays put, while 1 px up with 50 px sideways goes.
    const Case cases[] = {
        {"10 px up, seen ending", {240, 200}, {240, 210}, true, false, 0},
        {"11 px up, seen ending", {240, 200}, {240, 211}, true, true, 0},
        {"11 px up, end missed", {240, 200}, {240, 211}, false, false, 0},
        {"16 px up, end missed", {240, 200}, {240, 216}, false, true, 0},
        {"100 px left and up", {300, 200}, {200, 260}, true, true, -2},
        {"50 px right, 1 px up", {200, 200}, {250, 201}, true, true, 1},
        {"straight down", {240, 400}, {240, 200}, true, false, 0},
        {"level to the right", {100, 300}, {300, 300}, true, false, 4},
    };
    for (const Case& c : cases) {
        // One ball serves all the cases, so the previous throw is undone first, on the ball and in
        // the game-wide flag, or a case that must not throw would see the old result.
        move->ResetBallPosition();
        GameModel::_isBallThrown = false;
        swipe(c.from, c.to, c.seeEnd);
        EXPECT_EQ(move->_isBallThrown, c.throws) << c.what;
        EXPECT_EQ(GameModel::_isBallThrown, c.throws) << c.what;
        EXPECT_FLOAT_EQ(move->_Speed_X, c.speedX) << c.what;
        if (c.throws) {
            const glm::vec3 v = ball->getComponent<eng::Rigidbody>()->velocity();
            EXPECT_NEAR(v.x, c.speedX, 1e-4) << c.what;
            EXPECT_NEAR(v.z, 10.0f, 1e-4) << c.what;
            EXPECT_GT(v.y, 14.0f) << c.what
                                  << ": launched with the upward speed, less one step of gravity";
        }
    }
}

TEST_F(Ball, DistanceStepsSlowTheLaunchAndMoveTheWaitingBall) {
    // Step 2 shifts the waiting ball 4 units along z, 5.28 + 4 = 9.28, and takes 2 * 0.25 off the
    // forward and 2 * 0.75 off the upward launch speed.
    GameModel::_CameraFarCount = 2;
    steps(1);
    EXPECT_NEAR(ball->transform().position().z, 9.28f, 1e-4) << "the waiting ball follows the step";
    swipe({240, 100}, {240, 300}, true);
    ASSERT_TRUE(move->_isBallThrown);
    const glm::vec3 v = ball->getComponent<eng::Rigidbody>()->velocity();
    EXPECT_NEAR(v.z, 9.5f, 1e-4);
    EXPECT_NEAR(v.y, 15.2f - 1.5f - 2 * 12.0f * 0.02f, 0.01f)
        << "less two steps of gravity since the throw";
}

TEST_F(Ball, ZoomModeReadsNoSwipeUntilTheCameraIsBack) {
    GameModel::_isCameraZoom = true;
    // With zoom on, one unit off the rest position is enough to ignore a swipe. The same swipe
    // throws once the camera is back at the origin.
    cam->transform().setPosition({0, 0, 1});  // away from its rest position
    swipe({240, 100}, {240, 300}, true);
    EXPECT_FALSE(move->_isBallThrown);
    cam->transform().setPosition({0, 0, 0});
    swipe({240, 100}, {240, 300}, true);
    ASSERT_TRUE(move->_isBallThrown);
    // The offset checked is the one between camera and ball at rest. At roughly 17 units a second
    // the ball covers about 0.34 units a step, so half a unit allows one step of lag.
    steps(5);
    EXPECT_NEAR(glm::distance(cam->transform().position(),
                              ball->transform().position() + glm::vec3(0, 1, -5.28f)),
                0.0f, 0.5f)
        << "the camera follows the thrown ball";
    steps(90);  // past 1.7 s
    EXPECT_EQ(cam->transform().position(), glm::vec3(0, 0, 0));
}

TEST_F(Ball, ThrownBallGoesAfterSevenSecondsAndNewGameRequestPutsItBack) {
    swipe({240, 100}, {240, 300}, true);
    ASSERT_TRUE(move->_isBallThrown);
    // The ball destroys itself, so a plain pointer would dangle; the reference can still be asked
    // whether its object exists.
    eng::Ref<eng::GameObject> ref = ball;
    // At 0.02 s a step, 345 steps are 6.9 s and the next ten pass 7 s, even with the steps the
    // swipe ran after the throw.
    steps(345);
    EXPECT_TRUE(ref.isSet()) << "still flying before 7 s";
    steps(10);
    EXPECT_FALSE(ref.isSet());

    eng::GameObject& waiting = engine->createObject("Ball2");
    waiting.transform().setPosition({0, -1, 5.28f});
    waiting.addComponent<eng::Collider>(eng::Shape::sphere(0.3f));
    waiting.addComponent<eng::Rigidbody>(0.6f);
    waiting.addComponent<BallMovement>();
    steps(2);
    waiting.transform().setPosition({3, 3, 3});
    // The request is a static flag that the ball itself clears when it obeys, so one step must do
    // both. Gravity in that step moves it 12 * 0.02 * 0.02 = 0.0048, inside the 0.01 allowed.
    BallMovement::_isNewGameClick = true;
    steps(1);
    EXPECT_FALSE(BallMovement::_isNewGameClick);
    EXPECT_NEAR(glm::distance(waiting.transform().position(), glm::vec3(0, -1, 5.28f)), 0.0f, 0.01f)
        << "back at its spot (less the step of gravity after the reset)";
}
