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
struct Color;
struct DrawItem;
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
    bool showsScene() const override { return true; }

    // The camera the frame is drawn through, or null.
    Camera* mainCamera() const;
    int meshesDrawnLastFrame() const { return drawn_; }

    // Where the rasterising goes, for the benchmarks: with counting on, every draw of the 3D
    // pass counts the fragments it writes (an occlusion query, which waits for the GL).
    struct FragmentCount {
        std::string what;  // the object's name, or "sky"
        long long fragments;
    };
    void setCountFragments(bool on);
    // Builds the mesh shaders not built yet (and the sky's) until `budgetMs` is spent, a frame
    // at a time from the launch, so that the first frame of a court does not build them all;
    // once every one is built the GL's shader compiler is let go (its built-in functions alone
    // are 6 MB on Mesa). Answers whether it did anything.
    bool buildAhead(double budgetMs);
    const std::vector<FragmentCount>& fragmentsLastFrame() const { return counts_; }
    // Keeps the opaque meshes that stand still drawn in a backdrop of their own, so that a
    // frame shades only what moves (for a software rasteriser; off by default).
    void setKeepBackdrop(bool on);
    bool keepsBackdrop() const { return backdrop_ != nullptr; }
    // Makes the GL ready to draw a material as the 3D pass draws it into the window (its shader
    // built, and compiled by a software GL for that state) by drawing a triangle of no area
    // with it, for a faceted mesh or another (see programKind); its texture should be uploaded
    // already. The sky likewise, through an empty scissor box. Nothing on screen changes.
    void warm(const Material& material, bool faceted);
    void warmSky();
    // The mesh shader a material draws with (textured, lit, with a highlight, lit a vertex on a
    // faceted mesh), 0 to 15.
    static int programKind(const Material& m, bool faceted);
    // Every triangle's corners share its normal (a box, a plane).
    static bool faceted(const Mesh& mesh);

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
    MeshProgram& program(int kind);
    GpuMesh* upload(const std::shared_ptr<Mesh>& mesh);
    void release(GpuMesh& g);
    // Upside down into the backdrop.
    void drawSky(const Color& bottom, const Color& top, bool upsideDown);
    // The state every mesh draws in, set at the start of the 3D pass, and put back after it.
    void beginMeshState();
    void endMeshState();
    // Faces, program and texture for one material (blending and depth writes are the pass's).
    MeshProgram& bindMaterial(const Material& m, bool faceted);
    void buildWarmMesh();
    void buildSky();

    Engine& engine_;
    GlTextures& textures_;
    GlPainter2D& painter_;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    MeshProgram programs_[16];
    unsigned skyProgram_ = 0, emptyVao_ = 0;
    unsigned warmVao_ = 0, warmVbo_ = 0, warmIbo_ = 0;
    int currentProgram_ = -1;  // the mesh program in use, -1 after another
    bool skyBuilt_ = false;
    bool compilerReleased_ = false;
    int skyBottom_ = -1, skyTop_ = -1, skyFlip_ = -1;
    int drawn_ = 0;
    bool counting_ = false;
    unsigned query_ = 0;
    std::vector<FragmentCount> counts_;
    struct Backdrop;
    std::unique_ptr<Backdrop> backdrop_;
    // The stages of the 3D pass, in the order it runs them: meshes and textures gone since the
    // last frame let go, the viewport and the clear colour set, then through a camera what it
    // sees gathered and drawn (from the backdrop where one is kept).
    struct Frame;
    void releaseGoneMeshes();
    Camera* startFrame(int w, int h);
    Frame frameThrough(Camera& camera, int w, int h) const;
    void drawMeshes(Camera& camera, int w, int h);
    // Copies the backdrop in, drawn anew first when what stands still changed; false when it
    // is not used this frame. `moving` gets the opaque meshes it does not hold.
    bool copyBackdrop(Frame& f, std::vector<const DrawItem*>& moving);
    // The camera, light and sky the backdrop's pixels depend on, besides its meshes.
    static std::vector<float> backdropKey(const Frame& f);
    // Into the window, or upside down into the backdrop.
    void drawInto(Frame& f, bool backdrop);
    void drawOpaqueAndSky(const Frame& f, const std::vector<const DrawItem*>& items, bool upside);
    void drawItem(const Frame& f, const DrawItem& item);
    // The material's program, given the frame's uniforms the first time the frame uses it.
    const MeshUniforms& useForFrame(const Frame& f, const Material& m, bool faceted);
    // Runs `draw` inside an occlusion query when counting.
    template <class F>
    void counted(const std::string& what, F draw);
};

}  // namespace eng
