// The physics layer on real Bullet, in headless engines: falling and bouncing, fast balls
// against thin colliders, trigger entries on both sides, teleports, the kinematic switch,
// colliders leaving the world, the 2D angular body, and runs that repeat bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/AngularBody2D.h"
#include "engine/physics/BulletShape.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

using namespace eng;

namespace {

constexpr float kBallRadius = 0.12f;
constexpr float kGravity = -12.0f;
constexpr float kDt = static_cast<float>(kFixedStep);

struct Entry {
    std::string self, other;
    long step;
    bool inFixedStep;
    friend bool operator==(const Entry&, const Entry&) = default;
};

// Writes every trigger entry its object receives into a log that outlives the object; may
// then act on it.
class EntryLog : public Component {
  public:
    explicit EntryLog(std::vector<Entry>& log) : log_(&log) {}
    std::function<void(GameObject&)> then;
    void onTriggerEnter(GameObject& other) override {
        const Engine& e = Engine::instance();
        log_->push_back({gameObject().name(), other.name(), e.fixedStepCount(), e.inFixedStep()});
        if (then) then(other);
    }

  private:
    std::vector<Entry>* log_;
};

// Runs a callback once, in the next fixedUpdate, before the world steps.
class OnNextStep : public Component {
  public:
    std::function<void()> run;
    void fixedUpdate() override {
        if (!run) return;
        const auto f = std::move(run);
        run = nullptr;
        f();
    }
};

struct Physics : ::testing::Test {
    std::vector<Entry> entries;  // before the engine: receivers write into it to the end
    Engine engine;
    std::unique_ptr<PhysicsWorld> world = physics::install(engine);

    Physics() {
        setLogQuiet(true);
        world->setGravity({0.0f, kGravity, 0.0f});
    }

    void steps(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFixedStep);
    }

    // Removes every object, so the next case of a table starts from an empty world.
    void clear() {
        for (const auto& o : engine.objects()) engine.destroy(*o);
        steps(1);
        entries.clear();
    }

    std::vector<Entry> entriesOf(const std::string& self) const {
        std::vector<Entry> found;
        for (const Entry& e : entries)
            if (e.self == self) found.push_back(e);
        return found;
    }

    GameObject& staticBody(const std::string& name, Shape shape, glm::vec3 at = glm::vec3(0.0f),
                           float restitution = 1.0f) {
        GameObject& o = engine.createObject(name);
        o.transform().setPosition(at);
        o.addComponent<Collider>(std::move(shape)).setRestitution(restitution);
        return o;
    }

    GameObject& floor() { return staticBody("Floor", Shape::plane({0, 1, 0}, 0)); }

    GameObject& trigger(const std::string& name, glm::vec3 halfExtents,
                        glm::vec3 at = glm::vec3(0.0f)) {
        GameObject& o = staticBody(name, Shape::box(halfExtents), at);
        o.getComponent<Collider>()->setTrigger(true);
        return o;
    }

    // A basketball-like body as the game makes it: a sphere with continuous detection.
    Rigidbody& ball(const std::string& name, glm::vec3 at, float restitution = 0.8f,
                    bool continuous = true) {
        GameObject& o = engine.createObject(name);
        o.transform().setPosition(at);
        o.addComponent<Collider>(Shape::sphere(kBallRadius)).setRestitution(restitution);
        auto& rb = o.addComponent<Rigidbody>(0.6f);
        if (continuous) rb.setContinuous(kBallRadius * 0.5f, kBallRadius * 0.9f);
        return rb;
    }

    // A ball that hovers where it is put: moved only by teleports.
    Rigidbody& floatingBall(const std::string& name, glm::vec3 at) {
        Rigidbody& rb = ball(name, at);
        rb.setUseGravity(false);
        return rb;
    }
};

glm::vec3 positionOf(const Component& c) {
    return c.gameObject().transform().position();
}

}  // namespace

// --- falling, bouncing, tunnelling -------------------------------------------------------

TEST_F(Physics, BallFallsUnderTheWorldGravityAndBouncesWithItsRestitution) {
    // From every height, however its landing falls within a step: a fast ball's sweep must
    // not take the bounce out of its contact.
    for (const float restitution : {0.0f, 0.5f, 0.8f})
        for (const float drop : {2.0f, 3.0f, 4.0f, 5.0f, 8.0f}) {
            SCOPED_TRACE(testing::Message() << "restitution " << restitution << ", drop " << drop);
            floor();
            Rigidbody& rb = ball("Ball", {0, drop + kBallRadius, 0}, restitution);
            // Free fall for 0.4 s: the semi-implicit step falls g dt^2 n(n+1)/2.
            steps(20);
            const float fallen = drop + kBallRadius - positionOf(rb).y;
            EXPECT_NEAR(fallen, -kGravity * kDt * kDt * 20 * 21 / 2, 1e-4f);
            EXPECT_NEAR(rb.velocity().y, kGravity * 0.4f, 1e-4f);

            bool bounced = false;
            float apex = 0.0f;
            for (int i = 0; i < 200; ++i) {
                steps(1);
                const float bottom = positionOf(rb).y - kBallRadius;
                ASSERT_GT(bottom, -0.02f) << "the ball sank into the floor";
                if (rb.velocity().y > 0.0f) bounced = true;
                if (bounced) apex = std::max(apex, bottom);
                if (bounced && rb.velocity().y < 0.0f) break;
            }
            // The height regained scales with the square of the restitution.
            EXPECT_NEAR(apex, restitution * restitution * drop, 0.08f * drop * restitution + 0.02f);
            clear();
        }
}

TEST_F(Physics, PlaneLiesInItsObjectsFrame) {
    // A plane's offset is measured along its normal from its object's position, and the
    // object's rotation turns the normal: the ball comes to rest on the surface that results.
    struct Case {
        const char* what;
        glm::vec3 at, turn, normal;
        float offset, surface;
    };
    const Case cases[] = {
        {"at the origin", {}, {}, {0, 1, 0}, 0.0f, 0.0f},
        {"an object below the origin", {0, -4, 20}, {}, {0, 1, 0}, 0.0f, -4.0f},
        {"an offset below the origin", {}, {}, {0, 1, 0}, -4.0f, -4.0f},
        {"both add up", {0, -4, 0}, {}, {0, 1, 0}, -4.0f, -8.0f},
        {"an object off to the side, raised", {5, 2.5f, -7}, {}, {0, 1, 0}, 1.0f, 3.5f},
        {"a long normal: the offset is a distance", {0, 1, 0}, {}, {0, 3, 0}, 0.5f, 1.5f},
        {"turned up from a wall", {0, 1, 0}, {-90, 0, 0}, {0, 0, 1}, 2.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& plane = staticBody("Floor", Shape::plane(c.normal, c.offset), c.at);
        plane.transform().setEulerAngles(c.turn);
        Rigidbody& rb = ball("Ball", {0.4f, c.surface + 1.0f, -0.3f}, 0.0f);
        steps(60);
        EXPECT_NEAR(positionOf(rb).y, c.surface + kBallRadius, 0.01f);
        EXPECT_NEAR(rb.velocity().y, 0.0f, 0.05f) << "at rest";
        clear();
    }
}

TEST_F(Physics, FastBallDoesNotPassThroughThinBoardOrRim) {
    struct Case {
        const char* what;
        bool rim;
        float speed;
        bool continuous;
        bool passes;
    };
    const Case cases[] = {
        {"board at 20", false, 20.0f, true, false},
        {"board at 40", false, 40.0f, true, false},
        {"rim at 15", true, 15.0f, true, false},
        {"rim at 25", true, 25.0f, true, false},
        // Without continuous detection the same shot goes through: the setup can tell.
        {"board at 20, no sweep", false, 20.0f, false, true},
        {"rim at 15, no sweep", true, 15.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float wallZ = 2.0f;
        // Five steps from the wall, so that without a sweep no step ends touching it.
        const float startZ = wallZ - 0.15f - 5 * c.speed * kDt;
        if (c.rim)
            staticBody("Rim", Shape::ring(0.23f, 0.02f, 16), {0, 1, wallZ + 0.23f});
        else
            staticBody("Board", Shape::box({0.9f, 0.6f, 0.01f}), {0, 1, wallZ});
        Rigidbody& rb = ball("Ball", {0, 1, startZ}, 0.5f, c.continuous);
        rb.setUseGravity(false);
        rb.setVelocity({0, 0, c.speed});
        steps(15);
        EXPECT_EQ(positionOf(rb).z > wallZ, c.passes) << "z = " << positionOf(rb).z;
        clear();
    }
}

TEST_F(Physics, RingLetsBallThroughItsMiddleOnly) {
    floor();
    staticBody("Rim", Shape::ring(0.23f, 0.02f, 16), {0, 3, 0}, 0.6f);
    trigger("Post", {0.08f, 0.03f, 0.08f}, {0, 2.85f, 0}).addComponent<EntryLog>(entries);
    Rigidbody& through = ball("Through", {0, 4, 0}, 0.0f);
    Rigidbody& onRim = ball("OnRim", {0.28f, 4, 0});
    steps(50);
    ASSERT_EQ(entriesOf("Post").size(), 1u);
    EXPECT_EQ(entriesOf("Post")[0].other, "Through");
    EXPECT_LT(positionOf(through).y, 1.0f);
    EXPECT_GT(positionOf(onRim).x, 0.3f) << "the rim turned the ball away";
}

// --- triggers ----------------------------------------------------------------------------

TEST_F(Physics, TriggerEntryReachesBothSidesOnceAfterTheStep) {
    // Where the ball is put before each step: i inside the trigger, o outside.
    for (const char* path : {"iiii", "oioi", "oiiooii", "oooo", "ioooi"}) {
        SCOPED_TRACE(path);
        trigger("Hoop", {0.5f, 0.5f, 0.5f}).addComponent<EntryLog>(entries);
        Rigidbody& rb = floatingBall("Ball", {0, 5, 0});
        rb.gameObject().addComponent<EntryLog>(entries);
        std::vector<Entry> expected;
        char before = 'o';
        for (const char* p = path; *p; ++p) {
            rb.gameObject().transform().setPosition({0, *p == 'i' ? 0.0f : 3.0f, 0});
            steps(1);
            if (*p == 'i' && before == 'o') {
                // Both sides, within the step that saw it: before the frame's update.
                expected.push_back({"Hoop", "Ball", engine.fixedStepCount(), true});
                expected.push_back({"Ball", "Hoop", engine.fixedStepCount(), true});
            }
            before = *p;
            ASSERT_EQ(entries, expected);
        }
        clear();
    }
}

TEST_F(Physics, BoxTriggerHoldsABodyExactlyWhereTheirShapesOverlap) {
    // A 2 x 1 x 1 box trigger, turned or not, and a sphere of the ball's radius put 2% of it
    // inside or outside the box's face, edge or corner: only the shapes decide, not their
    // bounds (every "outside" sphere off an edge or corner overlaps the box's bounds). Bullet
    // rounds a box's edges and corners by its margin, 0.04 here: they are measured from the
    // box shrunk by it. The last cases swap the roles: a box body beside a sphere trigger.
    constexpr float r = kBallRadius, margin = 0.04f, reach = r + margin;
    const glm::vec3 half{1.0f, 0.5f, 0.5f}, inner = half - margin;
    const glm::vec3 edge = glm::normalize(glm::vec3(1, 1, 0)),
                    corner = glm::normalize(glm::vec3(1, 1, 1));
    struct Case {
        const char* what;
        float turnY;  // the trigger's turn about the vertical, in degrees
        glm::vec3 at;
        bool inside;
        bool swapped = false;
    };
    const Case cases[] = {
        {"the centre", 0, {0, 0, 0}, true},
        {"just in at a face", 0, {1 + 0.98f * r, 0, 0}, true},
        {"just off a face", 0, {1 + 1.02f * r, 0, 0}, false},
        {"just in at an edge", 0, glm::vec3(inner.x, inner.y, 0) + 0.98f * reach * edge, true},
        {"just off an edge", 0, glm::vec3(inner.x, inner.y, 0) + 1.02f * reach * edge, false},
        {"just in at a corner", 0, inner + 0.98f * reach * corner, true},
        {"just off a corner", 0, inner + 1.02f * reach * corner, false},
        {"turned: its long side now along z", 90, {0, 0, 1 + 0.98f * r}, true},
        {"turned: its short side now along x", 90, {0.5f + 1.02f * r, 0, 0}, false},
        {"a box body just in a sphere trigger", 0, {0, 0, -0.5f - 0.98f * r}, true, true},
        {"a box body just off a sphere trigger", 0, {0, 0, -0.5f - 1.02f * r}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& t = c.swapped ? staticBody("Hoop", Shape::sphere(r)) : trigger("Hoop", half);
        t.getComponent<Collider>()->setTrigger(true);
        t.transform().setEulerAngles({0, c.turnY, 0});
        t.addComponent<EntryLog>(entries);
        GameObject& body = engine.createObject("Ball");
        body.transform().setPosition(c.at);
        body.addComponent<Collider>(c.swapped ? Shape::box(half) : Shape::sphere(r));
        body.addComponent<Rigidbody>(0.6f).setUseGravity(false);
        steps(1);
        EXPECT_EQ(entriesOf("Hoop").size(), c.inside ? 1u : 0u);
        clear();
    }
}

TEST_F(Physics, FastBallCrossingThinTriggerWithinOneStepEntersIt) {
    for (const bool continuous : {true, false}) {
        SCOPED_TRACE(continuous);
        trigger("Post", {0.2f, 0.02f, 0.2f}).addComponent<EntryLog>(entries);
        // At 25 u/s the ball is 0.25 above and then 0.25 below the layer: no step overlaps it.
        Rigidbody& rb = ball("Ball", {0, 0.75f, 0}, 0.8f, continuous);
        rb.setUseGravity(false);
        rb.setVelocity({0, -25.0f, 0});
        steps(4);
        EXPECT_EQ(entriesOf("Post").size(), continuous ? 1u : 0u);
        clear();
    }
}

TEST_F(Physics, DestroyedObjectInTriggerGetsNothingAndBreaksNothing) {
    enum class Who { BallBeforeStep, BallByTriggerSide, TriggerBeforeStep };
    for (const Who who : {Who::BallBeforeStep, Who::BallByTriggerSide, Who::TriggerBeforeStep}) {
        SCOPED_TRACE(static_cast<int>(who));
        GameObject& hoop = trigger("Hoop", {0.5f, 0.5f, 0.5f});
        auto& hoopLog = hoop.addComponent<EntryLog>(entries);
        Rigidbody& rb = floatingBall("Ball", {0, 3, 0});
        GameObject& ballObject = rb.gameObject();
        ballObject.addComponent<EntryLog>(entries);
        auto& hook = engine.createObject("Hook").addComponent<OnNextStep>();
        steps(1);
        if (who == Who::BallBeforeStep) hook.run = [&] { engine.destroy(ballObject); };
        if (who == Who::TriggerBeforeStep) hook.run = [&] { engine.destroy(hoop); };
        if (who == Who::BallByTriggerSide)
            hoopLog.then = [&](GameObject& other) { engine.destroy(other); };
        ballObject.transform().setPosition({0, 0, 0});
        const std::size_t before = engine.objectCount();
        steps(1);
        EXPECT_EQ(engine.objectCount(), before - 1);
        // Only the trigger side that did the destroying heard of the entry.
        const std::vector<Entry> expected = {{"Hoop", "Ball", engine.fixedStepCount(), true}};
        EXPECT_EQ(entries, who == Who::BallByTriggerSide ? expected : std::vector<Entry>{});
        entries.clear();

        // The world goes on: a new ball entering whatever trigger remains is reported.
        Rigidbody& next = floatingBall("Next", {0, 3, 0});
        steps(3);
        next.gameObject().transform().setPosition({0, 0, 0});
        steps(3);
        EXPECT_EQ(entriesOf("Hoop").size(), who == Who::TriggerBeforeStep ? 0u : 1u);
        clear();
    }
}

TEST_F(Physics, ColliderThatLeavesTheWorldNoLongerHoldsOrTriggers) {
    enum class How { Deactivate, DisableCollider, Destroy };
    for (const How how : {How::Deactivate, How::DisableCollider, How::Destroy}) {
        SCOPED_TRACE(static_cast<int>(how));
        GameObject& ground = floor();
        GameObject& hoop = trigger("Hoop", {0.5f, 0.5f, 0.5f}, {0, 1, 0});
        hoop.addComponent<EntryLog>(entries);
        Rigidbody& resting = ball("Resting", {3, kBallRadius, 0}, 0.0f);
        floatingBall("Inside", {0, 1, 0});
        steps(10);
        ASSERT_EQ(entriesOf("Hoop").size(), 1u);
        ASSERT_NEAR(positionOf(resting).y, kBallRadius, 0.01f);

        const auto leave = [&](GameObject& o, bool go) {
            if (how == How::Deactivate) o.setActive(!go);
            if (how == How::DisableCollider) o.getComponent<Collider>()->setEnabled(!go);
            if (how == How::Destroy && go) engine.destroy(o);
        };
        leave(ground, true);
        leave(hoop, true);
        steps(10);
        EXPECT_LT(positionOf(resting).y, 0.0f) << "the floor still held the ball";
        if (how != How::Destroy) {
            // Back in the world, the ball still inside is a new entry; the floor holds again.
            leave(hoop, false);
            leave(ground, false);
            resting.gameObject().transform().setPosition({3, 1, 0});
            steps(40);
            EXPECT_EQ(entriesOf("Hoop").size(), 2u);
            EXPECT_NEAR(positionOf(resting).y, kBallRadius, 0.01f);
        }
        EXPECT_EQ(entriesOf("Hoop").size(), how == How::Destroy ? 1u : 2u);
        clear();
    }
}

// --- teleports and the kinematic switch --------------------------------------------------

TEST_F(Physics, WrittenTransformTeleportsBodyAndKeepsItsVelocity) {
    Rigidbody& rb = ball("Ball", {0, 5, 0});
    rb.setVelocity({1, 2, 3});
    steps(5);
    const glm::vec3 v = rb.velocity();
    rb.gameObject().transform().setPosition({10, 20, 30});
    steps(1);
    const glm::vec3 after = v + glm::vec3(0, kGravity * kDt, 0);
    EXPECT_NEAR(glm::length(rb.velocity() - after), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::length(positionOf(rb) - (glm::vec3(10, 20, 30) + after * kDt)), 0.0f, 1e-4f);
}

TEST_F(Physics, StaticColliderFollowsItsTransformAndItsParents) {
    for (const bool viaParent : {false, true}) {
        SCOPED_TRACE(viaParent);
        GameObject& stand = engine.createObject("Stand");
        GameObject& top = engine.createObject("Top", &stand);
        top.transform().setLocalPosition({0, 1, 0});
        top.addComponent<Collider>(Shape::box({0.5f, 0.05f, 0.5f}));
        Rigidbody& rb = ball("Ball", {0, 1.5f, 0}, 0.0f);
        steps(40);
        ASSERT_NEAR(positionOf(rb).y, 1.05f + kBallRadius, 0.01f);
        GameObject& moved = viaParent ? stand : top;
        moved.transform().translate({0, -0.6f, 0});
        steps(40);
        EXPECT_NEAR(positionOf(rb).y, 0.45f + kBallRadius, 0.01f);
        // And sideways out from under the ball: it falls.
        moved.transform().translate({3, 0, 0});
        steps(20);
        EXPECT_LT(positionOf(rb).y, 0.0f);
        clear();
    }
}

TEST_F(Physics, ThrowThroughKinematicAndBackFliesLikeAFreshLaunch) {
    floor();
    Rigidbody& thrown = ball("Thrown", {0, 1, 0}, 0.0f);
    Rigidbody& fresh = ball("Fresh", {5, 1, 0}, 0.0f);
    thrown.setVelocity({0, -3, 4});
    thrown.setAngularVelocity({5, 1, 2});
    fresh.setUseGravity(false);
    steps(3);
    const glm::vec3 launch(0.5f, 6.0f, 3.0f);
    engine.createObject("Hook").addComponent<OnNextStep>().run = [&] {
        thrown.gameObject().transform().setPosition({0, 1, 0});
        thrown.setAngularVelocity(glm::vec3(0.0f));
        thrown.setKinematic(true);
        thrown.setKinematic(false);
        thrown.setVelocity(launch);
        fresh.gameObject().transform().setPosition({5, 1, 0});
        fresh.setUseGravity(true);
        fresh.setVelocity(launch);
    };
    for (int i = 0; i < 60; ++i) {
        steps(1);
        const glm::vec3 d = positionOf(thrown) - positionOf(fresh);
        ASSERT_NEAR(glm::length(d - glm::vec3(-5, 0, 0)), 0.0f, 1e-4f) << "step " << i;
    }
    EXPECT_NEAR(positionOf(thrown).y, kBallRadius, 0.05f) << "landed on the floor";
}

TEST_F(Physics, KinematicBodyHoldsWhereItIsPutThenFallsAndLandsWhenDynamic) {
    floor();
    Rigidbody& rb = ball("Ball", {0, 2, 0}, 0.0f);
    rb.setVelocity({0, 5, 0});
    rb.setKinematic(true);
    steps(20);
    EXPECT_EQ(positionOf(rb), glm::vec3(0, 2, 0));
    EXPECT_EQ(rb.velocity(), glm::vec3(0.0f));
    // A teleport, not a move: it gives the body no velocity to hit things with.
    rb.gameObject().transform().setPosition({1, 3, 0});
    steps(1);
    EXPECT_EQ(rb.velocity(), glm::vec3(0.0f));
    steps(19);
    EXPECT_EQ(positionOf(rb), glm::vec3(1, 3, 0));

    rb.setKinematic(false);
    rb.setVelocity({0, 2, 0});
    steps(1);
    EXPECT_NEAR(rb.velocity().y, 2 + kGravity * kDt, 1e-4f);
    steps(80);
    // Back among the dynamic bodies it meets the static floor again.
    EXPECT_NEAR(positionOf(rb).y, kBallRadius, 0.01f);
}

TEST_F(Physics, InvalidSetupsAreRefusedAndTheWorldStaysSane) {
    auto& plane = engine.createObject("Plane");
    plane.addComponent<Collider>(Shape::plane({0, 1, 0}, 0));
    plane.addComponent<Rigidbody>(1.0f);
    staticBody("Empty", Shape::compound({}), {0, 1, 0});
    Rigidbody& rb = ball("Ball", {0, 2, 0}, 0.0f);
    rb.setMass(-1.0f);
    EXPECT_EQ(rb.mass(), 0.6f);
    steps(60);
    // The plane did not fall away as a body; the empty compound holds nothing.
    EXPECT_EQ(plane.transform().position(), glm::vec3(0.0f));
    EXPECT_NEAR(positionOf(rb).y, kBallRadius, 0.01f);
}

// --- the 2D angular body -----------------------------------------------------------------

TEST_F(Physics, AngularBodyTurnsAboutItsScreenAxisUnderTorqueAndDrag) {
    struct Case {
        float startVelocity, torque, inertia, drag;
        int stepCount;
    };
    const Case cases[] = {
        {90.0f, 0.0f, 1.0f, 0.0f, 50},    // a steady quarter turn in a second
        {-45.0f, 0.0f, 1.0f, 0.0f, 100},  // turning back past 0
        {0.0f, 20.0f, 4.0f, 0.0f, 50},    // 5 deg/s^2 from rest
        {60.0f, 0.0f, 1.0f, 2.0f, 50},    // slowing by drag
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stepCount);
        GameObject& o = engine.createObject("Swing");
        o.transform().setEulerAngles({10, 20, 0});
        auto& body = o.addComponent<AngularBody2D>();
        body.setAngularVelocity(c.startVelocity);
        body.setInertia(c.inertia);
        body.setAngularDrag(c.drag);
        double w = c.startVelocity, angle = 0.0;
        for (int i = 0; i < c.stepCount; ++i) {
            body.addTorque(c.torque);
            steps(1);
            w = (w + c.torque / c.inertia * kFixedStep) / (1 + kFixedStep * c.drag);
            angle += w * kFixedStep;
        }
        EXPECT_NEAR(body.angularVelocity(), w, 1e-3);
        const glm::vec3 e = o.transform().eulerAngles();
        EXPECT_NEAR(std::remainder(e.z - angle, 360.0), 0.0, 1e-2);
        EXPECT_NEAR(e.x, 10.0f, 1e-2f);
        EXPECT_NEAR(e.y, 20.0f, 1e-2f);
        clear();
    }
}

TEST_F(Physics, ColliderOnAngularBodySwingsWithIt) {
    for (const float turn : {0.0f, -90.0f}) {
        SCOPED_TRACE(turn);
        GameObject& arm = engine.createObject("Arm");
        arm.addComponent<Collider>(Shape::compound({{Shape::box({1.0f, 0.05f, 0.3f}), {1, 0, 0}}}));
        arm.addComponent<AngularBody2D>().setAngularVelocity(turn);
        Rigidbody& rb = ball("Ball", {1.5f, 0.5f, 0});
        steps(60);
        // A still arm holds the ball; one swinging down lets it fall off its end.
        EXPECT_EQ(positionOf(rb).y > 0.0f, turn == 0.0f) << positionOf(rb).y;
        clear();
    }
}

// --- determinism -------------------------------------------------------------------------

namespace {

// A court and three throws as the game makes them: each ball waits kinematic off to the side,
// is put on the spot, switched to dynamic and launched (two baskets, one off the rim). The
// record is every ball's position after each of 150 steps, then the steps at which the
// hoop's trigger was entered.
std::vector<float> playThrows() {
    std::vector<Entry> entries;
    Engine engine;
    auto world = physics::install(engine);
    world->setGravity({0, kGravity, 0});
    const auto place = [&](const char* name, Shape s, glm::vec3 at,
                           bool isTrigger = false) -> GameObject& {
        GameObject& o = engine.createObject(name);
        o.transform().setPosition(at);
        auto& c = o.addComponent<Collider>(std::move(s));
        c.setRestitution(0.7f);
        c.setTrigger(isTrigger);
        return o;
    };
    place("Floor", Shape::plane({0, 1, 0}, 0), {});
    place("Board", Shape::box({0.9f, 0.6f, 0.02f}), {0, 3.3f, 6.5f});
    place("Rim", Shape::ring(0.23f, 0.02f, 16), {0, 3.0f, 6.2f});
    place("Post", Shape::box({0.1f, 0.03f, 0.1f}), {0, 2.9f, 6.2f}, true)
        .addComponent<EntryLog>(entries);
    place("FloorTrigger", Shape::box({10, 0.1f, 10}), {0, 0.1f, 0}, true);
    const glm::vec3 launches[] = {{0, 7.6f, 6.38f}, {0.03f, 7.5f, 6.5f}, {0.25f, 7.5f, 6.38f}};
    std::vector<Rigidbody*> balls;
    for (int i = 0; i < 3; ++i) {
        GameObject& o = engine.createObject("Ball" + std::to_string(i));
        o.transform().setPosition({3.0f * static_cast<float>(i + 1), 1.5f, 0});
        o.addComponent<Collider>(Shape::sphere(kBallRadius)).setRestitution(0.8f);
        auto& rb = o.addComponent<Rigidbody>(0.6f);
        rb.setContinuous(kBallRadius * 0.5f, kBallRadius * 0.9f);
        rb.setKinematic(true);
        balls.push_back(&rb);
    }
    std::vector<float> record;
    for (int step = 0; step < 150; ++step) {
        if (step % 40 == 0 && step / 40 < 3) {
            Rigidbody& rb = *balls[static_cast<std::size_t>(step / 40)];
            rb.gameObject().transform().setPosition({0, 1.5f, 0});
            rb.setKinematic(false);
            rb.setVelocity(launches[step / 40]);
        }
        engine.frame(kFixedStep);
        for (const Rigidbody* rb : balls) {
            const glm::vec3 p = positionOf(*rb);
            record.insert(record.end(), {p.x, p.y, p.z});
        }
    }
    for (const Entry& e : entries) record.push_back(static_cast<float>(e.step));
    record.push_back(static_cast<float>(entries.size()));
    return record;
}

}  // namespace

TEST(PhysicsDeterminism, SameThrowsGiveBitIdenticalRunsInSeparateWorlds) {
    setLogQuiet(true);
    const std::vector<float> first = playThrows();
    const std::vector<float> second = playThrows();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    // The run is worth comparing: at least one throw went through the hoop.
    EXPECT_GE(first.back(), 1.0f);
}

namespace {

// A court in a bare world of the engine's kind, and a ball thrown every 15 steps at the ring
// from a little further to the side each time: some go in, some hit the board, the ring or
// the wall, and they pile up on the floor. The record is every ball's transform and velocity
// after each step, with the count of the sweeps the world skipped and of the steps in which
// a sweep stopped a ball.
struct CourtRun {
    std::vector<float> record;
    long skipped = 0, clamps = 0;
};

CourtRun playCourt(bool skipIdleSweeps) {
    using namespace physics_detail;
    btDefaultCollisionConfiguration config;
    Dispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    world.setGravity(btVector3(0, kGravity, 0));
    world.setSkipsIdleSweeps(skipIdleSweeps);
    std::vector<ShapeStore> shapes(40);
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    const auto add = [&](const Shape& s, glm::vec3 at, float mass, bool trigger = false) {
        btCollisionShape* shape = buildShape(s, shapes[bodies.size()]);
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), toBt(at));
        info.m_restitution = 0.8f;
        info.m_friction = 0.5f;
        auto& b = *bodies.emplace_back(std::make_unique<btRigidBody>(info));
        if (trigger)
            b.setCollisionFlags(b.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        world.addRigidBody(&b);
        return &b;
    };
    add(Shape::plane({0, 1, 0}), {}, 0);
    add(Shape::box({30, 0.05f, 30}), {0, 0.05f, 0}, 0, true);
    add(Shape::box({6, 4, 0.25f}), {0, 4, 9}, 0);
    add(Shape::box({0.25f, 4, 9}), {4, 4, 0}, 0);
    add(Shape::box({1.2f, 0.8f, 0.05f}), {0, 3.6f, 7.0f}, 0);
    add(Shape::ring(0.5f, 0.03f, 16), {0, 3.0f, 6.4f}, 0);
    std::vector<btRigidBody*> balls;
    CourtRun run;
    for (int step = 0; step < 500; ++step) {
        if (step % 15 == 0 && balls.size() < 16) {
            const float k = static_cast<float>(balls.size());
            btRigidBody* b = add(Shape::sphere(0.3f), {0.1f * k - 0.8f, 1.5f, 0}, 0.6f);
            b->setCcdMotionThreshold(0.05f);
            b->setCcdSweptSphereRadius(0.24f);
            b->setActivationState(DISABLE_DEACTIVATION);
            b->setLinearVelocity(btVector3(0.8f - 0.1f * k, 9.6f + 0.1f * k, 6.3f));
            balls.push_back(b);
        }
        world.stepSimulation(kDt, 0, kDt);
        bool clamped = false;
        for (const btRigidBody* b : balls) {
            const btTransform& t = b->getWorldTransform();
            for (int i = 0; i < 3; ++i)
                run.record.insert(
                    run.record.end(),
                    {t.getOrigin()[i], t.getBasis()[i][0], t.getBasis()[i][1], t.getBasis()[i][2],
                     b->getLinearVelocity()[i], b->getAngularVelocity()[i]});
            clamped = clamped || b->getHitFraction() == 0;
        }
        run.clamps += clamped ? 1 : 0;
    }
    run.skipped = world.sweepsSkipped();
    for (const auto& b : bodies) world.removeRigidBody(b.get());
    return run;
}

}  // namespace

TEST(PhysicsDeterminism, SkippingSweepsThatMeetNothingChangesNoBit) {
    const CourtRun skipping = playCourt(true), sweepingAll = playCourt(false);
    ASSERT_EQ(skipping.record.size(), sweepingAll.record.size());
    EXPECT_EQ(std::memcmp(skipping.record.data(), sweepingAll.record.data(),
                          skipping.record.size() * sizeof(float)),
              0);
    // Both kinds of step happened: sweeps skipped, and sweeps that stopped a ball.
    EXPECT_GT(skipping.skipped, 500);
    EXPECT_EQ(sweepingAll.skipped, 0);
    EXPECT_GT(skipping.clamps, 10);
    EXPECT_EQ(skipping.clamps, sweepingAll.clamps);
}
