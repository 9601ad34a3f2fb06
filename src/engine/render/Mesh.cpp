/*
 * Builds shapes by handing `grid` a function that turns (s, t) into a vertex; `grid` appends
 * vertices and indices, and `triangle` settles the winding from the normals. The factories return
 * a finished mesh, while NetMesh keeps its mesh together with a copy of the rest positions, so
 * that it can be bent and restored. Code that edits vertices later has to call `changed()`, since
 * both the cached bounds and the renderer's upload go by the revision.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>

namespace eng {

namespace {

// Adds a triangle facing the side `outward` points to (see the winding in Mesh.h).
void triangle(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c,
              const glm::vec3& outward) {
    const glm::vec3 n = glm::cross(m.vertices[b].position - m.vertices[a].position,
                                   m.vertices[c].position - m.vertices[a].position);
    // Swapping two corners reverses the cross product, so callers may pass corners in either
    // order. A triangle of no area gives 0 and stays as it is.
    if (glm::dot(n, outward) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

// A grid of (columns + 1) x (rows + 1) vertices from `at(s, t)` with s, t in [0, 1], two
// triangles a cell, each facing the normal of its first corner.
template <class F>
void grid(Mesh& m, int columns, int rows, F at) {
    // Indices count from what the mesh already holds, so several grids can share one mesh, as the
    // six faces of a box do.
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    // Both ends are included: s = 0 and s = 1 get separate vertices even where they meet in space,
    // so u can run to 1 at a seam instead of jumping back to 0.
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c)
            m.vertices.push_back(at(static_cast<float>(c) / static_cast<float>(columns),
                                    static_cast<float>(r) / static_cast<float>(rows)));
    const auto stride = static_cast<std::uint32_t>(columns + 1);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const std::uint32_t i =
                base + static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(c);
            // Average the corners' normals: a pole corner of a sphere has a degenerate one.
            const glm::vec3 n = m.vertices[i].normal + m.vertices[i + 1].normal +
                                m.vertices[i + stride].normal + m.vertices[i + stride + 1].normal;
            triangle(m, i, i + 1, i + stride, n);
            triangle(m, i + 1, i + stride + 1, i + stride, n);
        }
    }
}

}  // namespace

Mesh::Bounds Mesh::bounds() const {
    // The stored revision starts at the largest value, so the first call computes. Positions
    // edited without `changed()` keep returning the old sphere.
    if (boundsRevision_ == revision_ && bounds_.radius > 0.0f) return bounds_;
    glm::vec3 lo(0.0f), hi(0.0f);
    if (!vertices.empty()) lo = hi = vertices.front().position;
    for (const Vertex3D& v : vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    bounds_.centre = (lo + hi) * 0.5f;
    // The small floor keeps the radius above 0 for an empty or one-point mesh, which the cache
    // test above relies on.
    bounds_.radius = 1e-4f;
    for (const Vertex3D& v : vertices)
        bounds_.radius = std::max(bounds_.radius, glm::length(v.position - bounds_.centre));
    boundsRevision_ = revision_;
    return bounds_;
}

void Mesh::computeNormals() {
    for (Vertex3D& v : vertices) v.normal = glm::vec3(0.0f);
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        Vertex3D& a = vertices[indices[i]];
        Vertex3D& b = vertices[indices[i + 1]];
        Vertex3D& c = vertices[indices[i + 2]];
        // Left unnormalised on purpose: its length is twice the triangle's area, so large
        // triangles weigh more in the smoothed normal. Its direction follows the winding.
        const glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        a.normal += n;
        b.normal += n;
        c.normal += n;
    }
    for (Vertex3D& v : vertices) {
        const float len = glm::length(v.normal);
        // A vertex in no triangle, or whose sum cancels out, points up rather than dividing by
        // about zero.
        v.normal = len > 1e-12f ? v.normal / len : glm::vec3(0, 1, 0);
    }
}

std::shared_ptr<Mesh> Mesh::sphere(float radius, int slices, int stacks) {
    auto m = std::make_shared<Mesh>("sphere");
    slices = std::max(3, slices);
    stacks = std::max(2, stacks);
    const float pi = glm::pi<float>();
    // u runs with the angle so that, seen from outside, the ball's texture reads left to
    // right; v = 0 is the top of the texture at the north pole.
    grid(*m, slices, stacks, [&](float s, float t) {
        // phi runs from the north pole (t = 0, y = radius) to the south; theta starts on +x and
        // turns towards +z.
        const float theta = s * 2 * pi, phi = t * pi;
        const glm::vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi),
                          std::sin(phi) * std::sin(theta));
        return Vertex3D{n * radius, n, {s, t}};
    });
    return m;
}

std::shared_ptr<Mesh> Mesh::box(const glm::vec3& size) {
    auto m = std::make_shared<Mesh>("box");
    const glm::vec3 h = size * 0.5f;
    // Each face: its normal and two axes spanning it.
    const glm::vec3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& f : faces) {
        const glm::vec3 n = f[0], a = f[1], b = f[2];
        grid(*m, 1, 1, [&](float s, float t) {
            // The products are per component. For size (2, 4, 6), h is (1, 2, 3), and the +x face
            // at s = t = 0 gives (1, 2, -3): t = 0 lies on the +b side.
            const glm::vec3 p = n * h + a * h * (s * 2 - 1) + b * h * (1 - t * 2);
            return Vertex3D{p, n, {s, t}};
        });
    }
    return m;
}

std::shared_ptr<Mesh> Mesh::cylinder(float radius, float height, int slices) {
    auto m = std::make_shared<Mesh>("cylinder");
    slices = std::max(3, slices);
    const float pi = glm::pi<float>(), hh = height / 2;
    grid(*m, slices, 1, [&](float s, float t) {
        const float a = s * 2 * pi;
        const glm::vec3 n(std::cos(a), 0, std::sin(a));
        return Vertex3D{n * radius + glm::vec3(0, hh - t * height, 0), n, {s, t}};
    });
    // The caps get vertices of their own, because their normals point along y while the side's
    // point outwards; sharing them would smooth the rim.
    for (int side = 0; side < 2; ++side) {
        const float y = side == 0 ? hh : -hh;
        const glm::vec3 n(0, side == 0 ? 1.0f : -1.0f, 0);
        const auto centre = static_cast<std::uint32_t>(m->vertices.size());
        m->vertices.push_back({{0, y, 0}, n, {0.5f, 0.5f}});
        for (int i = 0; i <= slices; ++i) {
            const float a = static_cast<float>(i) / static_cast<float>(slices) * 2 * pi;
            m->vertices.push_back({{std::cos(a) * radius, y, std::sin(a) * radius},
                                   n,
                                   {0.5f + std::cos(a) / 2, 0.5f + std::sin(a) / 2}});
        }
        // A fan round the centre: the ring starts at centre + 1, and its repeated last vertex
        // closes the circle without wrapping the index.
        for (int i = 0; i < slices; ++i)
            triangle(*m, centre, centre + 1 + static_cast<std::uint32_t>(i),
                     centre + 2 + static_cast<std::uint32_t>(i), n);
    }
    return m;
}

std::shared_ptr<Mesh> Mesh::torus(float ringRadius, float tubeRadius, int ringSegments,
                                  int tubeSegments, float sweepDegrees) {
    auto m = std::make_shared<Mesh>("torus");
    const float pi = glm::pi<float>();
    // The segments are spread over the sweep, so 32 of them over 180 degrees span 5.625 each. An
    // open arc's ends are not capped.
    const float sweep = glm::radians(std::clamp(sweepDegrees, 1.0f, 360.0f));
    grid(*m, std::max(3, ringSegments), std::max(3, tubeSegments), [&](float s, float t) {
        const float a = s * sweep, b = t * 2 * pi;
        const glm::vec3 centre(std::cos(a) * ringRadius, 0, std::sin(a) * ringRadius);
        const glm::vec3 n(std::cos(b) * std::cos(a), std::sin(b), std::cos(b) * std::sin(a));
        return Vertex3D{centre + n * tubeRadius, n, {s, t}};
    });
    return m;
}

std::shared_ptr<Mesh> Mesh::plane(float width, float depth, glm::vec2 uvRepeat) {
    auto m = std::make_shared<Mesh>("plane");
    // The texture's top edge lies at the far (+z) side.
    grid(*m, 1, 1, [&](float s, float t) {
        return Vertex3D{{(s - 0.5f) * width, 0, (0.5f - t) * depth},
                        {0, 1, 0},
                        {s * uvRepeat.x, t * uvRepeat.y}};
    });
    return m;
}

NetMesh::NetMesh(float topRadius, float bottomRadius, float height, int columns, int rows)
    : mesh_(std::make_shared<Mesh>("net")),
      columns_(std::max(3, columns)),
      rows_(std::max(1, rows)) {
    const float pi = glm::pi<float>();
    grid(*mesh_, columns_, rows_, [&](float s, float t) {
        const float a = s * 2 * pi;
        const float r = topRadius + (bottomRadius - topRadius) * t;
        const glm::vec3 n(std::cos(a), 0, std::sin(a));
        return Vertex3D{{n.x * r, -t * height, n.z * r}, n, {s, t}};
    });
    // Kept in the grid's order, so a knot's index here is also its vertex index.
    for (const Vertex3D& v : mesh_->vertices) rest_.push_back(v.position);
}

glm::vec3 NetMesh::restPosition(int ring, int strand) const {
    ring = std::clamp(ring, 0, rows_);
    // Wraps negative strands too: with 16 columns, -1 becomes 15 and 16 becomes 0. The row stride
    // below is still columns_ + 1, for the seam's extra vertex.
    strand = ((strand % columns_) + columns_) % columns_;
    return rest_[static_cast<std::size_t>(ring * (columns_ + 1) + strand)];
}

void NetMesh::deform(
    const std::function<glm::vec3(int ring, int strand, const glm::vec3& rest)>& offset) {
    for (int r = 0; r <= rows_; ++r) {
        for (int c = 0; c <= columns_; ++c) {
            // The seam's two copies of a strand move together.
            const int strand = c % columns_;
            const auto i = static_cast<std::size_t>(r * (columns_ + 1) + c);
            // Starts from the rest position, so offsets don't add up between calls. Strand 0 is
            // asked for twice a ring; differing answers would open the seam.
            mesh_->vertices[i].position = rest_[i] + offset(r, strand, restPosition(r, strand));
        }
    }
    mesh_->computeNormals();
    mesh_->changed();
}

void NetMesh::reset() {
    // Positions return to rest, but the normals come from the triangles, not the radial ones the
    // constructor set.
    deform([](int, int, const glm::vec3&) { return glm::vec3(0.0f); });
}

}  // namespace eng
