// The 3D pass: clears to the camera's background, then draws every active MeshRenderer
// through the main camera, opaque meshes first and transparent ones after them, farthest
// first, lit by the scene's Light.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/core/Engine.h"

namespace eng {

class Camera;
class GlPainter2D;
class GlTextures;
class Light;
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

  private:
    struct GpuMesh {
        std::weak_ptr<const Mesh> mesh;
        unsigned vao = 0, vbo = 0, ibo = 0;
        std::uint64_t revision = ~std::uint64_t{0};
        int count = 0;
    };
    GpuMesh* upload(const std::shared_ptr<Mesh>& mesh);
    void release(GpuMesh& g);
    void drawSky(const Camera& camera);

    Engine& engine_;
    GlTextures& textures_;
    GlPainter2D& painter_;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    unsigned program_ = 0, skyProgram_ = 0, emptyVao_ = 0;
    struct {
        int viewProj, model, normalMatrix, color, useTexture, lit, lightDir, lightColor, sky,
            ground, cameraPos, specular, shininess;
    } u_{};
    int skyBottom_ = -1, skyTop_ = -1;
    int drawn_ = 0;
};

}  // namespace eng
