// The windowed frame loop: real elapsed time into the engine, the frame presented with vsync,
// until the window closes, the game quits or a time limit passes; optionally the last frame
// kept as a PNG.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "engine/core/InputScript.h"

namespace eng {

class Engine;
class Graphics;
class Window;

struct WindowedLimits {
    // Stop after this much game time (fixed-step time).
    std::optional<double> until;
    // Write the last frame here before stopping.
    std::optional<std::filesystem::path> screenshot;
    // Timed input, as in headless runs, on top of the window's own events.
    std::optional<InputScript> script;
    // One fixed step a frame whatever the wall clock says, so a scripted run or a screenshot
    // shows exactly what the same headless run computes.
    bool fixedSteps = false;
    // The wall clock, called once after each frame: the seconds that frame took. None: the
    // performance counter, with frames paced to 60 a second when the window has no vsync.
    // Tests drive the loop with frame times of their own (and push the window events that
    // arrive meanwhile).
    std::function<double()> clock;
};

// Answers an exit code (see HeadlessRunner.h). Writes the final state to the trace.
int runWindowed(Engine& engine, Window& window, Graphics& graphics, const WindowedLimits& limits);

}  // namespace eng
