#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

namespace eng {

int FixedStepper::advance(double elapsed, double step, int maxSteps) {
    accumulator += std::max(0.0, elapsed);
    int steps = 0;
    // The small tolerance keeps a 60 Hz frame (0.016666 s) from dropping a step to rounding.
    while (accumulator + 1e-9 >= step && steps < maxSteps) {
        accumulator -= step;
        ++steps;
    }
    if (steps == maxSteps && accumulator >= step) accumulator = std::fmod(accumulator, step);
    accumulator = std::max(0.0, accumulator);
    return steps;
}

}  // namespace eng
