// Triangle and line meshes kept on the CPU, uploaded by the renderer, and the shapes the court
// is built from: sphere (with the UVs of an equirectangular ball texture), box, cylinder,
// torus (the rim), plane, and the net, an open tapered tube that can be deformed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace eng {

struct Vertex3D {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec2 uv{0.0f};
};

class Mesh {
  public:
    enum class Topology { Triangles, Lines };

    Mesh(std::string name, Topology topology = Topology::Triangles)
        : name_(std::move(name)), topology_(topology) {}

    const std::string& name() const { return name_; }
    Topology topology() const { return topology_; }

    std::vector<Vertex3D> vertices;
    std::vector<std::uint32_t> indices;

    // Call after changing the vertices or indices: the renderer uploads them again.
    void changed() { ++revision_; }
    std::uint64_t revision() const { return revision_; }
    // A sphere round every vertex (not the smallest, a sure one), for leaving out what is out
    // of view; recomputed after a change.
    struct Bounds {
        glm::vec3 centre{0.0f};
        float radius = 0.0f;
    };
    Bounds bounds() const;
    // Normals from the triangles, smoothed over shared vertices.
    void computeNormals();

    // Centred on the origin. Triangles wind clockwise seen from outside (the front face of a
    // left-handed world, x right, y up, z forward).
    static std::shared_ptr<Mesh> sphere(float radius, int slices = 32, int stacks = 16);
    static std::shared_ptr<Mesh> box(const glm::vec3& size);
    static std::shared_ptr<Mesh> cylinder(float radius, float height, int slices = 24);
    // In the XZ plane, around the Y axis; `sweepDegrees` below 360 leaves an open arc that
    // starts on +x and turns towards +z (a court's three-point line).
    static std::shared_ptr<Mesh> torus(float ringRadius, float tubeRadius, int ringSegments = 32,
                                       int tubeSegments = 12, float sweepDegrees = 360.0f);
    // In the XZ plane facing up; the texture repeats `uvRepeat` times across each side.
    static std::shared_ptr<Mesh> plane(float width, float depth, glm::vec2 uvRepeat = {1, 1});

  private:
    std::string name_;
    Topology topology_;
    std::uint64_t revision_ = 0;
    mutable Bounds bounds_;
    mutable std::uint64_t boundsRevision_ = ~std::uint64_t{0};
};

// A basket net: `columns` strands around and `rows` rings down, from a ring of `topRadius` at
// y = 0 to one of `bottomRadius` at y = -height. Its texture (a lattice of cords on
// transparent) wraps once around, u = 0..1, and runs from the rim (v = 0) down to v = 1;
// deform moves the knots, e.g. a swish after a basket.
class NetMesh {
  public:
    NetMesh(float topRadius, float bottomRadius, float height, int columns = 16, int rows = 6);

    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // The knot at (ring, strand) at rest; ring 0 is the top ring.
    glm::vec3 restPosition(int ring, int strand) const;

    // Sets every knot to offset(ring, strand, rest) added to its rest position, then
    // recomputes the normals and marks the mesh changed.
    void deform(
        const std::function<glm::vec3(int ring, int strand, const glm::vec3& rest)>& offset);
    void reset();

  private:
    std::shared_ptr<Mesh> mesh_;
    int columns_, rows_;
    std::vector<glm::vec3> rest_;
};

}  // namespace eng
