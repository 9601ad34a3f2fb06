// Costs of the game itself: a whole 60 s TimeAttack game headless with a throw every 0.5 s,
// one step of that game, and bare Bullet stepping the same court with the same balls in flight.
#include <benchmark/benchmark.h>

#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "../tests/engine/ServerAddresses.h"
#include "BareBullet.h"
#include "engine/core/Engine.h"
#include "engine/core/LaunchValues.h"
#include "engine/core/Log.h"
#include "engine/physics/BulletShape.h"
#include "engine/physics/Collider.h"
#include "engine/render/Graphics.h"
#include "gameplay/BallMovement.h"
#include "gameplay/GameModel.h"
#include "gameplay/Replay.h"
#include "gameplay/ReplayRecorder.h"
#include "scenes/ReplayRun.h"
#include "scenes/Runtime.h"
#include "scenes/Scenes.h"
#include "screens/GameStart.h"

namespace {

// One throw every 25 steps (0.5 s): a straight swipe over four steps.
constexpr long kStepsPerThrow = 25;
// A thrown ball lives 7 s.
constexpr long kBallLife = 350;

void swipeAt(eng::Engine& e, long step) {
    switch (step % kStepsPerThrow) {
        case 0:
            e.input().injectTouch(0, eng::TouchPhase::Began, {240, 200});
            break;
        case 1:
            e.input().injectTouch(0, eng::TouchPhase::Moved, {240, 300});
            break;
        case 2:
            e.input().injectTouch(0, eng::TouchPhase::Moved, {240, 400});
            break;
        case 3:
            e.input().injectTouch(0, eng::TouchPhase::Ended, {240, 400});
            break;
        default:
            break;
    }
}

// The game as the app runs it headless: engine, drawing services, physics, audio, UI.
struct HeadlessGame {
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<eng::Graphics> graphics;
    std::unique_ptr<scenes::GameServices> services;

    HeadlessGame() {
        eng::setLogQuiet(true);
        eng::LaunchValues::resetAll();
        eng::EngineConfig config;
        config.assetsRoot = HOOPS_ASSETS_DIR;
        pointServers(config.settings);
        engine = std::make_unique<eng::Engine>(config);
        graphics = std::make_unique<eng::Graphics>(*engine, nullptr);
        services = std::make_unique<scenes::GameServices>(*engine, true);
        scenes::registerScenes(*engine);
        engine->prefs().setInt("time", 60);
        prepareGame(GameModel::TimeAttack);
        engine->loadSceneNow("MainGame");
    }
    ~HeadlessGame() {
        services.reset();
        graphics.reset();
        engine.reset();
    }
};

}  // namespace

static void BM_TimeAttackGame60s(benchmark::State& state) {
    long steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<HeadlessGame>();
        state.ResumeTiming();
        for (long s = 0; GameModel::_GameState == GameModel::GameStatePlaying && s < 4000; ++s) {
            swipeAt(*game->engine, s);
            game->engine->frame(eng::kFixedStep);
            ++steps;
        }
        state.PauseTiming();
        if (GameModel::_GameState != GameModel::GameStateGameCompleted)
            state.SkipWithError("the game did not end");
        game.reset();
        state.ResumeTiming();
    }
    state.counters["steps_per_game"] =
        static_cast<double>(steps) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TimeAttackGame60s)->Unit(benchmark::kMillisecond)->Iterations(5);

// The replay of the game above (recorded as it is played), re-simulated as the server's
// verifier does it: a fresh engine, the scene built, the game played to its end. Processor
// time per replay; its size in bytes.
static void BM_VerifyTimeAttack60s(benchmark::State& state) {
    std::string bytes;
    {
        HeadlessGame game;
        for (long s = 0; GameModel::_GameState == GameModel::GameStatePlaying && s < 4000; ++s) {
            swipeAt(*game.engine, s);
            game.engine->frame(eng::kFixedStep);
        }
        if (const auto& replay = ReplayRecorder::lastGame()) bytes = replay->encode();
    }
    if (bytes.empty()) {
        state.SkipWithError("the game kept no replay");
        return;
    }
    std::string answer;
    for (auto _ : state) answer = scenes::verifyReplay(bytes, HOOPS_ASSETS_DIR);
    if (answer.rfind("ok ", 0) != 0) state.SkipWithError(answer.c_str());
    state.counters["replay_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_VerifyTimeAttack60s)->Unit(benchmark::kMillisecond)->Iterations(15);

// The reference game of the suite (throws to either side, many of them missing, the zoom on
// and the pause used), re-simulated from its kept file the same way.
static void BM_VerifyReferenceGame(benchmark::State& state) {
    std::ifstream in(HOOPS_REFERENCE_REPLAY, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string answer;
    for (auto _ : state) answer = scenes::verifyReplay(bytes, HOOPS_ASSETS_DIR);
    if (answer.rfind("ok ", 0) != 0) state.SkipWithError(answer.c_str());
    state.counters["replay_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_VerifyReferenceGame)->Unit(benchmark::kMillisecond)->Iterations(15);

// One frame (one fixed step) in the middle of a game with balls in the air.
static void BM_GameStep(benchmark::State& state) {
    HeadlessGame game;
    long s = 0;
    for (; s < 500; ++s) {
        swipeAt(*game.engine, s);
        game.engine->frame(eng::kFixedStep);
    }
    for (auto _ : state) {
        swipeAt(*game.engine, s++);
        game.engine->frame(eng::kFixedStep);
        // Keep the clock from ending the game under the benchmark.
        if (GameModel::_GameTimeLeft1 < 5) GameModel::_GameTimeLeft1 = 60;
    }
}
BENCHMARK(BM_GameStep);

// The floor: the game scene's colliders in a bare Bullet world, with a ball launched every
// 25 steps and removed after 7 s, as in the game.
static void BM_BareBulletSameBodies(benchmark::State& state) {
    using namespace eng::physics_detail;
    HeadlessGame game;  // only to read the court's colliders
    BareBulletWorld bare;
    btDiscreteDynamicsWorld& world = bare.world;
    std::vector<std::unique_ptr<btRigidBody>> statics;
    auto body = [&](const eng::Shape& s, const btTransform& at, float mass) {
        return bare.makeBody(s, at, mass);
    };
    glm::vec3 spot{0.0f}, launch{0.0f};
    for (const auto& o : game.engine->objects()) {
        auto* c = o->getComponent<eng::Collider>();
        if (!c || !o->activeInHierarchy()) continue;
        if (o->name() == "Ball") {
            spot = o->transform().position();
            // The game's own launch at its distance step.
            if (auto* move = o->getComponent<BallMovement>()) {
                const float f = static_cast<float>(GameModel::_CameraFarCount);
                launch = {0.0f, move->_Speed_Y - 0.75f * f, move->_Speed_Z - 0.25f * f};
            }
            continue;
        }
        auto b = body(c->shape(), toBt(o->transform().position(), o->transform().rotation()), 0);
        if (c->isTrigger())
            b->setCollisionFlags(b->getCollisionFlags() |
                                 btCollisionObject::CF_NO_CONTACT_RESPONSE);
        world.addRigidBody(b.get());
        statics.push_back(std::move(b));
    }
    struct Flying {
        std::unique_ptr<btRigidBody> body;
        long born;
    };
    std::deque<Flying> balls;
    const eng::Shape ballShape = eng::Shape::sphere(0.3f);
    long step = 0;
    for (auto _ : state) {
        if (step % kStepsPerThrow == 3) {
            auto b = body(ballShape, btTransform(btQuaternion::getIdentity(), toBt(spot)), 0.6f);
            b->setCcdMotionThreshold(0.05f);
            b->setCcdSweptSphereRadius(0.24f);
            b->setActivationState(DISABLE_DEACTIVATION);
            b->setLinearVelocity(toBt(launch));
            world.addRigidBody(b.get());
            balls.push_back({std::move(b), step});
        }
        while (!balls.empty() && step - balls.front().born > kBallLife) {
            world.removeRigidBody(balls.front().body.get());
            balls.pop_front();
        }
        bare.step();
        ++step;
    }
    for (auto& b : balls) world.removeRigidBody(b.body.get());
    for (auto& b : statics) world.removeRigidBody(b.get());
}
BENCHMARK(BM_BareBulletSameBodies);

// Reading the largest replay the game takes from a download (the world's best game): as many
// swipes as fit in Replay::MAX_BYTES, each position off whole sixteenths (the bulkiest form),
// decoded on the frame it arrives on. Processor time per decode; its size and events.
static void BM_DecodeLargestReplay(benchmark::State& state) {
    Replay r;
    r.mode = GameModel::Classic;
    auto swipes = [&r](std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const auto step = static_cast<std::uint32_t>(r.events.size() + 1);
            const float x = 100.3f + static_cast<float>(step % 200);
            r.events.push_back({step, ReplayEvent::TouchBegan, 0, x, 200.3f});
            r.events.push_back({step + 1, ReplayEvent::TouchMoved, 0, x + 0.7f, 300.3f});
            r.events.push_back({step + 2, ReplayEvent::TouchEnded, 0, x + 1.1f, 400.3f});
        }
        r.endStep = static_cast<std::uint32_t>(r.events.size() + 1);
    };
    // Whole thousands of swipes while they fit, then fifties.
    for (const std::size_t chunk : {1000, 50}) {
        while (r.encode().size() <= Replay::MAX_BYTES && r.events.size() < Replay::MAX_EVENTS)
            swipes(chunk);
        r.events.resize(r.events.size() - 3 * chunk);
        r.endStep = static_cast<std::uint32_t>(r.events.size() + 1);
    }
    const std::string bytes = r.encode();
    std::string reason;
    for (auto _ : state) {
        auto decoded = Replay::decode(bytes, reason);
        if (!decoded) {
            state.SkipWithError(reason.c_str());
            return;
        }
        benchmark::DoNotOptimize(decoded);
    }
    state.counters["replay_bytes"] = static_cast<double>(bytes.size());
    state.counters["events"] = static_cast<double>(r.events.size());
}
BENCHMARK(BM_DecodeLargestReplay)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
