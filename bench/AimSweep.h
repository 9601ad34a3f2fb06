// How fair the aim is: one throw of the real game, headless with real physics, for a distance
// step, the zoom mode and a swipe that ends `dx` reference pixels to the side of where it
// began (480 x 800 screen, 200 pixels upward), told as a clean basket (the ball touched nothing
// on its way in), a basket off the rim or board, or a miss. The aim sweep and the aim tests
// both throw through here, one throw per fresh game; the floor test swipes through here too.
#pragma once

#include <memory>
#include <string>

#include <glm/geometric.hpp>

#include "../tests/engine/ServerAddresses.h"
#include "engine/core/Engine.h"
#include "engine/core/LaunchValues.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Graphics.h"
#include "gameplay/BallMovement.h"
#include "gameplay/GameModel.h"
#include "scenes/Runtime.h"
#include "scenes/Scenes.h"
#include "screens/GameStart.h"

namespace aim {

enum class Outcome { Clean, OffTheRim, Miss };

inline const char* outcomeName(Outcome o) {
    return o == Outcome::Clean ? "clean" : o == Outcome::OffTheRim ? "off the rim" : "miss";
}

// Where the thrown ball rested and where it was one step after its launch, with the velocity
// it had then (the stand must not have pushed it).
struct ThrowResult {
    Outcome outcome = Outcome::Miss;
    glm::vec3 launch{0.0f}, firstStep{0.0f}, launchVelocity{0.0f};
    float speedY = 0, speedZ = 0;  // the ball's launch speeds at distance step 0
};

// A swipe 200 reference pixels upward that ends `dx` to the side, one step a touch; the ball
// sees its end at the next step.
inline void swipe(eng::Engine& engine, float dx) {
    auto step = [&] { engine.frame(eng::kFixedStep); };
    eng::Input& in = engine.input();
    in.injectTouch(0, eng::TouchPhase::Began, {240, 200});
    step();
    in.injectTouch(0, eng::TouchPhase::Moved, {240 + dx / 2, 300});
    step();
    in.injectTouch(0, eng::TouchPhase::Moved, {240 + dx, 400});
    step();
    in.injectTouch(0, eng::TouchPhase::Ended, {240 + dx, 400});
}

inline ThrowResult throwOnce(int far, bool zoom, float dx) {
    eng::setLogQuiet(true);
    eng::LaunchValues::resetAll();
    eng::EngineConfig config;
    config.assetsRoot = HOOPS_ASSETS_DIR;
    pointServers(config.settings);
    ThrowResult result;
    {
        eng::Engine engine(config);
        eng::Graphics graphics(engine, nullptr);
        scenes::GameServices services(engine, true);
        scenes::registerScenes(engine);
        engine.prefs().setInt("far", far);
        engine.prefs().setInt("zoom", zoom ? 1 : 0);
        prepareGame(GameModel::Classic);
        engine.loadSceneNow("MainGame");
        auto step = [&] { engine.frame(eng::kFixedStep); };
        for (int i = 0; i < 5; ++i) step();  // the first steps of a game read no swipe

        swipe(engine, dx);
        eng::Ref<eng::GameObject> ball;
        for (const auto& o : engine.objects())
            if (o->getComponent<BallMovement>()) ball = o.get();
        if (ball) {
            const auto* move = ball->getComponent<BallMovement>();
            result.launch = move->_VectorBallPosition[far];
            result.speedY = move->_Speed_Y;
            result.speedZ = move->_Speed_Z;
        }
        step();
        if (!ball || !ball->getComponent<BallMovement>()->_isBallThrown) {
            eng::LaunchValues::resetAll();
            return result;
        }
        auto* body = ball->getComponent<eng::Rigidbody>();
        result.firstStep = ball->transform().position();
        result.launchVelocity = body->velocity();
        // In free flight each step changes the velocity by gravity alone; anything else is a
        // contact (rim, board, stand).
        const glm::vec3 gravityStep(0.0f, -12.0f * static_cast<float>(eng::kFixedStep), 0.0f);
        bool touched = false;
        glm::vec3 v = body->velocity();
        for (int i = 0; i < 400 && ball; ++i) {
            step();
            if (!ball) break;
            const std::string& name = ball->name();
            if (name.find("Ball_Touched") != std::string::npos) {
                result.outcome = touched ? Outcome::OffTheRim : Outcome::Clean;
                break;
            }
            if (name.find("Used") != std::string::npos) break;
            const glm::vec3 now = body->velocity();
            if (glm::length(now - (v + gravityStep)) > 1e-3f) touched = true;
            v = now;
        }
    }
    eng::LaunchValues::resetAll();
    return result;
}

}  // namespace aim
