#include "gameplay/ResumeGui.h"

#include "engine/core/Engine.h"
#include "engine/core/Find.h"
#include "gameplay/BallMovement.h"
#include "gameplay/CameraControllers.h"
#include "gameplay/GameFlow.h"
#include "gameplay/GameModel.h"
#include "gameplay/PlayingGame.h"
#include "gameplay/Ports.h"
#include "gameplay/ReplayRecorder.h"

void ResumeGui::awake() {
    _CameraController = gameObject().getComponent<GameCameraController>();
}

HousePromotion* ResumeGui::promotion() {
    return eng::findNamed<HousePromotion>(HousePromotion::OBJECT);
}

void ResumeGui::closeAndPlay() {
    GameModel::_GameState = GameModel::GameStatePlaying;
    if (PlayingGame::mGamePausedDialog) PlayingGame::mGamePausedDialog->setActive(false);
    if (HousePromotion* promo = promotion()) promo->reloadTexture();
}

void ResumeGui::ButtonClicked(int id) {
    if ((id == BUTTON_ID_RESUME || id == BUTTON_ID_NEWGAME) && ReplayRecorder::mPlayingReplay)
        return;
    choose(id);
}

void ResumeGui::choose(int id) {
    switch (id) {
        case BUTTON_ID_RESUME:
            ReplayRecorder::pauseClosed(eng::Engine::instance(), ReplayEvent::RESUMED);
            // The clock's next tick comes at once: it never advanced while the dialog showed.
            if (_CameraController) _CameraController->SetPosition();
            closeAndPlay();
            break;
        case BUTTON_ID_NEWGAME:
            ReplayRecorder::pauseClosed(eng::Engine::instance(), ReplayEvent::NEW_GAME);
            // The goal panel comes again in GoalAttack; a ball in the air goes, a waiting one
            // is put back.
            PlayingGame::isShowingPopup = true;
            BallMovement::_isNewGameClick = true;
            if (_CameraController) {
                _CameraController->setCamera();
                _CameraController->SetPosition();
            }
            GameModel::ResetAllGameMemeber1();
            closeAndPlay();
            break;
        case BUTTON_CANCEL:
            if (_CameraController) _CameraController->setCamera();
            GameFlow::mIsShowLevelScreen = true;
            if (PlayingGame::mGamePausedDialog) PlayingGame::mGamePausedDialog->setActive(false);
            eng::Engine::instance().loadScene("MainMenu");
            break;
        case BUTTON_AD_CLICKED:
            if (HousePromotion* promo = promotion()) promo->OpenUrlOnClick();
            break;
        default:
            // The rate-us id among them: nothing.
            break;
    }
}
