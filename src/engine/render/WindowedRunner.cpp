#include "engine/render/WindowedRunner.h"

#include <SDL.h>

#include <exception>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include "engine/core/Engine.h"
#include "engine/core/HeadlessRunner.h"
#include "engine/core/Log.h"
#include "engine/render/Graphics.h"
#include "engine/render/Window.h"

namespace eng {

namespace {
#if !defined(__EMSCRIPTEN__)
// Without vsync (a virtual display, a driver that refuses) frames are paced to 60 a second
// so that an idle menu does not spin a core. A browser paces frames itself.
constexpr double kPacedFrame = 1.0 / 60.0;
#endif
constexpr double kTimeEpsilon = 1e-6;
// What a worker without a thread may take of the time between two frames.
constexpr double kQueuedJobsBudget = 0.004;
}  // namespace

struct WindowedLoop::State {
    Engine& engine;
    Window& window;
    Graphics& graphics;
    WindowedLimits limits;
    double tick = 0.0;
    Uint64 last = 0;
    double elapsed = 0.0;  // the first frame starts the clock
    int code = kExitOk;
    std::optional<ScriptPlayer> player;
};

WindowedLoop::WindowedLoop(Engine& engine, Window& window, Graphics& graphics,
                           const WindowedLimits& limits)
    : s_(new State{engine, window, graphics, limits, {}, {}, {}, kExitOk, {}}) {
    s_->tick = 1.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    s_->last = SDL_GetPerformanceCounter();
    if (s_->limits.script) s_->player.emplace(*s_->limits.script);
}

WindowedLoop::~WindowedLoop() = default;

bool WindowedLoop::step() {
    State& s = *s_;
    Engine& engine = s.engine;
    const WindowedLimits& limits = s.limits;
    // Each frame: window events become input; Engine::frame samples input, runs the fixed
    // steps (fixedUpdate, physics, triggers), update, routines, removals and a scene load, then
    // draws the 3D scene, the onGui hooks and the retained UI; the painter's last batch is sent
    // and the frame is shown.
    if (engine.quitRequested()) return false;
    if (!s.window.pumpEvents(engine, limits.windowInput)) {
        engine.quit();
        return false;
    }
    const double frameEnd = engine.fixedTime() + (limits.fixedSteps ? kFixedStep : s.elapsed);
    if (s.player && !s.player->advance(engine, frameEnd, s.code)) return false;
    engine.frame(limits.fixedSteps ? kFixedStep : s.elapsed);
    s.graphics.finishFrame();
    const bool done = limits.until && engine.fixedTime() + kTimeEpsilon >= *limits.until;
    if (done && limits.screenshot) {
        std::string error;
        if (!s.window.saveScreenshot(*limits.screenshot, error)) {
            logError("{}", error);
            s.code = kExitFailure;
        }
    }
    s.window.swap();
    engine.worker().runQueued(kQueuedJobsBudget);
    if (done) return false;
    if (limits.afterFrame && limits.afterFrame()) {
        if (engine.quitRequested()) return false;
        s.last = SDL_GetPerformanceCounter();
        s.elapsed = 0.0;
        return true;
    }

    if (limits.clock) {
        s.elapsed = limits.clock();
        return true;
    }
    Uint64 now = SDL_GetPerformanceCounter();
#if !defined(__EMSCRIPTEN__)
    if (!s.window.vsync()) {
        const double spent = static_cast<double>(now - s.last) * s.tick;
        if (spent < kPacedFrame) SDL_Delay(static_cast<Uint32>((kPacedFrame - spent) * 1000.0));
        now = SDL_GetPerformanceCounter();
    }
#endif
    s.elapsed = static_cast<double>(now - s.last) * s.tick;
    s.last = now;
    return true;
}

int WindowedLoop::finish() {
    s_->engine.trace().writeState(s_->engine.time());
    return s_->code;
}

int runWindowed(Engine& engine, Window& window, Graphics& graphics, const WindowedLimits& limits) {
    WindowedLoop loop(engine, window, graphics, limits);
    while (loop.step()) {
    }
    return loop.finish();
}

#if defined(__EMSCRIPTEN__)
namespace {
struct PageLoop {
    std::unique_ptr<WindowedLoop> loop;
    std::function<void(int)> ended;
};

void pageFrame(void* arg) {
    auto* page = static_cast<PageLoop*>(arg);
    // Nothing above catches what a frame throws here: the page's frame is the top of the stack.
    try {
        if (page->loop->step()) return;
    } catch (const std::exception& e) {
        logError("{}", e.what());
    }
    emscripten_cancel_main_loop();
    const int code = page->loop->finish();
    auto ended = std::move(page->ended);
    delete page;
    if (ended) ended(code);
}
}  // namespace

void runWindowedInPage(std::unique_ptr<WindowedLoop> loop, std::function<void(int)> ended) {
    // Frames at the page's repaints (fps 0), and back to the caller now: the loop owns itself.
    auto* page = new PageLoop{std::move(loop), std::move(ended)};
    emscripten_set_main_loop_arg(&pageFrame, page, 0, 0);
}
#endif

}  // namespace eng
