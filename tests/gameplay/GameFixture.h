// A headless engine with the game's services and the built assets, and the trace of what it
// played and showed, for the gameplay tests.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../engine/ServerAddresses.h"
#include "../engine/TempDir.h"
#include "engine/core/Engine.h"
#include "engine/core/LaunchValues.h"
#include "engine/render/Graphics.h"
#include "gameplay/GameModel.h"
#include "gameplay/TarnUrl.h"
#include "scenes/Runtime.h"

struct GameFixture : ::testing::Test {
    // Declared first and so destroyed last: the directory outlives the engine that writes its
    // trace there.
    TempDir dir;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<eng::Graphics> graphics;
    std::unique_ptr<scenes::GameServices> services;

    explicit GameFixture(int width = 480, int height = 800) {
        eng::LaunchValues::resetAll();
        eng::EngineConfig config;
        config.screenWidth = width;
        config.screenHeight = height;
        config.assetsRoot = HOOPS_ASSETS_DIR;
        // No server but those the test starts; the promotion and score addresses too.
        pointServers(config.settings);
        TarnUrl::configure(config.settings);
        engine = std::make_unique<eng::Engine>(config);
        std::string error;
        engine->trace().open(dir.path() / "trace.jsonl", error);
        graphics = std::make_unique<eng::Graphics>(*engine, nullptr);
        services = std::make_unique<scenes::GameServices>(*engine, true);
    }
    ~GameFixture() override {
        services.reset();
        graphics.reset();
        engine.reset();
        eng::LaunchValues::resetAll();
        TarnUrl::configure(eng::Settings());
    }

    void steps(int n) {
        for (int i = 0; i < n; ++i) engine->frame(eng::kFixedStep);
    }

    // The trace so far, events of one kind.
    std::vector<nlohmann::json> traced(const std::string& kind) {
        engine->trace().writeState(engine->time());  // flushes
        std::vector<nlohmann::json> out;
        std::ifstream in(dir.path() / "trace.jsonl");
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line);
            if (j["event"] == kind) out.push_back(j);
        }
        return out;
    }
};
