// The real game in the real windowed loop at the frame rates of real screens: every tap on the
// distance button changes the distance once, and every swipe throws one ball with the sideways
// speed of that swipe, whether or not the frame it began, moved or ended in ran a fixed step.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <iostream>
#include <map>

#include "../engine/ServerAddresses.h"
#include "../engine/WindowedLoop.h"
#include "engine/core/HeadlessRunner.h"
#include "engine/core/LaunchValues.h"
#include "gameplay/BallMovement.h"
#include "gameplay/GameModel.h"
#include "gameplay/PlayingGame.h"
#include "gameplay/TarnUrl.h"
#include "scenes/Runtime.h"
#include "scenes/Scenes.h"
#include "screens/GameStart.h"

namespace {

constexpr int kW = 180, kH = 300;

// Writes down each thrown ball once, with its sideways speed, and each distance change.
class ThrowLog : public eng::Component {
  public:
    std::vector<float> speeds;
    int distanceChanges = 0;
    void fixedUpdate() override {
        for (const auto& o : eng::Engine::instance().objects())
            if (auto* ball = o->getComponent<BallMovement>())
                if (ball->_isBallThrown && seen_.insert({ball, ball->_ThrownTime}).second)
                    speeds.push_back(ball->_Speed_X);
        if (GameModel::_CameraFarCount != far_) ++distanceChanges;
        far_ = GameModel::_CameraFarCount;
    }

  private:
    std::set<std::pair<const BallMovement*, float>> seen_;
    int far_ = GameModel::_CameraFarCount;
};

}  // namespace

TEST(WindowedGame, EveryTapAndSwipeCountsOnceAtEveryFrameRate) {
    constexpr int kTaps = 30, kSwipes = 20;
    for (double fps : {30.0, 60.0, 144.0, 240.0}) {
        SCOPED_TRACE(fmt::format("{} frames a second", fps));
        eng::LaunchValues::resetAll();
        eng::EngineConfig config;
        config.headless = false;
        config.screenWidth = kW;
        config.screenHeight = kH;
        config.assetsRoot = HOOPS_ASSETS_DIR;
        pointServers(config.settings);
        TarnUrl::configure(config.settings);
        eng::Engine engine(config);
        windowed::OffscreenWindow w(engine, kW, kH);
        if (!w.window) GTEST_SKIP() << "no offscreen GL here (Mesa's EGL): " << w.error;
        scenes::GameServices services(engine, true);
        engine.prefs().setInt("time", 120);
        engine.prefs().setInt("zoom", 0);
        prepareGame(GameModel::TimeAttack);
        engine.registerScene("MainGame", scenes::buildMainGame);
        engine.loadSceneNow("MainGame");
        auto* game = engine.findComponent<PlayingGame>();
        ASSERT_NE(game, nullptr);
        auto& log = engine.createObject("ThrowLog").addComponent<ThrowLog>();

        // Taps that begin and end between two frames on the distance button, then swipes from
        // the bottom of the screen, each a little more to the side.
        windowed::EventPlan plan;
        const GuiButton& near = *game->_ButtonNearFarCamera;
        const int bx = static_cast<int>(near.X() + near.Width() / 2);
        const int by = static_cast<int>(near.Y() + near.Height() / 2);
        double t = 0.3;
        for (int i = 0; i < kTaps; ++i, t += 0.1 + 0.0041 * (i % 5)) plan.tap(t, t, bx, by);
        std::vector<float> expected;
        const float unit = 50.0f * kW / 480.0f;  // sideways pixels for one unit of speed
        for (int i = 0; i < kSwipes; ++i, t += 0.6 + 0.0043 * (i % 3)) {
            const int dx = i - kSwipes / 2;
            plan.swipe(t, 0.05, kW / 2, kH - 40, kW / 2 + dx, kH - 140);
            expected.push_back(static_cast<float>(dx) / unit);
        }
        ASSERT_EQ(w.run(engine, plan, fps, t + 0.5), eng::kExitOk);

        std::cout << fmt::format("{:>3} fps: distance taps {} of {}, swipes thrown {} of {}\n", fps,
                                 log.distanceChanges, kTaps, log.speeds.size(), kSwipes);
        EXPECT_EQ(log.distanceChanges, kTaps);
        ASSERT_EQ(log.speeds.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_FLOAT_EQ(log.speeds[i], expected[i]) << "swipe " << i;
    }
    eng::LaunchValues::resetAll();
}
