#include "engine/render/WindowedRunner.h"

#include <SDL.h>

#include "engine/core/Engine.h"
#include "engine/core/HeadlessRunner.h"
#include "engine/core/Log.h"
#include "engine/render/Graphics.h"
#include "engine/render/Window.h"

namespace eng {

namespace {
// Without vsync (a virtual display, a driver that refuses) frames are paced to 60 a second
// so that an idle menu does not spin a core.
constexpr double kPacedFrame = 1.0 / 60.0;
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

int runWindowed(Engine& engine, Window& window, Graphics& graphics, const WindowedLimits& limits) {
    const double tick = 1.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    double elapsed = 0.0;  // the first frame starts the clock
    int code = kExitOk;
    std::optional<ScriptPlayer> player;
    if (limits.script) player.emplace(*limits.script);
    // Each frame: window events become input; Engine::frame samples input, runs the fixed
    // steps (fixedUpdate, physics, triggers), update, routines, removals and a scene load, then
    // draws the 3D scene, the onGui hooks and the retained UI; the painter's last batch is sent
    // and the frame is shown.
    while (!engine.quitRequested()) {
        if (!window.pumpEvents(engine)) {
            engine.quit();
            break;
        }
        const double frameEnd = engine.fixedTime() + (limits.fixedSteps ? kFixedStep : elapsed);
        if (player && !player->advance(engine, frameEnd, code)) break;
        engine.frame(limits.fixedSteps ? kFixedStep : elapsed);
        graphics.finishFrame();
        const bool done = limits.until && engine.fixedTime() + kTimeEpsilon >= *limits.until;
        if (done && limits.screenshot) {
            std::string error;
            if (!window.saveScreenshot(*limits.screenshot, error)) {
                logError("{}", error);
                code = kExitFailure;
            }
        }
        window.swap();
        if (done) break;

        if (limits.clock) {
            elapsed = limits.clock();
            continue;
        }
        Uint64 now = SDL_GetPerformanceCounter();
        if (!window.vsync()) {
            const double spent = static_cast<double>(now - last) * tick;
            if (spent < kPacedFrame) SDL_Delay(static_cast<Uint32>((kPacedFrame - spent) * 1000.0));
            now = SDL_GetPerformanceCounter();
        }
        elapsed = static_cast<double>(now - last) * tick;
        last = now;
    }
    engine.trace().writeState(engine.time());
    return code;
}

}  // namespace eng
