/*
 * Queues the owning object for a rebuild, or does nothing without a current world.
 */
#include "engine/physics/BodyPart.h"

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {

void BodyPart::objectChanged() {
    if (PhysicsWorld* world = PhysicsWorld::current()) world->objectChanged(gameObject());
}

}  // namespace eng
