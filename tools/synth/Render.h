// Turns a recipe into mono samples in [-1, 1]; the same recipe always gives the same samples.
#pragma once

#include <vector>

#include "Recipe.h"

namespace synth {

// Exactly recipe.sampleCount() samples, scaled so that the loudest one is recipe.peak.
std::vector<float> render(const Recipe& recipe);

}  // namespace synth
