#include "engine/ui/Button.h"

namespace eng {

void Button::onClick(std::function<void(int)> fn, int argument, const Component* owner) {
    // Each binding is its own receiver, so one operation can be bound twice with two arguments.
    clicked_.add(
        "click " + std::to_string(clicked_.size()),
        [fn = std::move(fn), argument] { fn(argument); }, owner);
}

}  // namespace eng
