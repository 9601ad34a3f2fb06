// The windowed frame loop: real elapsed time into the engine, the frame presented with vsync,
// until the window closes, the game quits or a time limit passes; optionally the last frame
// kept as a PNG.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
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
    // False: the window's own events move nothing in the game and the screen keeps its size,
    // since a replay plays its own input (Escape and closing the window stop it).
    bool windowInput = true;
    // The wall clock, called once after each frame: the seconds that frame took. None: the
    // performance counter, with frames paced to 60 a second when the window has no vsync.
    // Tests drive the loop with frame times of their own (and push the window events that
    // arrive meanwhile).
    std::function<double()> clock;
    // Called after each frame is shown; answers true when it took wall time of its own (a
    // replay watched from the game's menu, in an engine of its own), which the next frame
    // then does not count.
    std::function<bool()> afterFrame;
};

// The loop one frame at a time: a browser draws a frame each time the page is repainted, and
// gets control back in between.
class WindowedLoop {
  public:
    WindowedLoop(Engine& engine, Window& window, Graphics& graphics, const WindowedLimits& limits);
    ~WindowedLoop();
    WindowedLoop(const WindowedLoop&) = delete;
    WindowedLoop& operator=(const WindowedLoop&) = delete;
    // Runs one frame; false once the loop is over (then `finish`).
    bool step();
    // Writes the final state to the trace and answers the exit code.
    int finish();

  private:
    struct State;
    std::unique_ptr<State> s_;
};

// Answers an exit code (see HeadlessRunner.h). Writes the final state to the trace.
int runWindowed(Engine& engine, Window& window, Graphics& graphics, const WindowedLimits& limits);

#if defined(__EMSCRIPTEN__)
// Hands the loop to the browser, a frame each time the page is repainted, and returns at once;
// `ended` is called with the exit code when the loop is over.
void runWindowedInPage(std::unique_ptr<WindowedLoop> loop, std::function<void(int)> ended);
#endif

}  // namespace eng
