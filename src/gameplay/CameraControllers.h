// The two camera components. Both run the same slow idle sweep (a dolly forward and back,
// then a pan right, left and back); GameCameraController also keeps the rest positions of
// the three shooting distances and sweeps only while no game is played.
#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Component.h"

// The sweep shared by both controllers: its fields and one leg per physics step.
class CameraSweep : public eng::Component {
  public:
    enum Direction { HoriZontal = 0, Left = 1, Right = 2, Vertical = 3, Up = 4, Bottom = 5 };

    glm::vec3 _CameraRotation{0.0f};
    // End of the right pan, compared with the y component of the rotation quaternion.
    float _HorizontalDistance = 0.2f;
    float _VerticalDistance = 2.0f;
    float _SpeedX = 0.02f;
    float _SpeedRotation = 0.1f;
    Direction _direction = Up;
    glm::vec3 _Rotation{0.0f};

  protected:
    // One leg of the sweep; `rest` is the step-0 rest position.
    void sweepStep(const glm::vec3& rest);
    void pan(float degrees);
};

class GameCameraController : public CameraSweep {
  public:
    glm::vec3 _CameraPosition[3]{};

    void awake() override;
    void fixedUpdate() override;
    // Back to the rest position of the current distance step; the rotation stays.
    void SetPosition();
    // Back to the step-0 rest position and the rest rotation.
    void setCamera();
};

class CameraController : public CameraSweep {
  public:
    glm::vec3 _CameraPosition{0.0f};

    void awake() override;
    void fixedUpdate() override { sweepStep(_CameraPosition); }
    void setCamera();
};
