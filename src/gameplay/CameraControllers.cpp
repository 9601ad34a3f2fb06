/*
 * Moves a camera a small fixed amount per physics step through six legs that repeat: Up, Bottom,
 * Vertical, Right, Left, HoriZontal. _direction holds the current leg, and each leg names its
 * successor when its end test passes. The rest pose is taken in awake, so the camera must already
 * be in place by then; setCamera returns to it and restarts the loop.
 */
#include "gameplay/CameraControllers.h"

#include "engine/core/GameObject.h"
#include "gameplay/GameModel.h"

// _Rotation keeps the plain sum, such as 360.05, which the end tests of the last two legs need.
void CameraSweep::pan(float degrees) {
    const glm::vec3 e = transform().eulerAngles();
    _Rotation = {e.x, e.y + degrees, e.z};
    transform().setEulerAngles(_Rotation);
}

void CameraSweep::sweepStep(const glm::vec3& rest) {
    const float z0 = rest.z;
    glm::vec3 p = transform().position();
    switch (_direction) {
        case Up:
            p.z += _SpeedX;
            transform().setPosition(p);
            if (p.z >= z0 + _VerticalDistance) _direction = Bottom;
            break;
        case Bottom:
            p.z -= _SpeedX;
            transform().setPosition(p);
            if (p.z <= z0) _direction = Vertical;
            break;
        case Vertical:
            p.z += _SpeedX;
            transform().setPosition(p);
            if (p.z >= z0) {
                // Snaps to the exact rest place, so rounding errors do not add up from cycle to
                // cycle.
                transform().setPosition(rest);
                _direction = Right;
            }
            break;
        case Right:
            pan(_SpeedRotation);
            // For a pure yaw this component is the sine of half the angle, so 0.2 is reached at
            // about 23 degrees.
            if (transform().rotation().y >= _HorizontalDistance) _direction = Left;
            break;
        case Left:
            // The yaw falls through 0 and reads back from just below 360, so the leg ends about 30
            // degrees on the other side.
            pan(-_SpeedRotation);
            // The yaw as computed, before it is brought back into [0, 360).
            if (_Rotation.y > 300.0f && _Rotation.y <= 330.0f) _direction = HoriZontal;
            break;
        case HoriZontal:
            pan(_SpeedRotation);
            if (_Rotation.y >= 0.0f && !(_Rotation.y > 330.0f && _Rotation.y < 360.0f)) {
                _direction = Up;
                transform().setEulerAngles(_CameraRotation);
            }
            break;
    }
}

void GameCameraController::awake() {
    const glm::vec3 p = transform().position();
    _CameraPosition[0] = p;
    _CameraPosition[1] = p + glm::vec3(0, 0, 3);
    _CameraPosition[2] = p + glm::vec3(0, 0, 4);
    transform().setPosition(_CameraPosition[GameModel::_CameraFarCount]);
    _CameraRotation = transform().eulerAngles();
    _direction = Up;
}

void GameCameraController::fixedUpdate() {
    // Circles the step-0 place whatever the distance step, so SetPosition has to bring the camera
    // back for play at another step.
    if (GameModel::_GameState != GameModel::GameStatePlaying) sweepStep(_CameraPosition[0]);
}

void GameCameraController::SetPosition() {
    _direction = Up;
    transform().setPosition(_CameraPosition[GameModel::_CameraFarCount]);
}

void GameCameraController::setCamera() {
    _direction = Up;
    transform().setEulerAngles(_CameraRotation);
    transform().setPosition(_CameraPosition[0]);
}

void CameraController::awake() {
    _CameraPosition = transform().position();
    _CameraRotation = transform().eulerAngles();
    _direction = Up;
}

void CameraController::setCamera() {
    _direction = Up;
    transform().setEulerAngles(_CameraRotation);
    transform().setPosition(_CameraPosition);
}
