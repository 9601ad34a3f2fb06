// The drawing layer of a run, installed as engine services: textures by path, the fonts, the
// 2D painter and the GUI pass; with a window also the GL renderer of the 3D scene. Headless
// runs get a painter that measures text with the real fonts and draws nothing, so layouts
// and texture sizes are the same in both.
#pragma once

#include <memory>
#include <string>

#include "engine/render/Fonts.h"
#include "engine/render/Texture.h"

namespace eng {

class Engine;
class GlPainter2D;
class GlTextures;
class GuiPass;
class HeadlessPainter2D;
class Painter2D;
class Preloader;
class Renderer;
class Window;

class Graphics {
  public:
    // Headless when `window` is null; otherwise the window's GL context must be current.
    Graphics(Engine& engine, Window* window);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // Sends the rest of the frame's 2D drawing to the GL: before a screenshot or the swap.
    void finishFrame();

    TextureCache& textures() { return textures_; }
    FontLibrary& fonts() { return fonts_; }
    Painter2D& painter();
    // The headless painter (null with a window), e.g. to record what a frame drew.
    HeadlessPainter2D* headlessPainter() { return headless_.get(); }
    Renderer* renderer() { return renderer_.get(); }
    // Null headless.
    Preloader* preloader() { return preloader_.get(); }

  private:
    Engine& engine_;
    std::string scene_;  // the scene of the last frame
    long frames_ = 0;
    TextureCache textures_;
    FontLibrary fonts_;
    std::unique_ptr<GlTextures> glTextures_;
    std::unique_ptr<GlPainter2D> glPainter_;
    std::unique_ptr<HeadlessPainter2D> headless_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Preloader> preloader_;
    std::unique_ptr<GuiPass> gui_;
};

}  // namespace eng
