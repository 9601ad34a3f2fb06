// The scene-flow flags a game leaves for the menu, which reads them when it opens. The menu
// (screens' MainMenu) names them as its own; they are kept here, below the game controller
// and the pause actions that set them.
#pragma once

#include "engine/core/LaunchValues.h"

class GameFlow {
  public:
    // mIsShowLevelScreen: the menu opens on the selection panel (returning from a game).
    // mIsUserComingAfterPlayingGame: a game was started since the menu last opened.
#define GAME_FLOW_STATICS(X)           \
    X(bool, mIsShowLevelScreen, false) \
    X(bool, mIsUserComingAfterPlayingGame, false)
    GAME_FLOW_STATICS(LAUNCH_STATIC)
    LAUNCH_VALUES(GAME_FLOW_STATICS)
};

inline const eng::LaunchValues kGameFlowLaunchValues{"GameFlow", &GameFlow::resetToLaunchValues,
                                                     &GameFlow::listLaunchValues};
