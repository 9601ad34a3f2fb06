// The real game headless, launched on any of its scenes with its preferences on disk (so a
// second launch reads what the first stored), taps on named buttons through the real input,
// and the trace of what it showed and played.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../engine/ServerAddresses.h"
#include "../engine/TempDir.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessRunner.h"
#include "engine/core/LaunchValues.h"
#include "engine/render/Graphics.h"
#include "engine/render/MeshRenderer.h"
#include "gameplay/BallMovement.h"
#include "gameplay/GameModel.h"
#include "gameplay/TarnUrl.h"
#include "scenes/Runtime.h"
#include "scenes/Scenes.h"
#include "screens/AudioPlayers.h"
#include "screens/MainMenu.h"
#include "screens/RateUsHandler.h"
#include "screens/TarnStartExitDlgHandler.h"

struct ScreensFixture : ::testing::Test {
    TempDir dir;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<eng::Graphics> graphics;
    std::unique_ptr<scenes::GameServices> services;
    int launches = 0;
    // Changes the settings of every later launch (a test's own servers).
    std::function<void(eng::EngineConfig&)> configure;

    ScreensFixture() { resetProcessState(); }
    ~ScreensFixture() override {
        close();
        resetProcessState();
    }

    // What a fresh process starts with.
    static void resetProcessState() { eng::LaunchValues::resetAll(); }

    // Starts the game on `scene` with the preferences of every earlier launch of this test.
    void launch(const std::string& scene = "MainMenu", int width = 480, int height = 800) {
        close();
        eng::EngineConfig config;
        config.screenWidth = width;
        config.screenHeight = height;
        config.assetsRoot = HOOPS_ASSETS_DIR;
        config.dataDir = dir.path() / "data";
        // No server but those the test starts.
        pointServers(config.settings);
        if (configure) configure(config);
        TarnUrl::configure(config.settings);
        engine = std::make_unique<eng::Engine>(config);
        std::string error;
        ASSERT_TRUE(engine->trace().open(tracePath(++launches), error)) << error;
        graphics = std::make_unique<eng::Graphics>(*engine, nullptr);
        services = std::make_unique<scenes::GameServices>(*engine, true);
        scenes::registerScenes(*engine);
        ASSERT_TRUE(engine->loadSceneNow(scene));
    }
    void close() {
        services.reset();
        graphics.reset();
        engine.reset();
        TarnUrl::configure(eng::Settings());
    }

    void steps(int n) {
        for (int i = 0; i < n; ++i) engine->frame(eng::kFixedStep);
    }
    // Runs until the scene is `name`, at most `limit` steps.
    void stepsUntilScene(const std::string& name, int limit = 400) {
        for (int i = 0; i < limit && engine->sceneName() != name; ++i) steps(1);
        ASSERT_EQ(engine->sceneName(), name);
    }

    // Runs `frames` steps with an input script whose times count from now, as the runner
    // feeds one: each event at the first frame that reaches its time.
    void play(const std::string& script, int frames) {
        std::string error;
        auto parsed = eng::InputScript::parse(script, "script", error);
        ASSERT_TRUE(parsed) << error;
        const double start = engine->time();
        for (eng::ScriptEvent& e : parsed->events) e.time += start;
        eng::ScriptPlayer player(std::move(*parsed));
        for (int i = 0; i < frames; ++i) {
            const double frameEnd =
                static_cast<double>(engine->fixedStepCount() + 1) * eng::kFixedStep;
            ASSERT_TRUE(player.feed(*engine, frameEnd, error)) << error;
            steps(1);
        }
    }
    // A tap on the middle of the active element `name`, as a player's finger: down in one
    // frame, up in the next, which is when the button acts.
    void tap(const std::string& name) { play("0.02 click " + name + "\n", 2); }

    bool shown(const std::string& name) const { return engine->find(name) != nullptr; }

    // "No" to the sound question of a launch, and "Later" when the rate-us dialog follows.
    void answerSoundQuestion() {
        tap(TarnStartExitDlgHandler::NO_BUTTON);
        if (shown(RateUsHandler::DIALOG)) tap("RemindMeLetter");
    }
    // From the menu as a launch opens it to the selection panel, as a player goes.
    void openSelectionPanel() {
        answerSoundQuestion();
        tap("PlayButton");
        ASSERT_TRUE(shown("ModesSelection"));
    }

    eng::TexturePtr texture(const std::string& path) const {
        return engine->service<eng::TextureCache>()->load(path);
    }
    // The texture on the surface of a mesh object.
    static eng::TexturePtr surface(const eng::GameObject& o) {
        const auto* r = o.getComponent<eng::MeshRenderer>();
        return r && r->material ? r->material->texture : nullptr;
    }

    std::filesystem::path tracePath(int launch) const {
        return dir.path() / ("trace" + std::to_string(launch) + ".jsonl");
    }
    // The events of one kind traced so far in this launch.
    std::vector<nlohmann::json> traced(const std::string& kind) {
        engine->trace().writeState(engine->time());  // flushes
        std::vector<nlohmann::json> out;
        std::ifstream in(tracePath(launches));
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line);
            if (j["event"] == kind) out.push_back(j);
        }
        return out;
    }
};
