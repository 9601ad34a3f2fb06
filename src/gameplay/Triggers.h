// The court's triggers and swinging parts: the scoring trigger inside the hoop, the floor
// trigger that counts missed balls, and the pendulum. A ball carries its story in its name:
// "Ball_Touched" once it scored, "Used" once it was counted as lost.
#pragma once

#include "engine/core/Component.h"

class BallInPost : public eng::Component {
  public:
    void awake() override;
    void onTriggerEnter(eng::GameObject& other) override;
};

class FloorCollider : public eng::Component {
  public:
    void onTriggerEnter(eng::GameObject& other) override;
};

// The pennant's swing: only seen.
class pendulam : public eng::Component {
  public:
    pendulam() { setOnlyLooks(true); }
    float velocityThreshHolde = 40.0f;  // degrees per second
    float oneSideRangeInAngle = 30.0f;  // swing limit in degrees
    bool mRotationWay = false;

    void awake() override;
    void update() override;
};

// Hides the help overlay that the first basket or floor contact of a game dismisses.
void hideHelpOverlay();
