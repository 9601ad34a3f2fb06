#include "engine/render/Preloader.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "engine/core/Engine.h"
#include "engine/core/Worker.h"
#include "engine/render/Fonts.h"
#include "engine/render/GlPainter2D.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

namespace eng {

// A picture's levels as the worker leaves them; the main thread takes them under the lock.
struct Preloader::Decoded {
    std::mutex mutex;
    bool finished = false;
    std::vector<std::uint8_t> rgba;
    std::vector<std::vector<std::uint8_t>> smaller;
};

Preloader::Preloader(Engine& engine, GlTextures& textures, Renderer& renderer, GlPainter2D& painter,
                     FontLibrary& fonts)
    : engine_(engine), textures_(textures), renderer_(renderer), painter_(painter), fonts_(fonts) {}

Preloader::~Preloader() = default;

void Preloader::upload(TexturePtr texture, bool mipmapped) {
    if (!texture || textures_.isUploaded(*texture)) return;
    for (Upload& u : uploads_)
        if (u.texture == texture && !u.done) {
            // Asked for at its own size and smaller too: the levels come with it, unless its
            // decode has begun (the first draw through mipmaps then makes them).
            if (mipmapped && !u.decoded) u.mipmapped = true;
            return;
        }
    uploads_.push_back({texture, mipmapped, nullptr, engine_.sceneName()});
    startDecodes();
}

void Preloader::startDecodes() {
    // Decoded pictures wait in memory for their upload: only kDecodesAhead are decoded ahead.
    int ahead = 0;
    for (const Upload& u : uploads_) ahead += u.decoded && !u.done;
    for (Upload& u : uploads_) {
        if (ahead >= kDecodesAhead) return;
        // Pixels made in code have nothing to decode: they upload as they are.
        if (u.done || u.decoded || u.texture->pixelsResident()) continue;
        u.decoded = std::make_shared<Decoded>();
        ++ahead;
        // The job holds the texture and its result, never the preloader: it may run after the
        // preloader is gone (its result then reaches nobody).
        engine_.worker().post([texture = u.texture, mipmapped = u.mipmapped, decoded = u.decoded] {
            std::vector<std::uint8_t> rgba = texture->decodeAgain();
            std::vector<std::vector<std::uint8_t>> smaller;
            if (mipmapped && !rgba.empty())
                smaller = mipmapChain(rgba.data(), texture->width(), texture->height());
            std::lock_guard lock(decoded->mutex);
            decoded->rgba = std::move(rgba);
            decoded->smaller = std::move(smaller);
            decoded->finished = true;
        });
    }
}

void Preloader::material(std::shared_ptr<const Material> material, bool faceted) {
    if (!material) return;
    upload(material->texture, true);
    warms_.push_back(
        {std::move(material), nullptr, faceted, GlTextures::Wrap::Flat, engine_.sceneName()});
}

void Preloader::picture(TexturePtr texture, bool drawnSmaller) {
    if (!texture) return;
    // As the painter samples it: a GL that blends mipmap levels reads every picture through
    // them.
    const bool mipmapped = drawnSmaller || textures_.trilinear();
    upload(texture, mipmapped);
    warms_.push_back({nullptr, std::move(texture), false,
                      mipmapped ? GlTextures::Wrap::Clamp : GlTextures::Wrap::Flat,
                      engine_.sceneName()});
}

void Preloader::sky() {
    warms_.push_back({nullptr, nullptr, false, GlTextures::Wrap::Flat, engine_.sceneName()});
}

void Preloader::font(int pixelSize, bool bold) {
    faces_.emplace_back(pixelSize, bold);
}

bool Preloader::runWarm(Warm& w) {
    const Texture* texture = w.material ? w.material->texture.get() : w.picture.get();
    if (texture && !textures_.isUploaded(*texture)) {
        // Its decode may have failed: the first draw then handles the picture as it would
        // have without a preloader, and there is no state to warm ahead.
        const bool pending = std::any_of(uploads_.begin(), uploads_.end(), [&](const Upload& u) {
            return u.texture.get() == texture && !u.done;
        });
        if (pending) return false;
        w.done = true;
        return false;
    }
    w.done = true;
    StateKey key;
    if (w.material) {
        const Material& m = *w.material;
        key = {Renderer::programKind(m, w.faceted), m.transparent, texture,
               static_cast<int>(m.repeat ? GlTextures::Wrap::Repeat : GlTextures::Wrap::Clamp)};
    } else if (w.picture) {
        key = {-1, true, texture, static_cast<int>(w.wrap)};
    } else {
        key = {-2, false, nullptr, 0};
    }
    if (!warmed_.insert(key).second) return false;
    if (w.material)
        renderer_.warm(*w.material, w.faceted);
    else if (w.picture)
        painter_.warm(*w.picture, w.wrap);
    else
        renderer_.warmSky();
    ++counts_.warmed;
    return true;
}

void Preloader::releaseStale() {
    // A later scene is built: what the last one asked for it holds already, or never needed.
    const std::string& scene = engine_.sceneName();
    auto stale = [&](const auto& job) { return job.scene != scene; };
    for (const Upload& u : uploads_)
        if (stale(u) && !u.done) ++counts_.dropped;
    for (const Warm& w : warms_)
        if (stale(w) && !w.done) ++counts_.dropped;
    std::erase_if(uploads_, stale);
    std::erase_if(warms_, stale);
}

bool Preloader::step(double budgetMs) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    bool worked = false;
    auto spent = [&] {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count() >= budgetMs;
    };
    releaseStale();
    for (Upload& u : uploads_) {
        if (u.done) continue;
        if (textures_.isUploaded(*u.texture)) {
            // Drawn before its turn: uploaded by the draw.
            u.done = true;
            continue;
        }
        if (spent()) return worked;
        if (u.texture->pixelsResident()) {
            textures_.bind(*u.texture,
                           u.mipmapped ? GlTextures::Wrap::Clamp : GlTextures::Wrap::Flat);
            u.done = worked = true;
            continue;
        }
        if (!u.decoded) continue;
        {
            std::lock_guard lock(u.decoded->mutex);
            if (!u.decoded->finished) continue;
            textures_.upload(*u.texture, u.decoded->rgba, u.decoded->smaller);
            u.decoded->rgba = {};
            u.decoded->smaller = {};
        }
        if (textures_.isUploaded(*u.texture)) ++counts_.uploaded;
        u.done = worked = true;
        startDecodes();
    }
    startDecodes();
    // A face is opened from its file in a fraction of a millisecond; the library keeps it.
    while (!faces_.empty() && !spent()) {
        fonts_.font(faces_.back().first, faces_.back().second);
        faces_.pop_back();
    }
    for (Warm& w : warms_) {
        if (w.done) continue;
        if (spent()) return worked;
        worked = runWarm(w) || worked;
    }
    std::erase_if(uploads_, [](const Upload& u) { return u.done; });
    std::erase_if(warms_, [](const Warm& w) { return w.done; });
    return worked;
}

bool Preloader::idle() const {
    return uploads_.empty() && warms_.empty() && faces_.empty();
}

}  // namespace eng
