/*
 * Setters store values and queue this component; before its next step the world pushes all of them
 * into the Bullet body, and afterwards it writes the velocities back here.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {

namespace {

float validMass(float mass, float fallback) {
    // NaN fails this comparison too, so it is refused like zero or a negative mass.
    if (mass > 0.0f) return mass;
    logError("Rigidbody: mass must be positive (got {}); keeping {}", mass, fallback);
    return fallback;
}

}  // namespace

Rigidbody::Rigidbody(float mass) : mass_(validMass(mass, 1.0f)) {}

void Rigidbody::setMass(float mass) {
    mass_ = validMass(mass, mass_);
    changed();
}

void Rigidbody::setVelocity(const glm::vec3& v) {
    velocity_ = v;
    changed();
}

void Rigidbody::setAngularVelocity(const glm::vec3& w) {
    angularVelocity_ = w;
    changed();
}

void Rigidbody::setKinematic(bool kinematic) {
    if (kinematic_ == kinematic) return;
    kinematic_ = kinematic;
    // Cleared in both directions, so a velocity for the new mode must be set after the switch.
    velocity_ = angularVelocity_ = glm::vec3(0.0f);
    changed();
}

void Rigidbody::setUseGravity(bool use) {
    useGravity_ = use;
    changed();
}

void Rigidbody::setLinearDamping(float damping) {
    linearDamping_ = std::clamp(damping, 0.0f, 1.0f);
    changed();
}

void Rigidbody::setAngularDamping(float damping) {
    angularDamping_ = std::clamp(damping, 0.0f, 1.0f);
    changed();
}

void Rigidbody::setContinuous(float motionThreshold, float sweptSphereRadius) {
    ccdThreshold_ = std::max(0.0f, motionThreshold);
    // A radius of 0 also turns off the world's sweep for triggers crossed within one step.
    ccdRadius_ = std::max(0.0f, sweptSphereRadius);
    changed();
}

void Rigidbody::changed() {
    if (PhysicsWorld* world = PhysicsWorld::current()) world->rigidbodyChanged(*this);
}

}  // namespace eng
