// A bare Bullet world set up as the engine's physics world runs one (its world and dispatcher):
// gravity 12, static bounds not refreshed every step, one 0.02 s step at a time. The floor the
// benchmarks compare with.
#pragma once

#include <deque>
#include <memory>

#include "engine/core/Time.h"
#include "engine/physics/BulletShape.h"

struct BareBulletWorld {
    btDefaultCollisionConfiguration config;
    eng::physics_detail::Dispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    eng::physics_detail::DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::deque<eng::physics_detail::ShapeStore> shapes;

    BareBulletWorld() {
        world.setGravity(btVector3(0, -12, 0));
        world.setForceUpdateAllAabbs(false);
    }

    // A body of the shape at `at`, not yet in the world; static when `mass` is 0.
    std::unique_ptr<btRigidBody> makeBody(const eng::Shape& s, const btTransform& at, float mass,
                                          float restitution = 0) {
        shapes.emplace_back();
        btCollisionShape* shape = eng::physics_detail::buildShape(s, shapes.back());
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = at;
        info.m_restitution = restitution;
        return std::make_unique<btRigidBody>(info);
    }

    void step() {
        world.stepSimulation(static_cast<btScalar>(eng::kFixedStep), 0,
                             static_cast<btScalar>(eng::kFixedStep));
    }
};
