#include "gameplay/BallMovement.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "gameplay/GameModel.h"

namespace {

eng::GameObject* mainCamera() {
    return eng::Engine::instance().findWithTag(eng::kMainCameraTag);
}

}  // namespace

float BallMovement::screenW() const {
    return static_cast<float>(eng::Engine::instance().screenWidth());
}
float BallMovement::screenH() const {
    return static_cast<float>(eng::Engine::instance().screenHeight());
}

eng::Rigidbody* BallMovement::body() const {
    return gameObject().getComponent<eng::Rigidbody>();
}

void BallMovement::awake() {
    eng::Engine& engine = eng::Engine::instance();
    const int far = GameModel::_CameraFarCount;
    const glm::vec3 placed = transform().position();
    // The place set in the scene is the spot for distance step 0; steps 1 and 2 lie 3 and 4 units
    // further along z.
    _VectorBallPosition[0] = placed;
    _VectorBallPosition[1] = placed + glm::vec3(0, 0, 3);
    _VectorBallPosition[2] = placed + glm::vec3(0, 0, 4);
    transform().setPosition(_VectorBallPosition[far]);
    _VectorRotation = transform().eulerAngles();
    if (eng::PhysicsWorld* world = eng::PhysicsWorld::current()) world->setGravity({0, -12, 0});
    _CurrentTime = _ThrownTime = static_cast<float>(engine.time());
    _CameraStartPosition[0] = {0, 0, 0};
    _CameraStartPosition[1] = {0, 0, 3};
    _CameraStartPosition[2] = {0, 0, 4};
    // The texture is static, so a later ball reuses the loaded one. A new _BallSelected shows only
    // after _BallTexture has been cleared.
    if (!_BallTexture) {
        if (auto* textures = engine.service<eng::TextureCache>())
            _BallTexture = textures->load("Ball/" + std::to_string(GameModel::_BallSelected));
    }
    if (auto* renderer = gameObject().getComponent<eng::MeshRenderer>();
        renderer && renderer->material) {
        // Each ball gets its own material, so one ball's texture never changes another's.
        renderer->material = std::make_shared<eng::Material>(*renderer->material);
        renderer->material->texture = _BallTexture;
    }
    // Stands in as the swipe's start until a Began phase is seen: (500, 400) on a 960 x 1600
    // screen.
    startTouchPosition = {250.0f * screenW() / 480.0f, 200.0f * screenH() / 800.0f};
}

void BallMovement::fixedUpdate() {
    eng::Engine& engine = eng::Engine::instance();
    const int far = GameModel::_CameraFarCount;
    const float now = static_cast<float>(engine.time());
    if (GameModel::_GameState == GameModel::GameStatePlaying) {
        ++updatecounter;
        // With one ball, swipes are read from the third playing step on, as the counter restarts
        // at 0 whenever the game is not being played.
        if (!_isBallThrown && updatecounter > 2) {
            restPose();
            if (!GameModel::_isCameraZoom) {
                readSwipe(engine.input());
            } else if (eng::GameObject* cam = mainCamera()) {
                // In zoom mode a swipe counts only once the camera is back at its start position,
                // to within 0.00001 units, so no ball is thrown while the camera follows another.
                const glm::vec3 d = cam->transform().position() - _CameraStartPosition[far];
                if (glm::dot(d, d) < 1e-10f) readSwipe(engine.input());
            }
        }
        _CurrentTime = now;
        if (_isBallThrown) {
            if (GameModel::_isCameraZoom) {
                if (eng::GameObject* cam = mainCamera()) {
                    // After the follow time this puts the camera back on each step, which is what
                    // lets the next ball accept a swipe in zoom mode.
                    cam->transform().setPosition(now - _ThrownTime < kFollowSeconds
                                                     ? transform().position() +
                                                           glm::vec3(0, 1, -5.28f)
                                                     : _CameraStartPosition[far]);
                }
            }
            if (now - _ThrownTime > kLifetime) {
                // Cleared first, so that a new-game request handled below in the same step does
                // not destroy the ball a second time.
                _isBallThrown = false;
                destroyBall();
            }
        }
    } else {
        updatecounter = 0;
    }
    // Outside the state check, so a request is served even when no game is being played.
    if (_isNewGameClick) {
        _isNewGameClick = false;
        if (_isBallThrown) {
            _isBallThrown = false;
            destroyBall();
        } else {
            restPose();
        }
    }
}

void BallMovement::readSwipe(const eng::Input& input) {
    if (input.touchCount() > 0) {
        const eng::Touch& t = input.touch(0);
        switch (t.phase) {
            case eng::TouchPhase::Began:
                startTouchPosition = t.position;
                isTouchBall = true;
                break;
            case eng::TouchPhase::Moved:
                endPosition = t.position;
                break;
            case eng::TouchPhase::Ended:
                endPosition = t.position;
                isTouchreleased = true;
                computeSpeedX();
                releaseTest(10.0f * screenH() / 800.0f);
                break;
            case eng::TouchPhase::Stationary:
            case eng::TouchPhase::Cancelled:
                break;
        }
        return;
    }
    // With neither flag set, no touch has begun or ended since the last judgement, so there is no
    // swipe to judge.
    if (!isTouchreleased && !isTouchBall) return;
    // The finger lifted between two steps: judge the swipe at the last position seen.
    isTouchreleased = false;
    isTouchBall = false;
    computeSpeedX();
    // A lift that was not seen needs a longer vertical move than one that was: 30 pixels instead
    // of 20 on a screen 1600 high.
    releaseTest(15.0f * screenH() / 800.0f);
}

// One unit of speed per 50/480 of the screen width, so the same gesture throws alike on any width.
// At 480 pixels, a swipe 100 to the left gives -2.
void BallMovement::computeSpeedX() {
    const float dx = endPosition.x - startTouchPosition.x;
    _Speed_X = std::abs(dx) / (50.0f * screenW() / 480.0f);
    if (endPosition.x < startTouchPosition.x) _Speed_X = -_Speed_X;
}

void BallMovement::releaseTest(float thresholdY) {
    const float dy = endPosition.y - startTouchPosition.y;
    const float dx = endPosition.x - startTouchPosition.x;
    const bool longEnough = std::abs(dy) > thresholdY || std::abs(dx) > 10.0f * screenW() / 480.0f;
    // Sideways distance can make a swipe long enough, but it must still end above its start: at
    // 480 x 800, 40 across and 3 up throws, 40 across and 3 down does not.
    if (longEnough && endPosition.y > startTouchPosition.y) throwBall();
}

void BallMovement::throwBall() {
    const float f = static_cast<float>(GameModel::_CameraFarCount);
    _isBallThrown = true;
    _ThrownTime = static_cast<float>(eng::Engine::instance().time());
    GameModel::_isBallThrown = true;
    if (eng::Rigidbody* rb = body()) {
        rb->setAngularVelocity({0, 0, 0});
        rb->setKinematic(true);
        rb->setKinematic(false);
        // Set last, once the spin is cleared and the body is dynamic again. Nearer spots launch
        // more softly: step 2 gives 8 - 1.5 = 6.5 upward and 14 - 0.5 = 13.5 forward.
        rb->setVelocity({_Speed_X, _Speed_Y - 0.75f * f, _Speed_Z - 0.25f * f});
    }
}

// Runs on every step while the ball waits, which takes away the speed gravity would otherwise
// build up.
void BallMovement::restPose() {
    if (eng::Rigidbody* rb = body()) {
        rb->setVelocity({0, 0, 0});
        rb->setAngularVelocity({0, 0, 0});
    }
    transform().setPosition(_VectorBallPosition[GameModel::_CameraFarCount]);
    transform().setEulerAngles(_VectorRotation);
}

// Returns even a flying ball to waiting without destroying it; the next throw sets a new
// _ThrownTime.
void BallMovement::ResetBallPosition() {
    _isBallThrown = false;
    restPose();
}

void BallMovement::destroyBall() {
    eng::Engine::instance().destroy(gameObject());
}
