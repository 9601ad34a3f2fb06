// A collider: the shape an object occupies in the physics world, with its surface material.
// On an object with a Rigidbody the first solid collider is the body that moves; otherwise it
// is a static collider that follows its object's transform. A trigger collider has no
// collision response and reports each entry by another object through onTriggerEnter.
#pragma once

#include "engine/physics/BodyPart.h"
#include "engine/physics/Shape.h"

namespace eng {

class Collider final : public BodyPart {
  public:
    explicit Collider(Shape shape) : shape_(std::move(shape)) {}

    const Shape& shape() const { return shape_; }
    void setShape(Shape shape);

    bool isTrigger() const { return trigger_; }
    void setTrigger(bool trigger);

    // A contact's friction and restitution are the products of its two colliders' values, so a
    // floor with restitution 1 lets a ball bounce with exactly the ball's own restitution.
    float friction() const { return friction_; }
    void setFriction(float friction);
    float restitution() const { return restitution_; }
    void setRestitution(float restitution);

  private:
    Shape shape_;
    bool trigger_ = false;
    float friction_ = 0.5f;
    float restitution_ = 0.0f;
};

}  // namespace eng
