// A texture: its size (known headless too), decoded RGBA pixels and, when a renderer runs, a GL
// texture uploaded on first use. Once the GL has the pixels the CPU copy is dropped; should
// they be needed again (a new GL context), they are decoded again from where they came from.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace eng {

class Resources;

class Texture : public std::enable_shared_from_this<Texture> {
  public:
    // Decoding refuses images with more pixels than this (4096 x 4096): a downloaded image
    // must not be able to take the game's memory.
    static constexpr std::int64_t kMaxPixels = 4096LL * 4096LL;

    // Decodes one of the game's own PNG or JPEG images from memory (downloaded pictures go
    // through DownloadedPicture.h); none, with a log line naming `what`, for another format or
    // a corrupt or oversize image. Sizes are checked from the headers before anything is
    // decoded, so a huge image costs no memory. `maxPixels` lowers the limit (a caller that
    // knows its images are small).
    // The encoded bytes are kept (an image file is a fraction of its pixels) to decode again.
    static std::shared_ptr<Texture> decode(const std::uint8_t* data, std::size_t size,
                                           const std::string& what,
                                           std::int64_t maxPixels = kMaxPixels);
    // Pixels made in code have no other copy: they are kept.
    static std::shared_ptr<Texture> fromPixels(int width, int height,
                                               std::vector<std::uint8_t> rgba, std::string name);
    // Answers the pixels of an image again, or an empty vector when that is no longer possible.
    using Reload = std::function<std::vector<std::uint8_t>()>;
    // Pixels that `reload` can decode again: released after upload.
    static std::shared_ptr<Texture> fromPixels(int width, int height,
                                               std::vector<std::uint8_t> rgba, std::string name,
                                               Reload reload);
    // A texture of a known size whose pixels `reload` decodes when they are first needed.
    static std::shared_ptr<Texture> decodedOnUse(int width, int height, std::string name,
                                                 Reload reload);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& name() const { return name_; }
    // Rows top to bottom, 4 bytes a pixel, R G B A; decoded again if they were released (and
    // empty if that fails).
    const std::vector<std::uint8_t>& pixels() const;
    // Drops the CPU copy when it can be had again; the GL calls it once it has the pixels.
    void releasePixels() const;
    bool pixelsResident() const { return !rgba_.empty(); }
    // The pixels decoded afresh from where they came from, touching nothing of this texture, so
    // another thread may call it while the texture is drawn (the preloader's worker does);
    // empty when they cannot be had again or no longer fit the size.
    std::vector<std::uint8_t> decodeAgain() const;

    // GL side, owned by the renderer: 0 until uploaded. The renderer sets it through const
    // pointers too (drawing takes `const Texture*`), hence mutable.
    mutable unsigned glId = 0;

    ~Texture();

  private:
    Texture() = default;
    int width_ = 0, height_ = 0;
    mutable std::vector<std::uint8_t> rgba_;
    std::string name_;
    Reload reload_;
};

using TexturePtr = std::shared_ptr<Texture>;

// Textures by resource path ("Ball/1" loads Ball/1.png), each decoded once and shared.
// A missing or corrupt texture answers none (logged once) and the screen keeps going.
// `decodeOnUse` (the game's, windowed or headless) reads only the size from a PNG's or JPEG's
// header at load and decodes the pixels when the GL first needs them, so a dialog that is never
// opened costs neither the time nor the memory; a body found corrupt then draws as transparent
// (logged).
class TextureCache {
  public:
    explicit TextureCache(Resources& resources, bool decodeOnUse = false)
        : resources_(resources), decodeOnUse_(decodeOnUse) {}
    TexturePtr load(std::string_view path);
    void clear() { cache_.clear(); }
    // Forgets the textures nothing else holds (the GL frees them at its next sweep); a new
    // scene does this, so that the last one's pictures do not stay beside its own. Answers
    // how many went.
    std::size_t dropUnused();
    std::size_t size() const { return cache_.size(); }

  private:
    Resources& resources_;
    bool decodeOnUse_;
    std::unordered_map<std::string, TexturePtr> cache_;
};

}  // namespace eng
