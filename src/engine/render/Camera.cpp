#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"

namespace eng {

// The world is left-handed (x right, y up, z forward), so are the view and projection.
glm::mat4 Camera::view() const {
    const Transform& t = gameObject().transform();
    const glm::vec3 p = t.position();
    return glm::lookAtLH(p, p + t.forward(), t.up());
}

glm::mat4 Camera::projection(float aspect) const {
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

}  // namespace eng
