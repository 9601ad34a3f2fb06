// A perspective camera placed by its object's transform, looking along the object's forward
// (+z) with its up (+y). The renderer draws through the first active camera tagged
// "MainCamera", else the first active camera.
#pragma once

#include <optional>

#include <glm/mat4x4.hpp>

#include "engine/core/Component.h"
#include "engine/render/Painter2D.h"

namespace eng {

// The tag of the camera the scene is drawn through.
inline constexpr const char* kMainCameraTag = "MainCamera";

class Camera : public Component {
  public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    Color clearColor{0.19f, 0.3f, 0.47f, 1};
    // When set, the background is a vertical gradient from clearColor at the bottom to this.
    std::optional<Color> skyColor;

    glm::mat4 view() const;
    glm::mat4 projection(float aspect) const;
};

}  // namespace eng
