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
    pending_.push_back({fingerId, phase, position});
}

void Input::beginFrame() {
    // Fingers lifted last frame are gone; the others hold still unless an event moves them.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
    });
    for (Touch& t : touches_) t.phase = TouchPhase::Stationary;

    std::vector<int> changed;  // fingers that already got a new phase this frame
    std::deque<Pending> later;
    for (const Pending& e : pending_) {
        const bool busy = std::find(changed.begin(), changed.end(), e.fingerId) != changed.end();
        auto it = std::find_if(touches_.begin(), touches_.end(),
                               [&](const Touch& t) { return t.fingerId == e.fingerId; });
        if (busy) {
            // Consecutive moves coalesce into one; anything else keeps its own frame.
            if (it != touches_.end() && it->phase == TouchPhase::Moved &&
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
            if (it != touches_.end()) touches_.erase(it);
            touches_.push_back({e.fingerId, e.position, TouchPhase::Began});
        } else if (it == touches_.end()) {
            continue;  // a move or lift of a finger that never went down: nothing to report
        } else {
            it->phase = e.phase;
            it->position = e.position;
        }
        changed.push_back(e.fingerId);
    }
    pending_ = std::move(later);

    backPressed_ = pendingBack_ > 0;
    if (pendingBack_ > 0) --pendingBack_;
    text_ = std::move(pendingText_);
    pendingText_.clear();
    backspaces_ = std::exchange(pendingBackspaces_, 0);
    enter_ = std::exchange(pendingEnter_, false);
}

}  // namespace eng
