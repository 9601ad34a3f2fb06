// The physics world: an engine System that steps Bullet once per fixed step (one 0.02 s
// substep, no interpolation, so runs are deterministic), keeps the bodies of Rigidbody and
// Collider components in step with their objects, and after the step delivers the trigger
// entries it saw to both objects' onTriggerEnter. Installed with physics::install(engine) and
// reached as the engine service PhysicsWorld.
#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Engine.h"

namespace eng {

class AngularBody2D;
class Collider;
class Rigidbody;

class PhysicsWorld final : public System {
  public:
    // Registers itself with the engine as a system and as the PhysicsWorld service. Destroy it
    // before the engine.
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world of the running engine, or null when none is installed.
    static PhysicsWorld* current();

    glm::vec3 gravity() const;
    void setGravity(const glm::vec3& g);

    void fixedStep(double dt) override;
    void afterFixedStep() override;
    void objectDestroyed(GameObject& object) override;

  private:
    friend class AngularBody2D;
    friend class BodyPart;
    friend class Collider;
    friend class Rigidbody;
    // The object's set of colliders or its Rigidbody came or went: rebuild its bodies
    // before the next step.
    void objectChanged(const GameObject& object);
    // Settings of the Rigidbody changed: push them into its body before the next step.
    void rigidbodyChanged(const Rigidbody& body);
    void angularBodyEnabled(const AngularBody2D& body, bool enabled);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

namespace physics {

// Creates the world for this engine; keep it alive for as long as the engine runs.
std::unique_ptr<PhysicsWorld> install(Engine& engine);

}  // namespace physics

}  // namespace eng
