// Gets the next scene's look onto the GL while the present scene plays, so that the first frame
// of the next one has nothing to decode, upload or compile: its pictures are decoded, with
// their mipmaps, on the engine's worker thread and uploaded a few a frame; then every material
// and picture is drawn once with a shape of no area, which makes a software GL compile the
// shader variant for that state (on llvmpipe the costliest part of a first frame). Nothing
// changes on screen. What it holds it lets go once a later scene is built: that scene holds
// what it uses, and the rest goes with the last scene's pictures.
// Only a window has one (an engine service); a headless run has nothing to preload.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/render/GlTextures.h"
#include "engine/render/Texture.h"

namespace eng {

class Engine;
class FontLibrary;
class GlPainter2D;
class Renderer;
struct Material;

class Preloader {
  public:
    Preloader(Engine& engine, GlTextures& textures, Renderer& renderer, GlPainter2D& painter,
              FontLibrary& fonts);
    ~Preloader();
    Preloader(const Preloader&) = delete;
    Preloader& operator=(const Preloader&) = delete;

    // A material the next scene draws meshes with, faceted ones (Renderer::faceted) or not:
    // its texture (mipmapped, as meshes sample it) and its shader in the state it draws in.
    void material(std::shared_ptr<const Material> material, bool faceted);
    // A picture the next scene's 2D pass draws: at about its own size or larger, or smaller
    // (then sampled through mipmaps).
    void picture(TexturePtr texture, bool drawnSmaller = false);
    // The sky behind the court.
    void sky();
    // A face the next scene writes in, opened ahead.
    void font(int pixelSize, bool bold);

    // One frame's share of the work: jobs are started until `budgetMs` is spent (a job is a
    // picture's upload or one shader warmed). Called once a frame after the frame is drawn;
    // answers whether it gave the GL any work.
    bool step(double budgetMs);
    // Lets go of what scenes before the present one asked for and is not done: that scene
    // holds what it uses. Once a frame, also when nothing else may run.
    void releaseStale();
    // Nothing asked for is left to do.
    bool idle() const;
    // What it did, for the benchmark and the tests.
    struct Counts {
        int uploaded = 0;  // pictures uploaded from a worker's decode
        int warmed = 0;    // states drawn with a shape of no area
        int dropped = 0;   // jobs let go unfinished when their scene went
    };
    const Counts& counts() const { return counts_; }

  private:
    struct Decoded;
    struct Upload {
        TexturePtr texture;
        bool mipmapped;
        std::shared_ptr<Decoded> decoded;  // filled by the worker, once it is asked
        std::string scene;                 // the scene that asked
        bool done = false;
    };
    struct Warm {
        std::shared_ptr<const Material> material;  // a mesh's, or
        TexturePtr picture;                        // a 2D picture's, or neither: the sky
        bool faceted = false;                      // the material on a faceted mesh
        GlTextures::Wrap wrap = GlTextures::Wrap::Flat;
        std::string scene;
        bool done = false;
    };
    // What makes a state different for the GL: program kind, blending, texture and sampler. A
    // texture that went and one made at its address after it count as one: at worst a state
    // is compiled at its first draw, as without a preloader.
    using StateKey = std::tuple<int, bool, const Texture*, int>;

    static constexpr int kDecodesAhead = 1;
    void upload(TexturePtr texture, bool mipmapped);
    void startDecodes();
    bool runWarm(Warm& w);

    Engine& engine_;
    GlTextures& textures_;
    Renderer& renderer_;
    GlPainter2D& painter_;
    FontLibrary& fonts_;
    std::vector<Upload> uploads_;
    std::vector<std::pair<int, bool>> faces_;
    std::vector<Warm> warms_;
    std::set<StateKey> warmed_;
    Counts counts_;
};

}  // namespace eng
