// Physics costs: one fixed step of the court (a ball, the rim ring, the board, the floor and
// two triggers) through the engine, through the physics world alone, and bare Bullet stepping
// the same bodies. The ball is thrown at the hoop again every 60 steps in all three, so each
// run sees the same mix of flight, rim and board contacts and trigger crossings.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BareBullet.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/BulletShape.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

using namespace eng;

namespace {

constexpr float kBallRadius = 0.12f;
constexpr long kStepsPerThrow = 60;
const glm::vec3 kSpot(0.0f, 1.5f, 0.0f);
const glm::vec3 kLaunch(0.03f, 7.5f, 6.4f);

struct Placed {
    const char* name;
    Shape shape;
    glm::vec3 at;
    bool trigger;
};

std::vector<Placed> court() {
    return {
        {"Floor", Shape::plane({0, 1, 0}, 0), {0, 0, 0}, false},
        {"Rim", Shape::ring(0.23f, 0.02f, 16), {0, 3.0f, 6.2f}, false},
        {"Board", Shape::box({0.9f, 0.6f, 0.02f}), {0, 3.3f, 6.5f}, false},
        {"Post", Shape::box({0.1f, 0.03f, 0.1f}), {0, 2.9f, 6.2f}, true},
        {"FloorTrigger", Shape::box({10, 0.1f, 10}), {0, 0.1f, 0}, true},
    };
}

// Puts the ball on the spot and launches it, the way the game throws.
class Thrower : public Component {
  public:
    long steps = 0;
    void fixedUpdate() override {
        if (steps++ % kStepsPerThrow != 0) return;
        auto* rb = gameObject().getComponent<Rigidbody>();
        transform().setPosition(kSpot);
        rb->setAngularVelocity(glm::vec3(0.0f));
        rb->setKinematic(true);
        rb->setKinematic(false);
        rb->setVelocity(kLaunch);
    }
};

struct EngineCourt {
    Engine engine;
    std::unique_ptr<PhysicsWorld> world = physics::install(engine);
    EngineCourt() {
        setLogQuiet(true);
        world->setGravity({0, -12, 0});
        for (Placed& p : court()) {
            GameObject& o = engine.createObject(p.name);
            o.transform().setPosition(p.at);
            auto& c = o.addComponent<Collider>(std::move(p.shape));
            c.setRestitution(0.7f);
            c.setTrigger(p.trigger);
        }
        GameObject& ball = engine.createObject("Ball");
        ball.transform().setPosition(kSpot);
        ball.addComponent<Collider>(Shape::sphere(kBallRadius)).setRestitution(0.8f);
        ball.addComponent<Rigidbody>(0.6f).setContinuous(kBallRadius * 0.5f, kBallRadius * 0.9f);
        ball.addComponent<Thrower>();
    }
};

}  // namespace

// A whole headless frame with its one fixed step: the components, the world, the triggers.
static void BM_EngineFrameCourt(benchmark::State& state) {
    EngineCourt c;
    c.engine.frame(kFixedStep);
    for (auto _ : state) c.engine.frame(kFixedStep);
}
BENCHMARK(BM_EngineFrameCourt);

// The physics world's part of the step alone: sync, Bullet, write-back, triggers, delivery.
static void BM_PhysicsWorldStepCourt(benchmark::State& state) {
    EngineCourt c;
    c.engine.frame(kFixedStep);
    auto* thrower = c.engine.find("Ball")->getComponent<Thrower>();
    for (auto _ : state) {
        thrower->fixedUpdate();
        c.world->fixedStep(kFixedStep);
        c.world->afterFixedStep();
    }
}
BENCHMARK(BM_PhysicsWorldStepCourt);

// The floor the world cannot beat: the same shapes in a bare Bullet world, one step each.
static void BM_BareBulletStepCourt(benchmark::State& state) {
    using namespace physics_detail;
    BareBulletWorld bare;
    btDiscreteDynamicsWorld& world = bare.world;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    const auto add = [&](const Shape& s, glm::vec3 at, float mass,
                         float restitution) -> btRigidBody& {
        bodies.push_back(bare.makeBody(s, btTransform(btQuaternion::getIdentity(), toBt(at)), mass,
                                       restitution));
        world.addRigidBody(bodies.back().get());
        return *bodies.back();
    };
    for (const Placed& p : court()) {
        btRigidBody& b = add(p.shape, p.at, 0, 0.7f);
        if (p.trigger)
            b.setCollisionFlags(b.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    btRigidBody& ball = add(Shape::sphere(kBallRadius), kSpot, 0.6f, 0.8f);
    ball.setCcdMotionThreshold(kBallRadius * 0.5f);
    ball.setCcdSweptSphereRadius(kBallRadius * 0.9f);
    ball.setActivationState(DISABLE_DEACTIVATION);
    long steps = 0;
    for (auto _ : state) {
        if (steps++ % kStepsPerThrow == 0) {
            const btTransform t(btQuaternion::getIdentity(), toBt(kSpot));
            ball.setWorldTransform(t);
            ball.setInterpolationWorldTransform(t);
            ball.setAngularVelocity(btVector3(0, 0, 0));
            ball.setLinearVelocity(toBt(kLaunch));
        }
        bare.step();
    }
    for (const auto& b : bodies) world.removeRigidBody(b.get());
}
BENCHMARK(BM_BareBulletStepCourt);

BENCHMARK_MAIN();
