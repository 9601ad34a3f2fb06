// Records the replay of every game of "MainGame" as it is played, in a window or headless: the
// game controller begins it when the scene wakes, each ended game is kept as the last game
// (and as the best of its mode when it beats the best kept), and a new game in the same scene
// goes on from where the last one ended. The input is what the fixed steps saw, after the
// per-step view, so a replay run one step a frame gives the same game.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/LaunchValues.h"
#include "gameplay/Replay.h"

namespace eng {
class Engine;
}

class ReplayRecorder {
  public:
    // mFolder: where the replays are kept ("<data dir>/replays"); empty keeps none on disk.
    // mKeepFiles: false while a replay is watched, whose game is not the player's own.
    // mPlayingReplay: a replay is playing, whose own events make the pause dialog's choices.
#define REPLAY_RECORDER_STATICS(X)      \
    X(std::filesystem::path, mFolder, ) \
    X(bool, mKeepFiles, true)           \
    X(bool, mPlayingReplay, false)
    REPLAY_RECORDER_STATICS(LAUNCH_STATIC)
    // Whether the game's sound is on (the switch lives with the sound players, above): set
    // once when the scenes are registered, not game state.
    static inline bool (*mSoundSwitch)() = nullptr;

    // The scene was built: a new recording with the game's choices as they are now.
    static void begin(eng::Engine& engine);
    // The game ended with its score at the current step; the replay is kept.
    static void gameEnded(eng::Engine& engine, std::int32_t score);
    // A new game in the same scene (the game-over dialog's play again), before the next step.
    static void restarted(eng::Engine& engine);
    // The pause dialog's Resume or New Game (ReplayEvent::RESUMED, NEW_GAME) acts before the
    // next step.
    static void pauseClosed(eng::Engine& engine, std::uint8_t choice);
    // The scene went: nothing more is recorded.
    static void stop(eng::Engine& engine);

    // The replay of the game that ended last in this run (none before the first end).
    static const std::optional<Replay>& lastGame() {
        return mLast;
    }

    // "<folder>/<mode>-last.replay" and "<folder>/<mode>-best.replay".
    static std::filesystem::path lastFile(GameModel::PlayMode mode);
    static std::filesystem::path bestFile(GameModel::PlayMode mode);

  private:
    static void sample(eng::Engine& engine, long step);
    // Records an event of the game's own at the step after this one; false past the bounds.
    static bool beforeNextStep(eng::Engine& engine, ReplayEvent::Kind kind, std::uint8_t finger);
    static void keep(const Replay& replay);

#define REPLAY_RECORDER_PRIVATE_STATICS(X) \
    X(std::optional<Replay>, mRecording, ) \
    X(std::optional<Replay>, mLast, )      \
    X(bool, mInGame, false)                \
    X(std::int32_t, mWidth, 0)             \
    X(std::int32_t, mHeight, 0)
    REPLAY_RECORDER_PRIVATE_STATICS(LAUNCH_STATIC)
#define REPLAY_RECORDER_ALL_STATICS(X) REPLAY_RECORDER_STATICS(X) REPLAY_RECORDER_PRIVATE_STATICS(X)

  public:
    LAUNCH_VALUES(REPLAY_RECORDER_ALL_STATICS)
};

inline const eng::LaunchValues kReplayRecorderLaunchValues{
    "ReplayRecorder", &ReplayRecorder::resetToLaunchValues, &ReplayRecorder::listLaunchValues};
