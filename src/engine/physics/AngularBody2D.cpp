#include "engine/physics/AngularBody2D.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {

void AngularBody2D::setInertia(float inertia) {
    ENG_ERROR_RETURN_VOID_IF(!(inertia > 0.0f),
                             "AngularBody2D: inertia must be positive (got {}); keeping {}",
                             inertia, inertia_);
    inertia_ = inertia;
}

void AngularBody2D::setAngularDrag(float drag) {
    ENG_ERROR_RETURN_VOID_IF(
        !(drag >= 0.0f), "AngularBody2D: angular drag must not be negative (got {}); keeping {}",
        drag, angularDrag_);
    angularDrag_ = drag;
}

void AngularBody2D::integrate(float dt) {
    angularVelocity_ = (angularVelocity_ + torque_ / inertia_ * dt) / (1.0f + dt * angularDrag_);
    torque_ = 0.0f;
    // No turn, no write: a rewritten rotation would count as a teleport of its colliders.
    if (angularVelocity_ == 0.0f) return;
    // Turning about the local z axis changes only the z Euler angle (z is applied first), so
    // a swing on a tilted pivot keeps its tilt exactly.
    Transform& t = transform();
    t.setLocalRotation(t.localRotation() * glm::angleAxis(glm::radians(angularVelocity_ * dt),
                                                          glm::vec3(0.0f, 0.0f, 1.0f)));
}

void AngularBody2D::onEnable() {
    if (PhysicsWorld* world = PhysicsWorld::current()) world->angularBodyEnabled(*this, true);
}

void AngularBody2D::onDisable() {
    if (PhysicsWorld* world = PhysicsWorld::current()) world->angularBodyEnabled(*this, false);
}

void AngularBody2D::onDestroy() {
    onDisable();
}

}  // namespace eng
