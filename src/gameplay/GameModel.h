// The shared state of the game: mode, score, balls, clock, goal-attack target and the
// player's camera and ball choices. Every gameplay component and several screens read and
// write it directly; it lives for the whole process and survives scene loads.
#pragma once

#include <cstdint>

#include "engine/core/LaunchValues.h"

class GameModel {
  public:
    enum GameState {
        GameStateStanding = 0,
        GameStatePlaying = 1,
        GameStatePaused = 2,
        GameStateCompleted = 3,
        GameStateGameOver = 4,
        GameStateLevelFailed = 5,
        GameStateGameCompleted = 6,
    };

    // The selection screen passes these numbers as its mode buttons' ids.
    enum PlayMode {
        Classic = 1,
        TimeAttack = 2,
        GoalAttack = 3,
    };

    // The model's statics, each with its launch value (engine/core/LaunchValues.h).
#define GAME_MODEL_STATICS(X)                  \
    X(GameState, _GameState, GameStatePlaying) \
    X(PlayMode, _GamePlayMode, Classic)        \
    X(std::int32_t, _TotalScore, 0)            \
    X(std::int32_t, _BallLeft1, 4)             \
    X(std::int32_t, _GameTimeLeft1, 30)        \
    X(std::int32_t, _CameraFarCount, 0)        \
    X(std::int32_t, _BallSelected, 1)          \
    X(std::int32_t, _SoundSelected, 1)         \
    X(std::int32_t, _BallScored, 0)            \
    X(std::int32_t, _TimeOnGoal, 0)            \
    X(std::int32_t, _BallScoreTarget1, 0)      \
    X(bool, _isSoundEnabled, true)             \
    X(bool, _isBallThrown, false)              \
    X(bool, _isCameraZoom, true)
    GAME_MODEL_STATICS(LAUNCH_STATIC)

    // Prepares a new game (or goal-attack stage) of the current mode: four balls, no score,
    // the clock from the stored game time. Never touches the state, the camera or the ball.
    static void ResetAllGameMemeber1();
    // The stored game time of Classic and TimeAttack ("time", seconds). A value the clock
    // cannot run (0 or less) or show (past 59:59) reads as the default 60, as an absent one.
    static std::int32_t storedGameTime();
    static constexpr std::int32_t kDefaultGameTime = 60;
    static constexpr std::int32_t kLongestGameTime = 59 * 60 + 59;

    // A won goal-attack stage: the next stage lasts 15 s longer (stored), then a fresh reset.
    static void ResetAgainGame2();

    // Back to the values at launch (tests, and a fresh start of the headless runner).
    LAUNCH_VALUES(GAME_MODEL_STATICS)

    // The goal-attack target for a stage length: 25 % below 60 s, 28 % from 60 s on.
    static std::int32_t goalTargetFor(std::int32_t stageSeconds);

    GameModel() = delete;
};

inline const eng::LaunchValues kGameModelLaunchValues{"GameModel", &GameModel::resetToLaunchValues,
                                                      &GameModel::listLaunchValues};
