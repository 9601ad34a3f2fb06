// Conversions between the engine's maths types and Bullet's, and the Bullet shapes built from
// a Shape. Internal to the physics layer: nothing outside src/engine/physics sees Bullet.
#pragma once

#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/Shape.h"

namespace eng::physics_detail {

inline btVector3 toBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion toBt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline btTransform toBt(const glm::vec3& p, const glm::quat& q) {
    return btTransform(toBt(q), toBt(p));
}
inline glm::vec3 toGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline glm::quat toGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

// Every shape of one collider, the root last; compound parts must outlive their compound.
using ShapeStore = std::vector<std::unique_ptr<btCollisionShape>>;

// Builds the shape into `store` and answers its root, or null (with a logged reason) when the
// description cannot make a body: an empty compound, or a plane inside a compound.
btCollisionShape* buildShape(const Shape& shape, ShapeStore& store);

}  // namespace eng::physics_detail
