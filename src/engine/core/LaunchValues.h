// The game keeps some state in statics (its game model, panel references, menu flags, the
// sound switch), which outlive any one engine. Each holder registers how to put its statics
// back to what a fresh process has, and one call resets them all: tests run many games in one
// process, and none may see what an earlier one left.
//
//     class MainMenu { public: static inline bool mIsShowLevelScreen = false;
//                      static void resetToLaunchValues(); };
//     inline const eng::LaunchValues kMainMenuLaunchValues{"MainMenu",
//                                                          &MainMenu::resetToLaunchValues};
//
// Register next to the statics, in their header, so whatever uses them registers them too.
#pragma once

#include <string>
#include <vector>

namespace eng {

class LaunchValues {
  public:
    using Reset = void (*)();

    // Registers `reset` for `holder`; a holder registered again keeps its first reset.
    LaunchValues(const char* holder, Reset reset);

    // Runs every registered reset, in the order registered.
    static void resetAll();
    // The holders registered so far.
    static std::vector<std::string> holders();
};

}  // namespace eng
