// A body that only turns, about its object's local z axis (the screen axis of a 2D swing):
// an angular velocity in degrees per second, changed by torques and drag, integrated in each
// physics step. It is driven, not pushed: contacts do not turn it, but colliders on its object
// follow the rotation it writes.
#pragma once

#include "engine/core/Component.h"

namespace eng {

class AngularBody2D final : public Component {
  public:
    float angularVelocity() const { return angularVelocity_; }
    void setAngularVelocity(float degreesPerSecond) { angularVelocity_ = degreesPerSecond; }

    // A torque of T gives an angular acceleration of T / inertia degrees per second squared
    // during the next step; torques added before a step sum up and are then used up.
    void addTorque(float torque) { torque_ += torque; }
    float inertia() const { return inertia_; }
    void setInertia(float inertia);

    // Each step the angular velocity is divided by (1 + dt * drag).
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float drag);

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    friend class PhysicsWorld;
    void integrate(float dt);

    float angularVelocity_ = 0.0f;
    float torque_ = 0.0f;
    float inertia_ = 1.0f;
    float angularDrag_ = 0.0f;
};

}  // namespace eng
