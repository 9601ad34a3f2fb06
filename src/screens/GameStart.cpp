/*
 * Writes the static game state that a new game starts from, before any scene load is asked for,
 * and turns mode names into modes.
 */
#include "screens/GameStart.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Engine.h"
#include "gameplay/BallMovement.h"
#include "screens/MainMenu.h"

void startGame(GameModel::PlayMode mode) {
    prepareGame(mode);
    eng::Engine::instance().loadScene("MainGame");
}

void prepareGame(GameModel::PlayMode mode) {
    eng::Engine& e = eng::Engine::instance();
    GameModel::_isCameraZoom = e.prefs().getInt("zoom", 0) != 0;
    // Stored values outside 0 to 2 are pulled to the nearer end: 5 becomes 2, -1 becomes 0.
    GameModel::_CameraFarCount = std::clamp(e.prefs().getInt("far", 2), 0, 2);
    BallMovement::_BallTexture = nullptr;
    GameModel::_GamePlayMode = mode;
    GameModel::ResetAllGameMemeber1();
    GameModel::_GameState = GameModel::GameStatePlaying;
    GameModel::_isBallThrown = false;
    MainMenu::mIsUserComingAfterPlayingGame = true;
}

std::optional<GameModel::PlayMode> playModeByName(const std::string& name) {
    std::string lower = name;
    // Taken as unsigned char, because std::tolower is undefined for negative values.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (lower == "classic") return GameModel::Classic;
    if (lower == "timeattack") return GameModel::TimeAttack;
    if (lower == "goalattack") return GameModel::GoalAttack;
    return std::nullopt;
}
