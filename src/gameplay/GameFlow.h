// The scene-flow flags a game leaves for the menu, which reads them when it opens. The menu
// (screens' MainMenu) names them as its own; they are kept here, below the game controller
// and the pause actions that set them.
#pragma once

#include "engine/core/LaunchValues.h"

class GameFlow {
  public:
    // The menu opens on the selection panel (returning from a game).
    static inline bool mIsShowLevelScreen = false;
    // A game was started since the menu last opened.
    static inline bool mIsUserComingAfterPlayingGame = false;

    static void resetToLaunchValues() {
        mIsShowLevelScreen = false;
        mIsUserComingAfterPlayingGame = false;
    }
};

inline const eng::LaunchValues kGameFlowLaunchValues{"GameFlow", &GameFlow::resetToLaunchValues};
