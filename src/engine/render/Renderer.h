// The 3D pass: clears to the camera's background, then draws every active MeshRenderer
// through the main camera, opaque meshes first and transparent ones after them, farthest
// first, lit by the scene's Light.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"

namespace eng {

class Camera;
class GlPainter2D;
class GlTextures;
class Light;
struct Material;
class Mesh;

class Renderer : public System {
  public:
    Renderer(Engine& engine, GlTextures& textures, GlPainter2D& painter);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void render3D() override;

    // The camera the frame is drawn through, or null.
    Camera* mainCamera() const;
    int meshesDrawnLastFrame() const { return drawn_; }

    // Where the rasterising goes, for the benchmarks: with counting on, every draw of the 3D
    // pass counts the fragments it writes (an occlusion query, which waits for the GL).
    struct FragmentCount {
        std::string what;  // the object's name, or "sky"
        long long fragments;
    };
    void setCountFragments(bool on) { counting_ = on; }
    // Builds one mesh shader not built yet (or the sky's), a frame at a time from the launch,
    // so that the first frame of a court does not build them all; once every one is built the
    // GL's shader compiler is let go (its built-in functions alone are 6 MB on Mesa).
    void buildAhead();
    const std::vector<FragmentCount>& fragmentsLastFrame() const { return counts_; }
    // Keeps the opaque meshes that stand still drawn in a backdrop of their own, so that a
    // frame shades only what moves (for a software rasteriser; off by default).
    void setKeepBackdrop(bool on);
    bool keepsBackdrop() const { return backdrop_ != nullptr; }

  private:
    struct GpuMesh {
        std::weak_ptr<const Mesh> mesh;
        unsigned vao = 0, vbo = 0, ibo = 0;
        std::uint64_t revision = ~std::uint64_t{0};
        int count = 0;
        bool faceted = false;  // every triangle's corners share its normal
    };
    struct MeshUniforms {
        int viewProj, model, normalMatrix, color, lightDir, lightColor, sky, ground, cameraPos,
            specular, shininess;
    };
    // The mesh shader for a kind of material (textured, lit, with a highlight), built ahead or
    // when first drawn.
    struct MeshProgram {
        unsigned id = 0;
        bool built = false;
        bool frame = false;  // this frame's uniforms are set
        MeshUniforms u{};
    };
    // Of a material drawn on a mesh that is faceted or not.
    static int programKind(const Material& m, bool faceted);
    MeshProgram& program(int kind);
    GpuMesh* upload(const std::shared_ptr<Mesh>& mesh);
    void release(GpuMesh& g);
    // Upside down into the backdrop.
    void drawSky(const Camera& camera, bool upsideDown);
    void buildSky();

    Engine& engine_;
    GlTextures& textures_;
    GlPainter2D& painter_;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    MeshProgram programs_[16];
    unsigned skyProgram_ = 0, emptyVao_ = 0;
    bool skyBuilt_ = false;
    bool compilerReleased_ = false;
    int skyBottom_ = -1, skyTop_ = -1, skyFlip_ = -1;
    int drawn_ = 0;
    bool counting_ = false;
    unsigned query_ = 0;
    std::vector<FragmentCount> counts_;
    struct Backdrop;
    std::unique_ptr<Backdrop> backdrop_;
    // Runs `draw` inside an occlusion query when counting.
    template <class F>
    void counted(const std::string& what, F draw);
};

}  // namespace eng
