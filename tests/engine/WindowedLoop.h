// The real windowed frame loop in SDL's offscreen window (Mesa, no display needed), driven by a
// fake clock at a frame rate of the test's choosing: every frame lasts exactly 1/fps seconds,
// and the window events due by a frame's end are pushed to SDL for the next frame to pump, as
// a real display delivers what happened while a frame was drawn.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Graphics.h"
#include "engine/render/Window.h"
#include "engine/render/WindowedRunner.h"

namespace windowed {

// A left-button press, release or motion of the mouse, in window points.
inline SDL_Event mouseEvent(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

// Window events at times (seconds since the loop started), the mouse in window points.
class EventPlan {
  public:
    void mouse(double t, Uint32 type, int x, int y) { add(t, mouseEvent(type, x, y)); }
    void back(double t) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        add(t, e);
    }
    // A press and a release at one place.
    void tap(double down, double up, int x, int y) {
        mouse(down, SDL_MOUSEBUTTONDOWN, x, y);
        mouse(up, SDL_MOUSEBUTTONUP, x, y);
    }
    // Down at (x0, y0), `moves` even moves to (x1, y1) over `seconds`, up there.
    void swipe(double t, double seconds, int x0, int y0, int x1, int y1, int moves = 3) {
        mouse(t, SDL_MOUSEBUTTONDOWN, x0, y0);
        for (int i = 1; i <= moves; ++i)
            mouse(t + seconds * i / (moves + 1), SDL_MOUSEMOTION, x0 + (x1 - x0) * i / moves,
                  y0 + (y1 - y0) * i / moves);
        mouse(t + seconds, SDL_MOUSEBUTTONUP, x1, y1);
    }

    // The loop's clock: advances one frame, pushes what happened during it, answers its length.
    std::function<double()> clock(double fps) {
        std::stable_sort(events_.begin(), events_.end(),
                         [](const Timed& a, const Timed& b) { return a.t < b.t; });
        return [this, frame = 1.0 / fps, now = 0.0, next = std::size_t{0}]() mutable {
            now += frame;
            for (; next < events_.size() && events_[next].t <= now; ++next)
                SDL_PushEvent(&events_[next].event);
            return frame;
        };
    }

  private:
    struct Timed {
        double t;
        SDL_Event event;
    };
    void add(double t, const SDL_Event& e) { events_.push_back({t, e}); }
    std::vector<Timed> events_;
};

// An offscreen window and the drawing layer for an engine that is not headless.
struct OffscreenWindow {
    std::unique_ptr<eng::Window> window;
    std::unique_ptr<eng::Graphics> graphics;
    std::string error;

    OffscreenWindow(eng::Engine& engine, int w, int h) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        eng::WindowConfig wc;
        wc.width = w;
        wc.height = h;
        wc.vsync = false;
        window = eng::Window::open(wc, error);
        if (!window) return;
        engine.setScreenSize(window->drawableSize().x, window->drawableSize().y);
        graphics = std::make_unique<eng::Graphics>(engine, window.get());
    }
    ~OffscreenWindow() {
        graphics.reset();
        window.reset();
        unsetenv("SDL_VIDEODRIVER");
    }

    // Runs the real loop until `until` seconds of game time, frames from `plan` at `fps`.
    int run(eng::Engine& engine, EventPlan& plan, double fps, double until) {
        eng::WindowedLimits limits;
        limits.until = until;
        limits.clock = plan.clock(fps);
        return eng::runWindowed(engine, *window, *graphics, limits);
    }
};

}  // namespace windowed
