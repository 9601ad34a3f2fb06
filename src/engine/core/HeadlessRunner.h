// Runs the game without a window: one fixed step per frame, input from a script, until a
// time, a "quit" line or the game quitting. Tests, benchmarks and demos all drive it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <glm/vec4.hpp>

#include "engine/core/InputScript.h"

namespace eng {

class Engine;

enum ExitCode { kExitOk = 0, kExitFailure = 1, kExitBadInput = 2, kExitImpossibleStep = 3 };

struct RunLimits {
    // Stop after this much game time; none runs until quit (the script must then quit).
    std::optional<double> until;
    // Called after each frame, between two of them (a replay watched from the game's menu
    // plays there, in an engine of its own).
    std::function<void()> afterFrame{};
};

class ScriptPlayer {
  public:
    explicit ScriptPlayer(InputScript script) : script_(std::move(script)) {}
    // Feeds every event due by `now` into the engine's input. Answers false and sets `error`
    // when a step cannot be done (a click on a missing or hidden element).
    bool feed(Engine& engine, double now, std::string& error);
    bool quitSeen() const { return quit_; }
    // One frame's turn for a frame loop: feeds the events due by `frameEnd` and answers
    // whether the run goes on. A "quit" line quits the engine; a step that cannot be done is
    // logged and sets `code` to kExitImpossibleStep.
    bool advance(Engine& engine, double frameEnd, int& code);
    bool finished() const { return next_ >= script_.events.size() && pendingUps_.empty(); }

  private:
    struct PendingUp {
        int finger;
        float x, y;
    };
    InputScript script_;
    std::size_t next_ = 0;
    std::vector<PendingUp> pendingUps_;  // click touches that end on the next frame
    bool quit_ = false;
};

// Runs frames until the limit or a quit. Writes the final state to the trace. Answers an
// exit code.
int runHeadless(Engine& engine, std::optional<InputScript> script, RunLimits limits);

// The screen rectangle (x and y of its bottom-left corner, width, height, in pixels from the
// screen's bottom-left) of the active UI element at `path`, where a script's click taps it;
// none, with the reason in `why`, when there is nothing there to tap.
std::optional<glm::vec4> tappableRect(Engine& engine, const std::string& path, std::string& why);

}  // namespace eng
