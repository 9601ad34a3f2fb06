#include "engine/render/WindowInput.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/Input.h"

namespace eng {

namespace {
// Finger 0 belongs to the mouse, as the first touch of a desktop.
constexpr int kMouseFinger = 0;
}  // namespace

// Gives the lowest id not in use: with the mouse down and finger 1 held, a new finger gets 2. Only
// finitely many are held, so the loop ends, and a lifted finger's id is used again.
int WindowInput::freeFinger() const {
    for (int id = 0;; ++id) {
        const bool taken = (id == kMouseFinger && mouseDown_) ||
                           std::any_of(fingers_.begin(), fingers_.end(),
                                       [&](const Finger& f) { return f.id == id; });
        if (!taken) return id;
    }
}

// Answers -1 for a finger that is not being tracked; ids handed out start at 0.
int WindowInput::fingerFor(std::int64_t sdlFinger) {
    for (const Finger& f : fingers_)
        if (f.sdl == sdlFinger) return f.id;
    return -1;
}

// No event brings a position here, so each touch is cancelled where it was last seen.
void WindowInput::cancelAll(Input& input) {
    if (mouseDown_) input.injectTouch(kMouseFinger, TouchPhase::Cancelled, mouseLast_);
    mouseDown_ = false;
    for (const Finger& f : fingers_) input.injectTouch(f.id, TouchPhase::Cancelled, f.last);
    fingers_.clear();
}

void WindowInput::handle(const SDL_Event& e, Input& input, glm::vec2 pointScale, glm::ivec2 size) {
    const auto h = static_cast<float>(size.y);
    auto fromPoints = [&](int x, int y) {
        return glm::vec2(static_cast<float>(x) * pointScale.x,
                         h - static_cast<float>(y) * pointScale.y);
    };
    auto fromNormalised = [&](float x, float y) {
        return glm::vec2(x * static_cast<float>(size.x), (1.0f - y) * h);
    };

    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // Touches also arrive as mouse events; they are handled as fingers below.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            mouseLast_ = fromPoints(e.button.x, e.button.y);
            // While a real finger holds id 0 the mouse is not a touch.
            if (!mouseDown_ && std::none_of(fingers_.begin(), fingers_.end(),
                                            [](const Finger& f) { return f.id == kMouseFinger; })) {
                mouseDown_ = true;
                input.injectTouch(kMouseFinger, TouchPhase::Began, mouseLast_);
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            mouseLast_ = fromPoints(e.motion.x, e.motion.y);
            input.injectTouch(kMouseFinger, TouchPhase::Moved, mouseLast_);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
                !mouseDown_)
                break;
            mouseLast_ = fromPoints(e.button.x, e.button.y);
            mouseDown_ = false;
            input.injectTouch(kMouseFinger, TouchPhase::Ended, mouseLast_);
            break;
        case SDL_FINGERDOWN: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            const glm::vec2 p = fromNormalised(e.tfinger.x, e.tfinger.y);
            int id = fingerFor(e.tfinger.fingerId);
            if (id < 0) {
                id = freeFinger();
                fingers_.push_back({e.tfinger.fingerId, id, p});
            }
            input.injectTouch(id, TouchPhase::Began, p);
            break;
        }
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            auto it = std::find_if(fingers_.begin(), fingers_.end(),
                                   [&](const Finger& f) { return f.sdl == e.tfinger.fingerId; });
            if (it == fingers_.end()) break;
            it->last = fromNormalised(e.tfinger.x, e.tfinger.y);
            const bool up = e.type == SDL_FINGERUP;
            input.injectTouch(it->id, up ? TouchPhase::Ended : TouchPhase::Moved, it->last);
            if (up) fingers_.erase(it);
            break;
        }
        case SDL_KEYDOWN: {
            const SDL_Scancode sc = e.key.keysym.scancode;
            if ((sc == SDL_SCANCODE_ESCAPE || sc == SDL_SCANCODE_AC_BACK) && !e.key.repeat)
                input.injectBack();
            else if (sc == SDL_SCANCODE_BACKSPACE)
                input.injectBackspace();
            else if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && !e.key.repeat)
                input.injectEnter();
            else if (sc == SDL_SCANCODE_TAB)
                input.injectTab((e.key.keysym.mod & KMOD_SHIFT) != 0);
            break;
        }
        case SDL_MOUSEWHEEL: {
            // Natural scrolling flips the sign; the player's gesture is what counts.
            const float notches = static_cast<float>(e.wheel.y);
            input.injectWheel(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -notches : notches);
            break;
        }
        case SDL_TEXTINPUT:
            input.injectText(e.text.text);
            break;
        default:
            break;
    }
}

}  // namespace eng
