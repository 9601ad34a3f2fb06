// A fair aim on the real court with real physics: at every distance step, zoom off and on, a
// straight swipe and one 6 reference pixels to either side go in clean, and one 15 pixels to
// either side still scores; the launch leaves the stand untouched; and while a game is played
// the hoop and the view of it hold still, so a throw meets the hoop where it shows.
#include <gtest/gtest.h>

#include "../../bench/AimSweep.h"
#include "GameFixture.h"
#include "gameplay/CameraControllers.h"
#include "gameplay/PlayingGame.h"

TEST(Aim, EveryDistanceTakesFifteenPixelsEitherSideAndSixClean) {
    for (int far = 0; far < 3; ++far) {
        for (bool zoom : {false, true}) {
            for (float dx : {-15.0f, -6.0f, 0.0f, 6.0f, 15.0f}) {
                const aim::Outcome o = aim::throwOnce(far, zoom, dx).outcome;
                const bool wantClean = std::abs(dx) <= 6;
                EXPECT_TRUE(wantClean ? o == aim::Outcome::Clean : o != aim::Outcome::Miss)
                    << "distance step " << far << (zoom ? ", zoom" : "") << ", " << dx
                    << " px: " << aim::outcomeName(o);
            }
        }
    }
}

TEST(Aim, TheLaunchIsBallisticFromItsFirstStep) {
    // Nothing but gravity acts on the ball in the step of its throw: the stand does not touch
    // the resting ball.
    for (int far = 0; far < 3; ++far) {
        const aim::ThrowResult r = aim::throwOnce(far, false, 0);
        const float dt = static_cast<float>(eng::kFixedStep);
        const glm::vec3 v = r.launchVelocity;
        EXPECT_NEAR(v.y, r.speedY - 0.75f * static_cast<float>(far) - 12.0f * dt, 1e-4f) << far;
        EXPECT_NEAR(v.z, r.speedZ - 0.25f * static_cast<float>(far), 1e-4f) << far;
        EXPECT_NEAR(r.firstStep.y, r.launch.y + v.y * dt, 1e-4f) << far;
        EXPECT_NEAR(r.firstStep.z, r.launch.z + v.z * dt, 1e-4f) << far;
    }
}

using PlayedCourt = GameFixture;

TEST_F(PlayedCourt, WhileAGameIsPlayedTheHoopAndTheViewOfItHoldStill) {
    engine->prefs().setInt("time", 120);
    prepareGame(GameModel::TimeAttack);
    engine->registerScene("MainGame", scenes::buildMainGame);
    engine->loadSceneNow("MainGame");
    eng::GameObject* hoop = engine->find("Hoop");
    eng::GameObject* cam = engine->findWithTag("MainCamera");
    eng::GameObject* screen = engine->find("Jumbotron");
    ASSERT_TRUE(hoop && cam && screen);
    const glm::vec3 hoopAt = hoop->transform().position();
    const glm::vec3 camAt = cam->transform().position();
    const glm::quat camTurn = cam->transform().rotation();
    const glm::vec3 screenAt = screen->transform().position();
    bool screenMoved = false;
    for (int i = 0; i < 500; ++i) {  // ten seconds: more than a whole cycle of the screen
        steps(1);
        ASSERT_EQ(GameModel::_GameState, GameModel::GameStatePlaying);
        EXPECT_EQ(hoop->transform().position(), hoopAt) << "step " << i;
        EXPECT_EQ(cam->transform().position(), camAt) << "step " << i;
        EXPECT_EQ(cam->transform().rotation(), camTurn) << "step " << i;
        screenMoved |= screen->transform().position() != screenAt;
    }
    EXPECT_TRUE(screenMoved) << "the screen above the court still drifts";
}
