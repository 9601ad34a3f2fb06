// A simulated body: it moves its object under gravity, velocity and contacts, using the
// first solid Collider of the same object as its shape. Writing the object's transform
// teleports the body; after each step the body writes the transform back. Bodies never
// sleep: the game has a few balls, and a resting one must answer a teleport or a launch.
#pragma once

#include <glm/glm.hpp>

#include "engine/physics/BodyPart.h"

namespace eng {

class Rigidbody final : public BodyPart {
  public:
    explicit Rigidbody(float mass = 1.0f);

    float mass() const { return mass_; }
    void setMass(float mass);

    // Units per second; angular velocity in radians per second about world axes.
    glm::vec3 velocity() const { return velocity_; }
    void setVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const { return angularVelocity_; }
    void setAngularVelocity(const glm::vec3& w);

    // A kinematic body ignores forces and contacts and goes only where its transform is put;
    // other bodies still collide with it. Switching either way stops the body: a thrown
    // ball switches to kinematic and straight back, then gets its launch velocity.
    bool isKinematic() const { return kinematic_; }
    void setKinematic(bool kinematic);

    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool use);

    // The fraction of velocity lost per second, in [0, 1].
    float linearDamping() const { return linearDamping_; }
    void setLinearDamping(float damping);
    float angularDamping() const { return angularDamping_; }
    void setAngularDamping(float damping);

    // Continuous collision detection for a fast body: a step that moves it further than
    // motionThreshold is swept with a sphere of sweptSphereRadius (a little smaller than the
    // body), so a ball never passes through a thin rim or board; the sweep also finds the
    // triggers it crossed. A threshold of 0 turns it off.
    void setContinuous(float motionThreshold, float sweptSphereRadius);
    float continuousThreshold() const { return ccdThreshold_; }
    float sweptSphereRadius() const { return ccdRadius_; }

  private:
    friend class PhysicsWorld;
    void changed();

    float mass_;
    glm::vec3 velocity_{0.0f};
    glm::vec3 angularVelocity_{0.0f};
    bool kinematic_ = false;
    bool useGravity_ = true;
    float linearDamping_ = 0.0f;
    float angularDamping_ = 0.0f;
    float ccdThreshold_ = 0.0f;
    float ccdRadius_ = 0.0f;
};

}  // namespace eng
