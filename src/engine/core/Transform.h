// Position, rotation and scale of a scene object, relative to its parent.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

class GameObject;

// Euler angles are in degrees and applied in the order Z, then X, then Y (roll, pitch, yaw),
// so that a yaw never tilts the horizon; read back, each angle lies in [0, 360).
glm::quat quatFromEuler(const glm::vec3& degrees);
glm::vec3 eulerFromQuat(const glm::quat& q);

class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    // Local values are relative to the parent; world values account for every ancestor.
    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    void setLocalPosition(const glm::vec3& p) { localPosition_ = p; }
    void setLocalRotation(const glm::quat& q) { localRotation_ = glm::normalize(q); }
    void setLocalScale(const glm::vec3& s) { localScale_ = s; }

    glm::vec3 position() const;
    glm::quat rotation() const;
    void setPosition(const glm::vec3& world);
    void setRotation(const glm::quat& world);

    glm::vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
    void setEulerAngles(const glm::vec3& degrees) { setRotation(quatFromEuler(degrees)); }
    glm::vec3 localEulerAngles() const { return eulerFromQuat(localRotation_); }
    void setLocalEulerAngles(const glm::vec3& degrees) { setLocalRotation(quatFromEuler(degrees)); }

    void translate(const glm::vec3& worldDelta) { setPosition(position() + worldDelta); }
    // Rotates by the given Euler angles about the object's own axes.
    void rotate(const glm::vec3& degrees) {
        setLocalRotation(localRotation_ * quatFromEuler(degrees));
    }

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }

    glm::mat4 localMatrix() const;
    glm::mat4 worldMatrix() const;

    GameObject& gameObject() const { return owner_; }

  private:
    GameObject& owner_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
};

}  // namespace eng
