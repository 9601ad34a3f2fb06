// A ball of the game scene: it waits at the shooting spot until the player swipes upward,
// then flies under physics; seven seconds after its throw it removes itself. In zoom mode
// the main camera follows the thrown ball for 1.7 s.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/LaunchValues.h"
#include "engine/render/Texture.h"

namespace eng {
class Rigidbody;
class Input;
}  // namespace eng

class BallMovement : public eng::Component {
  public:
    float _Speed_Z = 14.0f;  // forward launch speed at distance step 0
    float _Speed_Y = 8.0f;   // upward launch speed at distance step 0
    float _Speed_X = 0.0f;   // sideways launch speed, from the last swipe
    glm::vec3 _VectorBallPosition[3]{};
    glm::vec3 _VectorRotation{0.0f};
    glm::vec3 _CameraStartPosition[3]{};
    glm::vec2 startTouchPosition{0.0f};
    glm::vec2 endPosition{0.0f};
    float _CurrentTime = 0.0f;
    float _ThrownTime = 0.0f;
    bool _isBallThrown = false;
    bool isTouchBall = false;
    bool isTouchreleased = false;

#define BALL_MOVEMENT_STATICS(X)       \
    X(bool, _isNewGameClick, false)    \
    X(eng::TexturePtr, _BallTexture, ) \
    X(int, updatecounter, 0)
    BALL_MOVEMENT_STATICS(LAUNCH_STATIC)
    LAUNCH_VALUES(BALL_MOVEMENT_STATICS)

    void awake() override;
    void fixedUpdate() override;
    void ResetBallPosition();

    // Seconds a thrown ball lives, and how long the camera follows it in zoom mode.
    static constexpr float kLifetime = 7.0f;
    static constexpr float kFollowSeconds = 1.7f;

  private:
    void readSwipe(const eng::Input& input);
    void computeSpeedX();
    void releaseTest(float thresholdY);
    void throwBall();
    void restPose();
    void destroyBall();
    eng::Rigidbody* body() const;
    float screenW() const;
    float screenH() const;
};

inline const eng::LaunchValues kBallMovementLaunchValues{
    "BallMovement", &BallMovement::resetToLaunchValues, &BallMovement::listLaunchValues};
