#include "gameplay/Triggers.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Find.h"
#include "engine/physics/AngularBody2D.h"
#include "engine/render/MeshRenderer.h"
#include "gameplay/GameModel.h"
#include "gameplay/PlayingGame.h"
#include "gameplay/Ports.h"

namespace {

bool contains(const std::string& name, const char* part) {
    return name.find(part) != std::string::npos;
}

OneShotSounds* oneShotInScene() {
    return eng::findNamed<OneShotSounds>(OneShotSounds::OBJECT);
}

}  // namespace

void hideHelpOverlay() {
    if (PlayingGame::mHelp) PlayingGame::mHelp->setActive(false);
}

void BallInPost::awake() {
    // The trigger is invisible: its mesh only shows where it sits while building the court.
    if (auto* r = gameObject().getComponent<eng::MeshRenderer>()) r->setEnabled(false);
}

void BallInPost::onTriggerEnter(eng::GameObject& other) {
    if (GameModel::_GameState != GameModel::GameStatePlaying) return;
    GameModel::_TotalScore += 10;
    if (GameModel::_GamePlayMode == GameModel::GoalAttack) {
        GameModel::_BallScored -= 1;
        if (GameModel::_BallScored < 0) GameModel::_BallScored = 0;
    }
    other.setName("Ball_Touched");
    if (GameModel::_isSoundEnabled)
        if (OneShotSounds* p = oneShotInScene()) p->PlayOneShot(0);
    hideHelpOverlay();
}

void FloorCollider::onTriggerEnter(eng::GameObject& other) {
    const std::string& n = other.name();
    if (contains(n, "Ball_Touched")) {
        if (OneShotSounds* p = OneShotSounds::mInstance.get()) p->PlayOneShot(2);
        hideHelpOverlay();
    } else if (contains(n, "Used")) {
        // already counted
    } else {
        other.setName("Used");
        GameModel::_BallLeft1 -= 1;
        if (OneShotSounds* p = OneShotSounds::mInstance.get()) p->PlayOneShot(2);
        hideHelpOverlay();
    }
}

void pendulam::awake() {
    if (auto* body = gameObject().getComponent<eng::AngularBody2D>())
        body->setAngularVelocity(velocityThreshHolde);
}

void pendulam::update() {
    auto* body = gameObject().getComponent<eng::AngularBody2D>();
    if (!body) return;
    // z in [0, 360): a swing of R either side of upright reads as [0, R] and [360 - R, 360).
    // Turning forward (+T) it turns back once past R; turning backward (-T) once past 360 - R.
    // The angles below 130 and above 140 tell the two sides apart.
    const float z = transform().eulerAngles().z;
    const float r = oneSideRangeInAngle;
    const float t = velocityThreshHolde;
    if (mRotationWay) {
        const int zi = static_cast<int>(z);
        if (zi >= r && zi < 130) mRotationWay = false;
        body->setAngularVelocity(t);
    } else if (z <= 360.0f - r && z >= 140.0f) {
        mRotationWay = true;
        body->setAngularVelocity(t);
    } else {
        body->setAngularVelocity(-t);
    }
}
