// A replay: what decides one game of "MainGame", so that the game can be played again exactly
// (watched, or re-simulated by the score server's verifier). The choices the game began with
// (mode, clock, ball, camera, the stored best), where its scene began on the clock, and every
// input event the game's fixed steps saw, each with its step. A small versioned binary file
// with a checksum; the reader takes it as hostile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/GameModel.h"

struct ReplayEvent {
    enum Kind : std::uint8_t {
        TouchBegan = 0,
        TouchMoved = 1,
        TouchEnded = 2,
        TouchCancelled = 3,
        Back = 4,
        // The screen took a new size (x, y: width and height).
        Screen = 5,
        // The game-over dialog's play again: a new game of the mode in the same scene.
        Restart = 6,
        // The pause dialog closed by its Resume (finger 0) or New Game (finger 1) button. The
        // dialog's buttons act between frames, and a frame of a window runs any number of
        // steps, so the replay holds the step they acted before, not the touches' step.
        PauseClosed = 7,
    };
    static constexpr std::uint8_t RESUMED = 0, NEW_GAME = 1;
    // Fixed steps since the scene's load: 1 is its first step.
    std::uint32_t step = 1;
    Kind kind = TouchBegan;
    std::uint8_t finger = 0;
    float x = 0, y = 0;  // pixels from the bottom-left

    bool operator==(const ReplayEvent&) const = default;
};

struct Replay {
    // The layout of the file.
    static constexpr std::uint16_t FORMAT = 1;
    // The game's rules and physics: a replay of another simulation would not score the same.
    // Raise it whenever play changes (and pin the reference game's trace again).
    static constexpr std::uint16_t SIMULATION = 2;

    // The most a reader takes: a file, its events, a game's steps (an hour of game time, pauses
    // and earlier games of the scene included), the steps before the scene (ten hours).
    static constexpr std::size_t MAX_BYTES = 512 * 1024;
    static constexpr std::uint32_t MAX_EVENTS = 100000;
    static constexpr std::uint32_t MAX_STEPS = 60 * 60 * 50;
    static constexpr std::uint32_t MAX_START_STEP = 10 * 60 * 60 * 50;
    static constexpr int MAX_FINGER = 15;
    static constexpr int MAX_SCREEN_SIDE = 16384;

    std::uint16_t simulation = SIMULATION;
    GameModel::PlayMode mode = GameModel::Classic;
    bool zoom = false;
    bool sound = true;
    std::int32_t far = 2;
    std::int32_t ball = 1;
    std::int32_t gameTime = GameModel::kDefaultGameTime;  // the stored "time"
    std::int32_t goalTime = 15;                           // the stored "goalattacktime"
    std::int32_t best = 0;                                // the stored best of the mode
    std::int32_t width = 480, height = 800;
    // Fixed steps run before the scene was built, and the frames' clock then.
    std::uint32_t startStep = 0;
    double startTime = 0;
    // The step (since the scene's load) at which the game ended, and its score.
    std::uint32_t endStep = 0;
    std::int32_t score = 0;
    std::vector<ReplayEvent> events;

    bool operator==(const Replay&) const = default;

    std::string encode() const;
    // None for anything that is not a whole, valid replay, with `reason` saying what is wrong
    // in one line. Never allocates for more than the input holds, never reads past it.
    static std::optional<Replay> decode(std::string_view bytes, std::string& reason);

    // The whole file in one write, renamed into place: a crash leaves the old file or the new.
    bool save(const std::filesystem::path& file, std::string& error) const;
    // Reads at most MAX_BYTES; a damaged file answers none, with the file and the reason.
    static std::optional<Replay> load(const std::filesystem::path& file, std::string& error);

    // The steps a game of this mode may last, from the scene's load.
    static std::uint32_t maxSteps(GameModel::PlayMode mode, std::int32_t gameTime);
};

// The name of a mode in files and messages: "classic", "timeattack", "goalattack".
const char* replayModeName(GameModel::PlayMode mode);
