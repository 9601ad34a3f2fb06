// The geometry of a collider, as a plain value: a primitive, an infinite plane for the floor,
// or a compound of placed parts (the rim's ring). Sizes are world units; an object's scale
// does not change them.
#pragma once

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

struct ShapePart;

struct Shape {
    enum class Kind { Sphere, Box, Cylinder, Capsule, Plane, Compound };

    static Shape sphere(float radius);
    static Shape box(const glm::vec3& halfExtents);
    // Cylinders and capsules stand along their local y axis. A capsule's height is the distance
    // between the centres of its two caps, so its full length is height + 2 radius.
    static Shape cylinder(float radius, float height);
    static Shape capsule(float radius, float height);
    // The half-space below the plane n·p = offset (n is normalised); for objects that never
    // move with a Rigidbody, such as the floor. Like every shape it lies in its object's own
    // frame: the object's position and rotation carry it, so on an object standing at height h
    // plane({0, 1, 0}, d) is solid up to h + d. A floor object placed where its floor is drawn
    // takes offset 0.
    static Shape plane(const glm::vec3& normal, float offset = 0.0f);
    static Shape compound(std::vector<ShapePart> parts);
    // A closed tube of `segments` capsules around the local y axis: a hoop's rim of the given
    // ring radius (to the tube's centre line) and tube radius.
    static Shape ring(float radius, float tubeRadius, int segments);

    Kind kind = Kind::Sphere;
    // Sphere: x = radius. Box: half extents. Cylinder and capsule: x = radius, y = height.
    // Plane: the normal, in the object's frame.
    glm::vec3 size{0.5f};
    float planeOffset = 0.0f;  // along the normal from the object's position
    std::vector<ShapePart> parts;
};

struct ShapePart {
    Shape shape;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace eng
