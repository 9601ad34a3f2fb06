// A texture: decoded RGBA pixels kept on the CPU (so sizes are known headless too) and, when a
// renderer runs, a GL texture uploaded on first use.
#pragma once

#include <cstdint>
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
    static std::shared_ptr<Texture> decode(const std::uint8_t* data, std::size_t size,
                                           const std::string& what,
                                           std::int64_t maxPixels = kMaxPixels);
    static std::shared_ptr<Texture> fromPixels(int width, int height,
                                               std::vector<std::uint8_t> rgba, std::string name);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& name() const { return name_; }
    // Rows top to bottom, 4 bytes a pixel, R G B A.
    const std::vector<std::uint8_t>& pixels() const { return rgba_; }

    // GL side, owned by the renderer: 0 until uploaded. The renderer sets it through const
    // pointers too (drawing takes `const Texture*`), hence mutable.
    mutable unsigned glId = 0;

    ~Texture();

  private:
    Texture() = default;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> rgba_;
    std::string name_;
};

using TexturePtr = std::shared_ptr<Texture>;

// Textures by resource path ("Ball/1" loads Ball/1.png), each decoded once and shared.
// A missing or corrupt texture answers none (logged once) and the screen keeps going.
class TextureCache {
  public:
    explicit TextureCache(Resources& resources) : resources_(resources) {}
    TexturePtr load(std::string_view path);
    void clear() { cache_.clear(); }
    std::size_t size() const { return cache_.size(); }

  private:
    Resources& resources_;
    std::unordered_map<std::string, TexturePtr> cache_;
};

}  // namespace eng
