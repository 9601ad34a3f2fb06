/*
 * Setters store the value and queue a rebuild of the object's bodies, so the change reaches Bullet
 * at the next fixed step.
 */
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {

void Collider::setShape(Shape shape) {
    shape_ = std::move(shape);
    objectChanged();
}

void Collider::setTrigger(bool trigger) {
    // An unchanged flag costs no rebuild.
    if (trigger_ == trigger) return;
    trigger_ = trigger;
    objectChanged();
}

void Collider::setFriction(float friction) {
    friction_ = friction;
    objectChanged();
}

void Collider::setRestitution(float restitution) {
    restitution_ = restitution;
    objectChanged();
}

}  // namespace eng
