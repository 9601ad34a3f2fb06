// Watching a replay from the game: a button of the menu asks for one, and the app plays it
// between two of the menu's frames, in the same window, in an engine of its own (as
// `hoops --replay` plays one); the menu then goes on where it was.
#pragma once

#include <optional>
#include <utility>

#include "engine/core/LaunchValues.h"
#include "gameplay/Replay.h"

class ReplayWatch {
  public:
    // mOffered: this run plays a replay asked for (the app says so; a watched game itself and
    // a run without the app's frame loop do not). mAsked: the replay asked for, until taken.
#define REPLAY_WATCH_STATICS(X) \
    X(bool, mOffered, false)    \
    X(std::optional<Replay>, mAsked, )
    REPLAY_WATCH_STATICS(LAUNCH_STATIC)
    LAUNCH_VALUES(REPLAY_WATCH_STATICS)

    // Asks for `replay` to be watched once this frame is over; false when nothing plays it.
    static bool ask(Replay replay) {
        if (!mOffered) return false;
        mAsked = std::move(replay);
        return true;
    }
    // The replay asked for, once.
    static std::optional<Replay> take() {
        return std::exchange(mAsked, std::nullopt);
    }
};

inline const eng::LaunchValues kReplayWatchLaunchValues{
    "ReplayWatch", &ReplayWatch::resetToLaunchValues, &ReplayWatch::listLaunchValues};
