// The menu scene's flags, set by the game screens and consumed by the menu when it opens. They
// are GameFlow's (gameplay sets them when a game goes back to the menu), under the menu's names.
#pragma once

#include "gameplay/GameFlow.h"

class MainMenu {
  public:
    // The menu opens on the selection panel (returning from a game).
    static inline bool& mIsShowLevelScreen = GameFlow::mIsShowLevelScreen;
    // A game was started since the menu last opened.
    static inline bool& mIsUserComingAfterPlayingGame = GameFlow::mIsUserComingAfterPlayingGame;
};
