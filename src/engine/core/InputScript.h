// A script of timed input for headless runs, one event a line:
//     T touch began|moved|stationary|ended|cancelled X Y [FINGER]
//     T back
//     T click NAME
//     T type TEXT...      (the rest of the line, typed into the focused field)
//     T backspace [N]
//     T wheel NOTCHES     (positive scrolls up)
//     T enter
//     T tab [back]        (Tab, or Shift+Tab)
//     T quit
// T in seconds since launch, X Y in screen pixels from the bottom-left; '#' starts a comment.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Input.h"

namespace eng {

struct ScriptEvent {
    // Call is no line of a script: a step the game itself takes at that time (a replay's).
    enum class Kind { Touch, Back, Click, Type, Backspace, Wheel, Enter, Tab, Quit, Call };
    double time = 0.0;
    Kind kind = Kind::Quit;
    TouchPhase phase = TouchPhase::Began;
    float x = 0.0f, y = 0.0f;
    int finger = 0;    // a touch's finger; backspace's count; tab's direction (1, or -1 for back)
    std::string name;  // click target, or the text typed
    int line = 0;
    std::function<void()> call;
};

struct InputScript {
    std::string file;
    std::vector<ScriptEvent> events;  // sorted by time; equal times keep their order

    // On a bad line answers none and sets `error` to "FILE:LINE: what is wrong".
    static std::optional<InputScript> parse(const std::string& text, const std::string& fileName,
                                            std::string& error);
    static std::optional<InputScript> load(const std::filesystem::path& file, std::string& error);
};

}  // namespace eng
