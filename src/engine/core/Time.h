// Fixed-step timing: turns elapsed wall time into a number of 0.02 s physics steps.
#pragma once

namespace eng {

inline constexpr double kFixedStep = 0.02;

// At most this many steps run in one frame. Five steps is 0.1 s of game time: a stall of
// the window (a drag, a breakpoint) then slows the game down for a moment instead of
// making it run a burst of catch-up steps that would take longer than a frame themselves.
inline constexpr int kMaxStepsPerFrame = 5;

// Adds the frame's elapsed time to the accumulator and answers how many fixed steps to run;
// time that the cap drops is discarded rather than carried, so the accumulator stays below
// one step afterwards.
struct FixedStepper {
    double accumulator = 0.0;
    int advance(double elapsed, double step = kFixedStep, int maxSteps = kMaxStepsPerFrame);
};

}  // namespace eng
