// The scene's sun: a directional light shining along its object's forward (+z), with the
// ambient light of sky (from above) and ground (from below). The renderer uses the first
// active one; with none the scene is lit from above and in front.
#pragma once

#include "engine/core/Component.h"
#include "engine/render/Painter2D.h"

namespace eng {

class Light : public Component {
  public:
    Color color{1, 0.97f, 0.92f, 1};
    float intensity = 1.0f;
    Color skyAmbient{0.45f, 0.5f, 0.58f, 1};
    Color groundAmbient{0.3f, 0.27f, 0.24f, 1};
};

}  // namespace eng
