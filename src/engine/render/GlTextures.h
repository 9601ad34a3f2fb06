// Uploads textures to the GL on first use and frees the GL side of textures that are gone.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Texture.h"

namespace eng {

// The next smaller mipmap level of RGBA pixels (half each way, at least 1): the mean of the
// four pixels each new one covers, or, where a side is odd or already 1, the level above read
// bilinearly at the new pixel's centre, as a GL's own mipmap generation does.
std::vector<std::uint8_t> nextMipmapLevel(const std::uint8_t* rgba, int width, int height);
// Levels 1 and down to 1 x 1 of RGBA pixels, each made from the one above; any thread.
std::vector<std::vector<std::uint8_t>> mipmapChain(const std::uint8_t* rgba, int width, int height);

class GlTextures {
  public:
    // Clamp and Repeat sample through mipmaps (a floor seen far away, a picture drawn much
    // smaller than it is); Flat reads the top level alone, bilinear, clamped: a picture drawn at
    // about its own size, which through mipmaps would read the top level too.
    enum class Wrap { Clamp, Repeat, Flat };

    // `trilinear`: blend two mipmap levels (smooth, twice the texture reads); otherwise the
    // nearest level, which a software renderer can afford.
    explicit GlTextures(bool trilinear = true);
    ~GlTextures();
    GlTextures(const GlTextures&) = delete;
    GlTextures& operator=(const GlTextures&) = delete;

    // Binds the texture (uploading it the first time, and making its mipmaps the first time it
    // is sampled through them) to unit 0 with a sampler for `wrap`.
    void bind(const Texture& texture, Wrap wrap);
    // Uploads a texture that is not on the GL yet from pixels decoded ahead, with `smaller`
    // its mipmap chain (mipmapChain) or empty for a picture drawn at about its own size;
    // nothing when it is uploaded already or the pixels do not fit it. Leaves it bound.
    void upload(const Texture& texture, const std::vector<std::uint8_t>& rgba,
                const std::vector<std::vector<std::uint8_t>>& smaller);
    bool isUploaded(const Texture& texture) const { return texture.glId != 0; }
    // Binds a GL texture of the caller's own (one level, no mipmaps) with the Flat sampler.
    void bindFlat(unsigned glId);
    // Frees the GL textures of Texture objects that no longer exist; once a frame is plenty.
    void sweep();
    std::size_t uploaded() const { return entries_.size(); }
    bool trilinear() const { return trilinear_; }

  private:
    struct Entry {
        std::weak_ptr<const Texture> texture;
        unsigned id;
        bool mipmapped;
    };
    Entry* find(const Texture& texture);
    void create(const Texture& texture, const std::uint8_t* rgba,
                const std::vector<std::vector<std::uint8_t>>& smaller, bool mipmapped);
    std::vector<Entry> entries_;
    unsigned samplers_[3] = {0, 0, 0};
    bool trilinear_;
};

}  // namespace eng
