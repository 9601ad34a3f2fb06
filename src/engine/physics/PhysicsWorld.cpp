#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/physics/AngularBody2D.h"
#include "engine/physics/BulletShape.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace eng {

using namespace physics_detail;

namespace {

constexpr int kTriggerFlag = 1;

// Bullet keeps the owning object's handle, never a pointer: a body met in a contact after its
// object went resolves to nothing instead of to freed memory.
void setOwner(btCollisionObject& body, Handle owner, bool trigger) {
    body.setUserIndex(static_cast<int>(owner.slot));
    body.setUserIndex2(static_cast<int>(owner.generation));
    // The third index holds the handle's table above the trigger bit.
    body.setUserIndex3(static_cast<int>(owner.table << 1) | (trigger ? kTriggerFlag : 0));
}

Handle ownerOf(const btCollisionObject& body) {
    return {static_cast<std::uint32_t>(body.getUserIndex()),
            static_cast<std::uint32_t>(body.getUserIndex2()),
            static_cast<std::uint32_t>(body.getUserIndex3()) >> 1};
}

bool isTrigger(const btCollisionObject& body) {
    return (body.getUserIndex3() & kTriggerFlag) != 0;
}

struct TriggerPair {
    Handle trigger, other;
    auto key() const {
        return std::tie(trigger.slot, trigger.generation, other.slot, other.generation);
    }
    friend bool operator<(const TriggerPair& a, const TriggerPair& b) { return a.key() < b.key(); }
    friend bool operator==(const TriggerPair& a, const TriggerPair& b) = default;
};

// Collects every trigger a fast body's sweep crossed, not only the nearest: a ball that
// passes through the hoop's trigger within one step still enters it.
struct TriggerSweep final : btCollisionWorld::ConvexResultCallback {
    explicit TriggerSweep(const btCollisionObject* self) : self(self) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return other != self && isTrigger(*other);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool) override {
        hits.push_back(result.m_hitCollisionObject);
        return m_closestHitFraction;
    }
    const btCollisionObject* self;
    std::vector<const btCollisionObject*> hits;
};

}  // namespace

struct PhysicsWorld::Impl {
    // One Bullet body per enabled Collider of an active object.
    struct Entry {
        Handle object, collider;
        Handle rigidbody;  // set when this collider is the body its object's Rigidbody moves
        ShapeStore shapes;
        std::unique_ptr<btRigidBody> body;
        // The transform as last seen or written: any other value was written by the game.
        glm::vec3 lastPosition{0.0f};
        glm::quat lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
        btVector3 stepStart{0, 0, 0};
    };

    explicit Impl(Engine& e) : engine(e) {}
    ~Impl() {
        for (const auto& e : entries) world().removeRigidBody(e->body.get());
    }

    GameObject* object(Handle h) const { return static_cast<GameObject*>(engine.handles().get(h)); }
    template <class T>
    T* component(Handle h) const {
        return static_cast<T*>(static_cast<Component*>(engine.handles().get(h)));
    }
    GameObject* liveObject(Handle h) const {
        GameObject* o = object(h);
        return o && o->activeInHierarchy() && !o->destroyPending() ? o : nullptr;
    }

    void removeEntries(Handle objectHandle) {
        std::erase_if(entries, [&](const std::unique_ptr<Entry>& e) {
            if (e->object != objectHandle) return false;
            world().removeRigidBody(e->body.get());
            return true;
        });
    }

    void rebuild(Handle objectHandle) {
        removeEntries(objectHandle);
        GameObject* o = object(objectHandle);
        if (!o || !o->activeInHierarchy()) return;
        Rigidbody* mover = nullptr;
        for (const auto& c : o->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->enabled()) {
                mover = rb;
                break;
            }
        for (const auto& c : o->components()) {
            auto* collider = dynamic_cast<Collider*>(c.get());
            if (!collider || !collider->enabled()) continue;
            Rigidbody* rb = collider->isTrigger() ? nullptr : std::exchange(mover, nullptr);
            addEntry(*o, *collider, rb);
        }
    }

    void addEntry(GameObject& o, const Collider& collider, const Rigidbody* rb) {
        auto e = std::make_unique<Entry>();
        btCollisionShape* shape = buildShape(collider.shape(), e->shapes);
        if (!shape) return;
        if (rb && collider.shape().kind == Shape::Kind::Plane) {
            logError("Rigidbody on '{}': a plane cannot move; its collider stays where it is",
                     o.name());
            rb = nullptr;
        }
        e->object = o.handle();
        e->collider = collider.handle();
        e->rigidbody = rb ? rb->handle() : Handle{};
        e->lastPosition = o.transform().position();
        e->lastRotation = o.transform().rotation();
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape);
        info.m_startWorldTransform = toBt(e->lastPosition, e->lastRotation);
        info.m_friction = collider.friction();
        info.m_restitution = collider.restitution();
        e->body = std::make_unique<btRigidBody>(info);
        btRigidBody& body = *e->body;
        if (collider.isTrigger())
            body.setCollisionFlags(body.getCollisionFlags() |
                                   btCollisionObject::CF_NO_CONTACT_RESPONSE);
        setOwner(body, o.handle(), collider.isTrigger());
        if (rb) configure(body, *rb);
        world().addRigidBody(&body);
        entries.push_back(std::move(e));
    }

    // Puts every setting of the Rigidbody into its body. Static, kinematic and dynamic bodies
    // sit in different broadphase groups and lists of the world, so a switch between kinematic
    // and dynamic takes the body out and adds it again.
    void apply(Entry& e, const Rigidbody& rb) {
        btRigidBody& body = *e.body;
        const bool regroup = body.isKinematicObject() != rb.kinematic_;
        if (regroup) world().removeRigidBody(&body);
        configure(body, rb);
        if (regroup) world().addRigidBody(&body);
    }

    void configure(btRigidBody& body, const Rigidbody& rb) {
        int flags = body.getCollisionFlags() &
                    ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
        if (rb.kinematic_) {
            body.setMassProps(0, btVector3(0, 0, 0));
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        } else {
            btVector3 inertia(0, 0, 0);
            body.getCollisionShape()->calculateLocalInertia(rb.mass_, inertia);
            body.setMassProps(rb.mass_, inertia);
        }
        // setMassProps(0) marks the body static; a kinematic body must not be, or the world
        // would leave it out of its moving bodies.
        body.setCollisionFlags(flags);
        body.updateInertiaTensor();
        body.setDamping(rb.linearDamping_, rb.angularDamping_);
        body.setCcdMotionThreshold(rb.ccdThreshold_);
        body.setCcdSweptSphereRadius(rb.ccdRadius_);
        const bool gravity = rb.useGravity_ && !rb.kinematic_;
        body.setFlags(gravity ? body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                              : body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(gravity ? world().getGravity() : btVector3(0, 0, 0));
        body.setLinearVelocity(toBt(rb.velocity_));
        body.setAngularVelocity(toBt(rb.angularVelocity_));
        // A kinematic body goes where its transform is put and carries no velocity of its own.
        if (rb.kinematic_) body.setInterpolationWorldTransform(body.getWorldTransform());
        body.forceActivationState(DISABLE_DEACTIVATION);
    }

    void applyChanges() {
        auto objects = std::move(changedObjects);
        changedObjects.clear();
        for (Handle h : objects) rebuild(h);
        auto bodies = std::move(changedBodies);
        changedBodies.clear();
        for (Handle h : bodies) {
            const Rigidbody* rb = component<Rigidbody>(h);
            if (!rb) continue;
            for (const auto& e : entries)
                if (e->rigidbody == h) apply(*e, *rb);
        }
    }

    void turnAngularBodies(float dt) {
        std::erase_if(angularBodies,
                      [&](Handle h) { return component<AngularBody2D>(h) == nullptr; });
        for (Handle h : angularBodies) {
            AngularBody2D* b = component<AngularBody2D>(h);
            if (b->isActiveAndEnabled()) b->integrate(dt);
        }
    }

    // A transform the game wrote since the last step teleports the body there.
    void readTransforms() {
        for (const auto& e : entries) {
            btRigidBody& body = *e->body;
            if (const GameObject* o = object(e->object)) {
                const glm::vec3 p = o->transform().position();
                const glm::quat q = o->transform().rotation();
                if (p != e->lastPosition || q != e->lastRotation) {
                    const btTransform t = toBt(p, q);
                    body.setWorldTransform(t);
                    body.setInterpolationWorldTransform(t);
                    if (body.isStaticObject()) world().updateSingleAabb(&body);
                    e->lastPosition = p;
                    e->lastRotation = q;
                }
            }
            e->stepStart = body.getWorldTransform().getOrigin();
        }
    }

    void writeTransforms() {
        for (const auto& e : entries) {
            if (!e->rigidbody) continue;
            Rigidbody* rb = component<Rigidbody>(e->rigidbody);
            GameObject* o = object(e->object);
            if (!rb || !o) continue;
            const btRigidBody& body = *e->body;
            rb->velocity_ = toGlm(body.getLinearVelocity());
            rb->angularVelocity_ = toGlm(body.getAngularVelocity());
            if (body.isKinematicObject()) continue;
            const btTransform& t = body.getWorldTransform();
            Transform& tr = o->transform();
            tr.setPosition(toGlm(t.getOrigin()));
            tr.setRotation(toGlm(t.getRotation()));
            // Read back, not the values written: through a parent they come back rounded.
            e->lastPosition = tr.position();
            e->lastRotation = tr.rotation();
        }
    }

    bool touches(const btCollisionObject& trigger, const btCollisionObject& other) const {
        const TriggerPair pair{ownerOf(trigger), ownerOf(other)};
        return std::find(touching.begin(), touching.end(), pair) != touching.end();
    }

    void touch(const btCollisionObject& trigger, const btCollisionObject& other) {
        const Handle t = ownerOf(trigger), o = ownerOf(other);
        if (t != o) touching.push_back({t, o});
    }

    // The triggers a sphere of `radius` crosses from `from` to `to`. Only triggers are asked:
    // the few there are, each culled by its bounds widened by the sphere's as Bullet's own
    // sweep culls, then the same exact sweep against each (the world's sweep would walk its
    // whole tree and pass over everything else).
    const std::vector<const btCollisionObject*>& sweepTriggers(const btRigidBody& body,
                                                               const btVector3& from,
                                                               const btVector3& to,
                                                               btScalar radius) {
        btSphereShape sphere(radius);
        const btTransform start(btQuaternion::getIdentity(), from),
            end(btQuaternion::getIdentity(), to);
        btVector3 castMin, castMax;
        sphere.getAabb(btTransform::getIdentity(), castMin, castMax);
        sweep.self = &body;
        sweep.hits.clear();
        for (btRigidBody* t : triggers) {
            btRigidBody& trigger = *t;
            if (!sweep.needsCollision(trigger.getBroadphaseHandle())) continue;
            // One the body overlaps after the step is met already: a ball rolling on the
            // floor's trigger would sweep it every step for nothing.
            if (touches(trigger, body)) continue;
            btVector3 low, high, normal;
            trigger.getCollisionShape()->getAabb(trigger.getWorldTransform(), low, high);
            AabbExpand(low, high, castMin, castMax);
            btScalar enter = 1;
            if (!btRayAabb(from, to, low, high, enter, normal)) continue;
            btCollisionWorld::objectQuerySingle(&sphere, start, end, &trigger,
                                                trigger.getCollisionShape(),
                                                trigger.getWorldTransform(), sweep, 0);
        }
        return sweep.hits;
    }

    // Which objects touch which triggers after this step, and which of them are new.
    void findTriggerContacts() {
        touching.clear();
        const int n = sim->dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            const btPersistentManifold* m = sim->dispatcher.getManifoldByIndexInternal(i);
            const btCollisionObject& a = *m->getBody0();
            const btCollisionObject& b = *m->getBody1();
            const bool aTrigger = isTrigger(a), bTrigger = isTrigger(b);
            if (!aTrigger && !bTrigger) continue;
            bool overlap = false;
            for (int j = 0; j < m->getNumContacts() && !overlap; ++j)
                overlap = m->getContactPoint(j).getDistance() <= 0;
            if (!overlap) continue;
            if (aTrigger) touch(a, b);
            if (bTrigger) touch(b, a);
        }
        triggers.clear();
        for (const auto& e : entries)
            if (isTrigger(*e->body)) triggers.push_back(e->body.get());
        for (const auto& e : entries) {
            const btRigidBody& body = *e->body;
            const btScalar radius = body.getCcdSweptSphereRadius();
            if (!e->rigidbody || body.isKinematicObject() || radius <= 0) continue;
            const btVector3 to = body.getWorldTransform().getOrigin();
            if ((to - e->stepStart).length2() <= body.getCcdSquareMotionThreshold()) continue;
            for (const btCollisionObject* hit : sweepTriggers(body, e->stepStart, to, radius))
                touch(*hit, body);
        }
        std::sort(touching.begin(), touching.end());
        touching.erase(std::unique(touching.begin(), touching.end()), touching.end());
        entered.clear();
        std::set_difference(touching.begin(), touching.end(), inside.begin(), inside.end(),
                            std::back_inserter(entered));
        inside.swap(touching);
    }

    // Each side is looked up afresh before every call: a receiver may destroy, hide or
    // replace either object (even load a scene) and the rest must then see it gone.
    void deliver(Handle self, Handle other) {
        for (std::size_t i = 0;; ++i) {
            GameObject* s = liveObject(self);
            GameObject* o = liveObject(other);
            if (!s || !o || i >= s->components().size()) return;
            Component& c = *s->components()[i];
            if (c.isActiveAndEnabled()) c.onTriggerEnter(*o);
        }
    }

    // Bullet's pools hold 4,096 contact manifolds and as many pair algorithms, 4 MB touched up
    // front; a court with a few dozen balls needs a few hundred, and past a pool Bullet
    // allocates one by one.
    static btDefaultCollisionConstructionInfo poolSizes() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 256;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
        return info;
    }

    // Bullet's world. Its broadphase tree and pair lists keep the shape of everything that
    // ever moved in them, and that shape orders the solver's work: each scene gets a world
    // of its own, so a scene plays the same whatever scenes came before it (a replay's game
    // begins in a fresh process).
    struct Bullet {
        btDefaultCollisionConfiguration config{poolSizes()};
        Dispatcher dispatcher{&config};
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
        explicit Bullet(const btVector3& gravity) {
            world.setGravity(gravity);
            // Static colliders get their bounds refreshed when they are moved, not every step.
            world.setForceUpdateAllAabbs(false);
        }
    };
    // A world that has stepped and holds no body any more starts afresh.
    void freshWorldWhenEmpty() {
        if (!entries.empty() || !stepped) return;
        sim = std::make_unique<Bullet>(sim->world.getGravity());
        stepped = false;
    }

    Engine& engine;
    std::unique_ptr<Bullet> sim = std::make_unique<Bullet>(btVector3(0, -9.81f, 0));
    DynamicsWorld& world() { return sim->world; }
    bool stepped = false;
    // In creation order, which fixes Bullet's order of work and so its results.
    std::vector<std::unique_ptr<Entry>> entries;
    std::vector<Handle> changedObjects;
    std::vector<Handle> changedBodies;
    std::vector<Handle> angularBodies;
    std::vector<TriggerPair> inside, touching, entered;
    TriggerSweep sweep{nullptr};
    std::vector<btRigidBody*> triggers;  // this step's, in creation order
};

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
    // Two worlds would both step and fight over every object's transform.
    if (engine.service<PhysicsWorld>())
        throw std::logic_error("a physics world is already installed");
    engine.addSystem(this);
    engine.setService<PhysicsWorld>(this);
    // Components that woke before the world existed.
    for (const auto& o : engine.objects())
        for (const auto& c : o->components()) {
            if (dynamic_cast<const Collider*>(c.get())) objectChanged(*o);
            if (auto* b = dynamic_cast<const AngularBody2D*>(c.get()); b && b->isActiveAndEnabled())
                angularBodyEnabled(*b, true);
        }
}

PhysicsWorld::~PhysicsWorld() {
    Engine& engine = impl_->engine;
    if (Engine::tryInstance() != &engine) return;
    engine.removeSystem(this);
    if (engine.service<PhysicsWorld>() == this) engine.setService<PhysicsWorld>(nullptr);
}

PhysicsWorld* PhysicsWorld::current() {
    const Engine* engine = Engine::tryInstance();
    return engine ? engine->service<PhysicsWorld>() : nullptr;
}

glm::vec3 PhysicsWorld::gravity() const {
    return toGlm(impl_->world().getGravity());
}

void PhysicsWorld::setGravity(const glm::vec3& g) {
    // Bullet hands the new gravity to every awake body, and ours never sleep.
    impl_->world().setGravity(toBt(g));
}

void PhysicsWorld::fixedStep(double dt) {
    Impl& m = *impl_;
    m.applyChanges();
    m.turnAngularBodies(static_cast<float>(dt));
    m.readTransforms();
    // No substeps: one step of exactly dt, without Bullet's interpolation.
    m.world().stepSimulation(static_cast<btScalar>(dt), 0, static_cast<btScalar>(dt));
    m.stepped = true;
    m.writeTransforms();
    m.findTriggerContacts();
}

void PhysicsWorld::afterFixedStep() {
    Impl& m = *impl_;
    const std::vector<TriggerPair> entered = std::move(m.entered);
    m.entered.clear();
    for (const TriggerPair& p : entered) {
        m.deliver(p.trigger, p.other);
        m.deliver(p.other, p.trigger);
    }
}

void PhysicsWorld::objectDestroyed(GameObject& object) {
    const Handle h = object.handle();
    impl_->removeEntries(h);
    std::erase(impl_->changedObjects, h);
    impl_->freshWorldWhenEmpty();
}

void PhysicsWorld::objectChanged(const GameObject& object) {
    if (std::find(impl_->changedObjects.begin(), impl_->changedObjects.end(), object.handle()) ==
        impl_->changedObjects.end())
        impl_->changedObjects.push_back(object.handle());
}

void PhysicsWorld::rigidbodyChanged(const Rigidbody& body) {
    if (std::find(impl_->changedBodies.begin(), impl_->changedBodies.end(), body.handle()) ==
        impl_->changedBodies.end())
        impl_->changedBodies.push_back(body.handle());
}

void PhysicsWorld::angularBodyEnabled(const AngularBody2D& body, bool enabled) {
    auto& list = impl_->angularBodies;
    const auto at = std::find(list.begin(), list.end(), body.handle());
    if (enabled && at == list.end()) list.push_back(body.handle());
    if (!enabled && at != list.end()) list.erase(at);
}

namespace physics {

std::unique_ptr<PhysicsWorld> install(Engine& engine) {
    return std::make_unique<PhysicsWorld>(engine);
}

}  // namespace physics

}  // namespace eng
