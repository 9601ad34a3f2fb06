#include "engine/render/Graphics.h"

#include "engine/core/Engine.h"
#include "engine/gui/Gui.h"
#include "engine/render/GlPainter2D.h"
#include "engine/render/GlTextures.h"
#include "engine/render/HeadlessPainter2D.h"
#include "engine/render/Preloader.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

namespace eng {

namespace {
// The milliseconds of a frame that go to work ahead. A job is begun only while less than this
// is spent, so a job of several milliseconds (llvmpipe compiling a shader takes 6 to 8, the
// court's wall uploads in 5) ends its frame's share, and the small ones go several a frame:
// the splash or the menu is drawn in about 4 ms, and the launch's menu (at 0.5 s when no ad
// network answers) finds its court ready.
constexpr double kPreloadBudgetMs = 3.0;
}  // namespace

Graphics::Graphics(Engine& engine, Window* window)
    : engine_(engine),
      // Pictures are decoded when their pixels are first wanted: by the GL, or never by a
      // headless run, which needs only their sizes.
      textures_(engine.resources(), true),
      fonts_(engine.resources()) {
    if (window) {
        glTextures_ = std::make_unique<GlTextures>(!window->softwareRenderer());
        glPainter_ = std::make_unique<GlPainter2D>(fonts_, *glTextures_);
        renderer_ = std::make_unique<Renderer>(engine, *glTextures_, *glPainter_);
        renderer_->setKeepBackdrop(window->softwareRenderer());
        engine.addSystem(renderer_.get());
        preloader_ =
            std::make_unique<Preloader>(engine, *glTextures_, *renderer_, *glPainter_, fonts_);
        engine.setService<Preloader>(preloader_.get());
    } else {
        headless_ = std::make_unique<HeadlessPainter2D>(fonts_);
    }
    gui_ = std::make_unique<GuiPass>(painter());
    engine.addSystem(gui_.get());
    engine.setService<Painter2D>(&painter());
    engine.setService<TextureCache>(&textures_);
    engine.setService<FontLibrary>(&fonts_);
    engine.setService<GuiPass>(gui_.get());
}

Graphics::~Graphics() {
    engine_.setService<Painter2D>(nullptr);
    engine_.setService<TextureCache>(nullptr);
    engine_.setService<FontLibrary>(nullptr);
    engine_.setService<GuiPass>(nullptr);
    engine_.setService<Preloader>(nullptr);
    engine_.removeSystem(gui_.get());
    if (renderer_) engine_.removeSystem(renderer_.get());
}

Painter2D& Graphics::painter() {
    if (glPainter_) return *glPainter_;
    return *headless_;
}

void Graphics::finishFrame() {
    if (glPainter_) {
        glPainter_->setClip(nullptr);
        glPainter_->flush();
    }
    // From the second frame: the first is the one the player waits for. The shaders are built
    // first, so that the compiler is let go before the next scene's pictures and
    // shaders take a few milliseconds a frame (the two together would hold the most memory).
    if (preloader_) preloader_->releaseStale();
    if (renderer_ && ++frames_ > 1 && !renderer_->buildAhead(kPreloadBudgetMs))
        preloader_->step(kPreloadBudgetMs);
    // Pictures of the scene before that no one holds any more go with it.
    if (engine_.sceneName() != scene_) {
        scene_ = engine_.sceneName();
        textures_.dropUnused();
    }
}

}  // namespace eng
