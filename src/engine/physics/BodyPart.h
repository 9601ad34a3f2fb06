// What Collider and Rigidbody share: each makes up its object's bodies in the physics world,
// so its coming, going, showing and hiding makes the world rebuild that object's bodies.
#pragma once

#include "engine/core/Component.h"

namespace eng {

class BodyPart : public Component {
  public:
    void onEnable() override { objectChanged(); }
    void onDisable() override { objectChanged(); }
    void onDestroy() override { objectChanged(); }

  protected:
    BodyPart() = default;
    // Asks the world to rebuild this object's bodies before its next step.
    void objectChanged();
};

}  // namespace eng
