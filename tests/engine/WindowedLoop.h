// The real windowed frame loop in SDL's offscreen window (Mesa, no display needed), driven by a
// fake clock at a frame rate of the test's choosing: every frame lasts exactly 1/fps seconds,
// and the window events due by a frame's end are pushed to SDL for the next frame to pump, as
// a real display delivers what happened while a frame was drawn.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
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
    void back(double t) { key(t, SDL_SCANCODE_ESCAPE); }
    // A key pressed (with Shift when `shift`).
    void key(double t, SDL_Scancode scancode, bool shift = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = shift ? KMOD_LSHIFT : KMOD_NONE;
        add(t, e);
    }
    // Text typed at once, as a keyboard's text input delivers it.
    void text(double t, const std::string& utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8.c_str());
        add(t, e);
    }
    // Something the test does when the loop's clock passes `t` (it may push events itself,
    // at places only known then).
    void call(double t, std::function<void()> what) { timed_.push_back({t, {}, std::move(what)}); }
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
    std::function<double()> clock(double fps) { return clock(std::vector<double>{1.0 / fps}); }
    // The same with frames that last `frames` seconds in turn, over and over.
    std::function<double()> clock(std::vector<double> frames) {
        std::stable_sort(timed_.begin(), timed_.end(),
                         [](const Timed& a, const Timed& b) { return a.t < b.t; });
        return [this, frames = std::move(frames), now = 0.0, n = std::size_t{0},
                next = std::size_t{0}]() mutable {
            const double frame = frames[n++ % frames.size()];
            now += frame;
            for (; next < timed_.size() && timed_[next].t <= now; ++next) {
                if (timed_[next].call)
                    timed_[next].call();
                else
                    SDL_PushEvent(&timed_[next].event);
            }
            return frame;
        };
    }

  private:
    struct Timed {
        double t;
        SDL_Event event;
        std::function<void()> call;
    };
    void add(double t, const SDL_Event& e) { timed_.push_back({t, e, {}}); }
    std::vector<Timed> timed_;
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
        return run(engine, plan.clock(fps), until);
    }
    int run(eng::Engine& engine, std::function<double()> clock, double until) {
        eng::WindowedLimits limits;
        limits.until = until;
        limits.clock = std::move(clock);
        return eng::runWindowed(engine, *window, *graphics, limits);
    }
};

}  // namespace windowed
