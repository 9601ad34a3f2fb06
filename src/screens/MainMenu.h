// The menu scene's flags, set by the game screens and consumed by the menu when it opens.
#pragma once

#include "engine/core/LaunchValues.h"

class MainMenu {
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

inline const eng::LaunchValues kMainMenuLaunchValues{"MainMenu", &MainMenu::resetToLaunchValues};
