/*
 * Moves court objects by fixed amounts per physics step or frame. The hoop and the collider object
 * run the same six-leg cycle, each with its own centre, taken in awake, and its own current leg.
 * The hoop moves only during play and swings the main camera along with it; the collider object
 * moves in every game state. The stand takes its place from GameModel::_CameraFarCount, and the
 * spinner turns once per frame.
 */
#include "gameplay/CourtMovers.h"

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "gameplay/GameModel.h"

namespace {

// The cycle: right to +Hd, left to -Hd, right back to the centre; then up to +Vd, down to
// -Vd, up back to the centre. Each step moves by `speed`; answers the sideways move made
// (+1, -1 or 0) so the hoop can turn the camera with it.
template <class Dir>
int stepCycle(eng::Transform& t, const glm::vec3& centre, float hd, float vd, float speed,
              Dir& direction) {
    // Builds on the current position, so one call is one step. With the default fields, the
    // sideways half takes about 100 + 200 + 100 steps and the vertical half 50 + 100 + 50.
    glm::vec3 p = t.position();
    int sideways = 0;
    switch (direction) {
        case Dir::Right:
            p.x += speed;
            sideways = 1;
            t.setPosition(p);
            if (p.x >= centre.x + hd) direction = Dir::Left;
            break;
        case Dir::Left:
            p.x -= speed;
            sideways = -1;
            t.setPosition(p);
            if (p.x <= centre.x - hd) direction = Dir::HoriZontal;
            break;
        case Dir::HoriZontal:
            p.x += speed;
            sideways = 1;
            t.setPosition(p);
            if (p.x >= centre.x) {
                // Landing exactly on the centre keeps rounding errors from shifting the whole
                // cycle over time.
                t.setPosition(centre);
                direction = Dir::Up;
            }
            break;
        case Dir::Up:
            p.y += speed;
            t.setPosition(p);
            if (p.y >= centre.y + vd) direction = Dir::Bottom;
            break;
        case Dir::Bottom:
            p.y -= speed;
            t.setPosition(p);
            if (p.y <= centre.y - vd) direction = Dir::Vertical;
            break;
        case Dir::Vertical:
            p.y += speed;
            t.setPosition(p);
            if (p.y >= centre.y) {
                t.setPosition(centre);
                direction = Dir::Right;
            }
            break;
    }
    return sideways;
}

eng::GameObject* mainCamera() {
    return eng::Engine::instance().findWithTag(eng::kMainCameraTag);
}

}  // namespace

void NetMovement::awake() {
    _NetPosition = transform().position();
    // Read once and later written back whole, so any other turn given to the main camera is
    // overwritten at the next sideways step.
    if (eng::GameObject* cam = mainCamera()) _CameraRotation = cam->transform().eulerAngles();
    _direction = Right;
}

void NetMovement::fixedUpdate() {
    // Leaves position and leg untouched, so the cycle resumes where it stopped.
    if (GameModel::_GameState != GameModel::GameStatePlaying) return;
    const int sideways = stepCycle(transform(), _NetPosition, _HorizontalDistance,
                                   _VerticalDistance, _SpeedX, _direction);
    if (sideways != 0) {
        // 100 steps to the right turn the camera by 2 degrees; as a cycle has equally many steps
        // each way, the turns cancel out.
        _CameraRotation.y += 0.02f * static_cast<float>(sideways);
        if (eng::GameObject* cam = mainCamera()) cam->transform().setEulerAngles(_CameraRotation);
    }
}

void ColliderScript::awake() {
    _direction = Right;
    _ColliderPosition = transform().position();
}

void ColliderScript::fixedUpdate() {
    stepCycle(transform(), _ColliderPosition, _HorizontalDistance, _VerticalDistance, _SpeedX,
              _direction);
}

void Stand::awake() {
    const glm::vec3 p = transform().position();
    _StandPosition[0] = p;
    _StandPosition[1] = p + glm::vec3(0, 0, 3);
    _StandPosition[2] = p + glm::vec3(0, 0, 4);
    transform().setPosition(_StandPosition[GameModel::_CameraFarCount]);
}

void Stand::fixedUpdate() {
    // Repeated on each step so that a changed distance step takes effect at once; the index must
    // be 0 to 2.
    transform().setPosition(_StandPosition[GameModel::_CameraFarCount]);
}

void rotation::update() {
    // The field z feeds the y component, so the turn is about the y axis, by that amount per frame
    // and not per second.
    transform().rotate({0.0f, z, 0.0f});
}
