/*
 * Converts between Euler angles and quaternions, and between an object's local values and the
 * world. Only local values are stored: each world read climbs the chain of parents again, so a
 * moved parent carries its children along. The world setters work backwards through the parent as
 * it stands at the time of the call.
 */
#include "engine/core/Transform.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"

namespace eng {
namespace {

// For example, -90 becomes 270 and 725 becomes 5.
float wrapDegrees(float d) {
    float r = std::fmod(d, 360.0f);
    if (r < 0.0f) r += 360.0f;
    // fmod of a tiny negative value can round up to exactly 360.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

}  // namespace

glm::quat quatFromEuler(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    // The rightmost factor acts first, giving Z, X, Y. eulerFromQuat takes the matrix apart by
    // this same order, so the two must change together.
    return glm::normalize(qy * qx * qz);
}

glm::vec3 eulerFromQuat(const glm::quat& qIn) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // m = Ry * Rx * Rz; m[col][row]. Row 1, column 2 holds -sin(x).
    const float sx = -m[2][1];
    float x, y, z;
    // The limit lies about 0.06 degrees from straight up or down, where the atan2 arguments below
    // shrink towards zero. It also keeps asin from a value that rounding pushed past 1.
    if (std::abs(sx) < 0.9999995f) {
        x = std::asin(sx);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: pitch at +-90 degrees; put the whole turn into yaw.
        x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        // At a pitch of 90, yaw and roll turn about the same axis: yaw 30 with roll 10 reads back
        // as yaw 20, roll 0.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {wrapDegrees(glm::degrees(x)), wrapDegrees(glm::degrees(y)),
            wrapDegrees(glm::degrees(z))};
}

glm::mat4 Transform::localMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

glm::mat4 Transform::worldMatrix() const {
    const GameObject* parent = owner_.parent();
    return parent ? parent->transform().worldMatrix() * localMatrix() : localMatrix();
}

glm::vec3 Transform::position() const {
    const GameObject* parent = owner_.parent();
    if (!parent) return localPosition_;
    return glm::vec3(parent->transform().worldMatrix() * glm::vec4(localPosition_, 1.0f));
}

glm::quat Transform::rotation() const {
    const GameObject* parent = owner_.parent();
    return parent ? glm::normalize(parent->transform().rotation() * localRotation_)
                  : localRotation_;
}

void Transform::setPosition(const glm::vec3& world) {
    const GameObject* parent = owner_.parent();
    if (!parent) {
        localPosition_ = world;
        return;
    }
    // The inverse exists only if no ancestor has a zero scale.
    localPosition_ =
        glm::vec3(glm::inverse(parent->transform().worldMatrix()) * glm::vec4(world, 1.0f));
}

void Transform::setRotation(const glm::quat& world) {
    const GameObject* parent = owner_.parent();
    localRotation_ = parent ? glm::normalize(glm::inverse(parent->transform().rotation()) * world)
                            : glm::normalize(world);
}

}  // namespace eng
