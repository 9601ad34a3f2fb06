// The real windowed loop at the frame rates of real screens: every press, tap, swipe and back
// that arrives between two fixed steps reaches the next step once, in order, however the frames
// and steps fall (a 60 Hz frame runs no step one time in six; a 30 Hz one often runs two).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <iostream>
#include <map>

#include "WindowedLoop.h"
#include "engine/core/HeadlessRunner.h"

using namespace eng;

namespace {

constexpr int kW = 160, kH = 120;

// Writes down every change of input that a fixed step and a frame see.
class InputLog : public Component {
  public:
    std::vector<std::string> steps, frames;
    void fixedUpdate() override { note(steps); }
    void update() override { note(frames); }

  private:
    static void note(std::vector<std::string>& out) {
        const Input& in = Engine::instance().input();
        for (const Touch& t : in.touches())
            if (t.phase != TouchPhase::Stationary)
                out.push_back(fmt::format("{} {} {}", touchPhaseName(t.phase),
                                          static_cast<int>(t.position.x),
                                          static_cast<int>(t.position.y)));
        if (in.backPressed()) out.push_back("back");
    }
};

std::vector<std::string> withoutMoves(const std::vector<std::string>& seen) {
    std::vector<std::string> out;
    for (const auto& s : seen)
        if (s.rfind("moved", 0) != 0) out.push_back(s);
    return out;
}

}  // namespace

TEST(WindowedLoop, EveryInputReachesTheFixedStepsOnceAndInOrderAtEveryFrameRate) {
    constexpr int kEach = 60;
    constexpr double kRound = 0.37;  // no multiple of a step nor of any frame below
    for (double fps : {30.0, 60.0, 144.0, 240.0}) {
        SCOPED_TRACE(fmt::format("{} frames a second", fps));
        EngineConfig config;
        config.headless = false;
        config.screenWidth = kW;
        config.screenHeight = kH;
        config.assetsRoot = HOOPS_RENDER_ASSETS;
        Engine engine(config);
        windowed::OffscreenWindow w(engine, kW, kH);
        if (!w.window) GTEST_SKIP() << "no offscreen GL here (Mesa's EGL): " << w.error;
        auto& log = engine.createObject("Log").addComponent<InputLog>();

        // Each round: a held press, a tap that begins and ends between two frames, a swipe
        // and a back press; the x of each tells which one it is, the y of what kind.
        windowed::EventPlan plan;
        std::vector<std::string> expected;
        auto at = [](int x, int y) { return fmt::format("{} {}", x, kH - y); };
        for (int i = 0; i < kEach; ++i) {
            const double t = 0.05 + i * kRound + 0.0037 * (i % 7);
            const int x = 10 + 2 * i;
            plan.tap(t, t + 0.061, x, 10);
            plan.tap(t + 0.1, t + 0.1, x, 30);
            plan.swipe(t + 0.17, 0.05, x, 100, x + 1, 60);
            plan.back(t + 0.29);
            for (const std::string& s :
                 {"began " + at(x, 10), "ended " + at(x, 10), "began " + at(x, 30),
                  "ended " + at(x, 30), "began " + at(x, 100), "ended " + at(x + 1, 60),
                  std::string("back")})
                expected.push_back(s);
        }
        ASSERT_EQ(w.run(engine, plan, fps, 0.2 + kEach * kRound), kExitOk);

        // Lost and doubled, by kind: each began of a kind's row counted by its x.
        struct Kind {
            const char* name;
            int y;
        };
        std::map<std::string, std::map<int, int>> begans;
        int backs = 0;
        for (const std::string& s : log.steps) {
            if (s == "back") ++backs;
            int x = 0, y = 0;
            if (std::sscanf(s.c_str(), "began %d %d", &x, &y) == 2) ++begans[std::to_string(y)][x];
        }
        std::string figures = fmt::format("{:>3} fps:", fps);
        for (const Kind k : {Kind{"presses", 10}, Kind{"taps", 30}, Kind{"swipes", 100}}) {
            int lost = 0, doubled = 0;
            for (int i = 0; i < kEach; ++i) {
                const int n = begans[std::to_string(kH - k.y)][10 + 2 * i];
                lost += n == 0;
                doubled += n > 1;
            }
            figures += fmt::format(" {} {} lost {} doubled,", k.name, lost, doubled);
            EXPECT_EQ(lost, 0) << k.name;
            EXPECT_EQ(doubled, 0) << k.name;
        }
        figures += fmt::format(" backs {} of {}", backs, kEach);
        std::cout << figures << " (" << engine.frameCount() << " frames, "
                  << engine.fixedStepCount() << " steps)\n";
        EXPECT_EQ(backs, kEach);
        // The whole order, began before ended, kind after kind; a swipe moves in between.
        EXPECT_EQ(withoutMoves(log.steps), expected);
        EXPECT_GE(log.steps.size(), expected.size() + kEach);
        // The frame's own view (the retained UI reads it) sees the same, once each.
        EXPECT_EQ(withoutMoves(log.frames), expected);
        // Every step of the game time ran; the frames were as many as the rate asks.
        EXPECT_NEAR(static_cast<double>(engine.fixedStepCount()), (0.2 + kEach * kRound) / 0.02,
                    1.0);
        EXPECT_NEAR(static_cast<double>(engine.frameCount()), (0.2 + kEach * kRound) * fps, 2.0);
    }
}
