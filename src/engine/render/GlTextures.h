// Uploads textures to the GL on first use and frees the GL side of textures that are gone.
#pragma once

#include <memory>
#include <vector>

namespace eng {

class Texture;

class GlTextures {
  public:
    enum class Wrap { Clamp, Repeat };

    // `trilinear`: blend two mipmap levels (smooth, twice the texture reads); otherwise the
    // nearest level, which a software renderer can afford.
    explicit GlTextures(bool trilinear = true);
    ~GlTextures();
    GlTextures(const GlTextures&) = delete;
    GlTextures& operator=(const GlTextures&) = delete;

    // Binds the texture (uploading it the first time) to unit 0 with a sampler for `wrap`.
    void bind(const Texture& texture, Wrap wrap);
    // Frees the GL textures of Texture objects that no longer exist; once a frame is plenty.
    void sweep();
    std::size_t uploaded() const { return entries_.size(); }

  private:
    struct Entry {
        std::weak_ptr<const Texture> texture;
        unsigned id;
    };
    std::vector<Entry> entries_;
    unsigned samplers_[2] = {0, 0};
};

}  // namespace eng
