// The ad-finished event: one frame after an attempt, on the main loop, once per subscription,
// and kept by the persistent handler object across scene loads.
#include <gtest/gtest.h>

#include <vector>

#include "ads/RequestTarnAdsFull.h"
#include "engine/core/Engine.h"
#include "engine/core/LaunchValues.h"

namespace {

struct AdsTest : ::testing::Test {
    AdsTest() {
        eng::LaunchValues::resetAll();
        engine.registerScene("A", [](eng::Engine& e) { makeTarnAdsHandler(e); });
        engine.registerScene("B", [](eng::Engine&) {});
        engine.loadSceneNow("A");
    }
    ~AdsTest() override { eng::LaunchValues::resetAll(); }
    void frame() { engine.frame(eng::kFixedStep); }

    eng::Engine engine{eng::EngineConfig{}};
};

TEST_F(AdsTest, AttemptRaisesTheEventOneFrameLaterThenForgetsItsReceivers) {
    std::vector<long> calls;
    RequestTarnAdsFull::_mClosedAd.add("first", [&] { calls.push_back(engine.frameCount()); });
    RequestTarnAdsFull::_mClosedAd.add("second", [&] { calls.push_back(-engine.frameCount()); });
    RequestTarnAdsFull* ads = RequestTarnAdsFull::GetInstance();
    ASSERT_NE(ads, nullptr);
    const long asked = engine.frameCount();
    ads->ShowInterstitial(1);
    EXPECT_TRUE(calls.empty()) << "never from inside the request";
    frame();
    frame();
    ASSERT_EQ(calls, (std::vector<long>{asked + 1, -(asked + 1)})) << "both, in the order added";
    EXPECT_TRUE(RequestTarnAdsFull::_mClosedAd.empty());

    // A later attempt reaches only who subscribed again.
    ads->ShowInterstitial(1);
    frame();
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(AdsTest, AReceiverThatSubscribesAgainWaitsForTheNextAttempt) {
    int calls = 0;
    std::function<void()> again = [&] {
        ++calls;
        RequestTarnAdsFull::_mClosedAd.add("again", again);
    };
    RequestTarnAdsFull::_mClosedAd.add("again", again);
    RequestTarnAdsFull::GetInstance()->ShowInterstitial(1);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(calls, 1);
    RequestTarnAdsFull::GetInstance()->ShowInterstitial(1);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(calls, 2);
}

TEST_F(AdsTest, HandlerSurvivesSceneLoadsAndAnAttemptWithoutReceiversIsHarmless) {
    RequestTarnAdsFull::GetInstance()->ShowInterstitial(1);
    frame();
    engine.loadSceneNow("B");
    ASSERT_NE(RequestTarnAdsFull::GetInstance(), nullptr);
    bool called = false;
    RequestTarnAdsFull::_mClosedAd.add("late", [&] { called = true; });
    frame();
    EXPECT_FALSE(called) << "no attempt is pending";
    RequestTarnAdsFull::GetInstance()->ShowInterstitial(1);
    frame();
    EXPECT_TRUE(called);
}

}  // namespace
