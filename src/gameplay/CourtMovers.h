// Court objects that move: the hoop's cycle (turning the main camera a little as it goes),
// the same cycle for another object, the stand at the shooting spot, a steady spinner.
#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Component.h"

class NetMovement : public eng::Component {
  public:
    enum NetDirection { HoriZontal = 1, Left = 2, Right = 3, Vertical = 4, Up = 5, Bottom = 6 };

    glm::vec3 _NetPosition{0.0f};
    float _HorizontalDistance = 1.0f;
    float _VerticalDistance = 0.5f;
    float _SpeedX = 0.01f;
    NetDirection _direction = Right;
    glm::vec3 _CameraRotation{0.0f};

    void awake() override;
    void fixedUpdate() override;
};

class ColliderScript : public eng::Component {
  public:
    enum Direction { HoriZontal = 1, Left = 2, Right = 3, Vertical = 4, Up = 5, Bottom = 6 };

    glm::vec3 _ColliderPosition{0.0f};
    float _HorizontalDistance = 1.0f;
    float _VerticalDistance = 0.5f;
    float _SpeedX = 0.01f;
    Direction _direction = Right;

    void awake() override;
    void fixedUpdate() override;
};

class Stand : public eng::Component {
  public:
    glm::vec3 _StandPosition[3]{};
    void awake() override;
    void fixedUpdate() override;
};

// A spinner of the scenery: only seen.
class rotation : public eng::Component {
  public:
    rotation() { setOnlyLooks(true); }
    float z = 6.5f;
    void update() override;
};
