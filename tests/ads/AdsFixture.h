// The ad components in a launch scene of their own, on the scripted networks: a fresh engine
// per test with preferences in memory, the configuration server unreachable (no answer changes
// the settings), and the scenes loaded in the order and at the times they came.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../engine/ServerAddresses.h"
#include "ScriptedAdNetwork.h"
#include "ads/GoogleAdBanner.h"
#include "ads/RequestTarnAdsFull.h"
#include "ads/StartAdsHandler.h"
#include "ads/TarnAdsId.h"
#include "engine/core/Engine.h"

class AdsFixture : public ::testing::Test {
  public:
    ~AdsFixture() override {
        networks_.reset();
        engine_.reset();
        eng::LaunchValues::resetAll();
    }

    // Builds the launch scene; `before` runs on the new engine first (stored settings).
    void launch(const std::function<void(eng::Engine&)>& before = {}, bool testMode = false) {
        networks_.reset();
        engine_.reset();  // one engine at a time
        eng::LaunchValues::resetAll();
        eng::EngineConfig config;
        // Closed ports: the configuration request fails at once.
        pointServers(config.settings);
        EXPECT_TRUE(config.settings.set("ads_test_mode", testMode));
        engine_ = std::make_unique<eng::Engine>(config);
        if (before) before(*engine_);
        networks_ = std::make_unique<AdNetworks>(first, second);
        engine_->registerScene("Launch", [](eng::Engine& e) {
            TarnAdsId::configure(e.settings());
            makeStartAdsHandler(e);
            makeTarnAdsHandler(e);
        });
        for (const char* name : {"MainMenu", "MainGame"})
            engine_->registerScene(name, [](eng::Engine&) {});
        engine_->sceneLoaded.add("record", [this](const std::string& name) {
            scenes.emplace_back(name, engine_->time());
        });
        engine_->loadSceneNow("Launch");
    }

    eng::Engine& engine() { return *engine_; }
    RequestTarnAdsFull& ads() { return *RequestTarnAdsFull::GetInstance(); }
    void frame() { engine_->frame(eng::kFixedStep); }
    void runFor(double seconds) {
        for (long i = std::lround(seconds / eng::kFixedStep); i > 0; --i) frame();
    }
    // Frames until `done`, at most `seconds` of game time; answers done().
    bool runUntil(const std::function<bool()>& done, double seconds = 20) {
        for (long i = std::lround(seconds / eng::kFixedStep); i > 0 && !done(); --i) frame();
        return done();
    }
    // The time "MainMenu" was loaded; -1 when it was not.
    double menuTime() const {
        for (const auto& [name, t] : scenes)
            if (name == "MainMenu") return t;
        return -1;
    }
    // Ends the start-of-app attempt with nothing shown: both networks fail.
    void failBothAtLaunch() {
        first.interstitial()->failLoad();
        second.interstitial()->failLoad();
        ASSERT_TRUE(runUntil(
            [&] { return RequestTarnAdsFull::_mIsFirstAd && !RequestTarnAdsFull::mIsStopExit; },
            1));
    }

    ScriptedAdNetwork first{"google"}, second{"facebook"};
    std::vector<std::pair<std::string, double>> scenes;

  private:
    std::unique_ptr<eng::Engine> engine_;
    std::unique_ptr<AdNetworks> networks_;
};
