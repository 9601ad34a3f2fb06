#include "engine/physics/Shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Log.h"

namespace eng {

namespace {

// Bullet misbehaves with zero or negative sizes (NaN inertia, contacts everywhere); the
// smallest size we accept still keeps its margin meaningful.
constexpr float kMinSize = 1e-4f;

float positive(float v, const char* what) {
    ENG_ERROR_RETURN_IF(!(v >= kMinSize), kMinSize,
                        "Shape: {} must be at least {} (got {}); using {}", what, kMinSize, v,
                        kMinSize);
    return v;
}

}  // namespace

Shape Shape::sphere(float radius) {
    Shape s;
    s.kind = Kind::Sphere;
    s.size = glm::vec3(positive(radius, "sphere radius"));
    return s;
}

Shape Shape::box(const glm::vec3& halfExtents) {
    Shape s;
    s.kind = Kind::Box;
    s.size = {positive(halfExtents.x, "box half extent x"),
              positive(halfExtents.y, "box half extent y"),
              positive(halfExtents.z, "box half extent z")};
    return s;
}

Shape Shape::cylinder(float radius, float height) {
    Shape s;
    s.kind = Kind::Cylinder;
    s.size = {positive(radius, "cylinder radius"), positive(height, "cylinder height"), 0.0f};
    return s;
}

Shape Shape::capsule(float radius, float height) {
    Shape s;
    s.kind = Kind::Capsule;
    s.size = {positive(radius, "capsule radius"), positive(height, "capsule height"), 0.0f};
    return s;
}

Shape Shape::plane(const glm::vec3& normal, float offset) {
    Shape s;
    s.kind = Kind::Plane;
    const float len = glm::length(normal);
    if (!(len > 0.0f)) {
        logError("Shape: plane normal must not be zero; using (0, 1, 0)");
        s.size = {0.0f, 1.0f, 0.0f};
    } else {
        s.size = normal / len;
    }
    s.planeOffset = offset;
    return s;
}

Shape Shape::compound(std::vector<ShapePart> parts) {
    Shape s;
    s.kind = Kind::Compound;
    s.parts = std::move(parts);
    return s;
}

Shape Shape::ring(float radius, float tubeRadius, int segments) {
    if (segments < 3) {
        logError("Shape: a ring needs at least 3 segments (got {}); using 3", segments);
        segments = 3;
    }
    radius = positive(radius, "ring radius");
    tubeRadius = positive(tubeRadius, "ring tube radius");
    // Each capsule is a chord between neighbouring points of the circle; the rounded caps
    // close the joints, so the tube has no gap a ball could slip through.
    const float half = std::numbers::pi_v<float> / static_cast<float>(segments);
    const float chord = 2.0f * radius * std::sin(half);
    const float inner = radius * std::cos(half);
    std::vector<ShapePart> parts;
    parts.reserve(static_cast<std::size_t>(segments));
    for (int i = 0; i < segments; ++i) {
        const float a = (2.0f * static_cast<float>(i) + 1.0f) * half;
        const glm::vec3 centre(inner * std::cos(a), 0.0f, inner * std::sin(a));
        const glm::vec3 tangent(-std::sin(a), 0.0f, std::cos(a));
        ShapePart part;
        part.shape = capsule(tubeRadius, std::max(chord, kMinSize));
        part.position = centre;
        // A quarter turn about the axis y x tangent stands the capsule's y along the tangent.
        part.rotation = glm::angleAxis(std::numbers::pi_v<float> / 2.0f,
                                       glm::vec3(tangent.z, 0.0f, -tangent.x));
        parts.push_back(std::move(part));
    }
    return compound(std::move(parts));
}

}  // namespace eng
