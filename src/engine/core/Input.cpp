#include "engine/core/Input.h"

#include <algorithm>
#include <utility>

namespace eng {

const char* touchPhaseName(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began:
            return "began";
        case TouchPhase::Moved:
            return "moved";
        case TouchPhase::Stationary:
            return "stationary";
        case TouchPhase::Ended:
            return "ended";
        case TouchPhase::Cancelled:
            return "cancelled";
    }
    return "?";
}

void Input::injectTouch(int fingerId, TouchPhase phase, glm::vec2 position) {
    for (View* v : {&frame_, &step_}) v->pending.push_back({fingerId, phase, position});
}

void Input::injectBack() {
    for (View* v : {&frame_, &step_}) ++v->pendingBack;
}

void Input::injectText(const std::string& utf8) {
    for (View* v : {&frame_, &step_}) v->pendingKeys.push_back({Key::Text, 0, utf8});
}

void Input::injectBackspace() {
    for (View* v : {&frame_, &step_}) v->pendingKeys.push_back({Key::Backspace, 0, {}});
}

void Input::injectEnter() {
    for (View* v : {&frame_, &step_}) v->pendingKeys.push_back({Key::Enter, 0, {}});
}

void Input::injectTab(bool backwards) {
    for (View* v : {&frame_, &step_}) v->pendingKeys.push_back({Key::Tab, backwards ? -1 : 1, {}});
}

void Input::injectWheel(float notches) {
    for (View* v : {&frame_, &step_}) v->pendingWheel += notches;
}

void Input::beginFrame() {
    frame_.sample();
}

void Input::beginFixedStep() {
    step_.sample();
    inStep_ = true;
}

void Input::View::sample() {
    // Fingers lifted last time are gone; the others hold still unless an event moves them.
    std::erase_if(touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
    });
    for (Touch& t : touches) t.phase = TouchPhase::Stationary;

    // Most steps have no event waiting: then nothing is looked at (or allocated).
    if (!pending.empty()) {
        std::vector<int> changed;  // fingers that already got a new phase this time
        std::deque<Pending> later;
        for (const Pending& e : pending) {
            const bool busy =
                std::find(changed.begin(), changed.end(), e.fingerId) != changed.end();
            auto it = std::find_if(touches.begin(), touches.end(),
                                   [&](const Touch& t) { return t.fingerId == e.fingerId; });
            if (busy) {
                // Consecutive moves coalesce into one; anything else keeps its own turn.
                if (it != touches.end() && it->phase == TouchPhase::Moved &&
                    e.phase == TouchPhase::Moved &&
                    std::none_of(later.begin(), later.end(),
                                 [&](const Pending& p) { return p.fingerId == e.fingerId; })) {
                    it->position = e.position;
                } else {
                    later.push_back(e);
                }
                continue;
            }
            if (e.phase == TouchPhase::Began) {
                // A finger that goes down again without having lifted starts over.
                if (it != touches.end()) touches.erase(it);
                touches.push_back({e.fingerId, e.position, TouchPhase::Began});
            } else if (it == touches.end()) {
                continue;  // a move or lift of a finger that never went down: nothing to report
            } else {
                it->phase = e.phase;
                it->position = e.position;
            }
            changed.push_back(e.fingerId);
        }
        pending = std::move(later);
    }

    backPressed = pendingBack > 0;
    if (pendingBack > 0) --pendingBack;
    text.clear();
    backspaces = 0;
    enter = false;
    tabs = 0;
    // Text typed after Enter, or a Tab after text, would be applied out of turn: it waits.
    for (Key::Kind last = Key::Tab; !pendingKeys.empty() && !enter;) {
        const Key& key = pendingKeys.front();
        if (key.kind < last) break;
        last = key.kind;
        switch (key.kind) {
            case Key::Tab:
                tabs += key.tabs;
                break;
            case Key::Backspace:
                ++backspaces;
                break;
            case Key::Text:
                text += key.text;
                break;
            case Key::Enter:
                enter = true;
                break;
        }
        pendingKeys.pop_front();
    }
    wheel = std::exchange(pendingWheel, 0.0f);
}

}  // namespace eng
