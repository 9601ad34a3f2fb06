#include "scenes/Scenes.h"

#include "engine/core/Engine.h"
#include "gameplay/GameModel.h"
#include "gameplay/ReplayRecorder.h"
#include "screens/AudioPlayers.h"
#include "screens/MainMenu.h"

namespace scenes {

void registerScenes(eng::Engine& engine) {
    engine.registerScene("MainGame", buildMainGame);
    engine.registerScene("Splash", buildLaunch);
    registerMainMenu(engine);
    ReplayRecorder::mSoundSwitch = [] { return BackgroundMusicHandler::mIsSoundEnabled; };

    // The end-of-run record carries the game state under its own names.
    engine.trace().addStateWriter([](eng::Json& j) {
        j["_GameState"] = static_cast<int>(GameModel::_GameState);
        j["_GamePlayMode"] = static_cast<int>(GameModel::_GamePlayMode);
        j["_TotalScore"] = GameModel::_TotalScore;
        j["_BallLeft1"] = GameModel::_BallLeft1;
        j["_GameTimeLeft1"] = GameModel::_GameTimeLeft1;
        j["_CameraFarCount"] = GameModel::_CameraFarCount;
        j["_BallScored"] = GameModel::_BallScored;
        j["_BallScoreTarget1"] = GameModel::_BallScoreTarget1;
        j["_TimeOnGoal"] = GameModel::_TimeOnGoal;
        j["_isCameraZoom"] = GameModel::_isCameraZoom;
        j["mIsShowLevelScreen"] = MainMenu::mIsShowLevelScreen;
    });
}

}  // namespace scenes
