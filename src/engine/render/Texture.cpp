#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstring>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace eng {

namespace {

// What is read of a picture whose pixels wait until they are used.
constexpr std::size_t kHeadBytes = 4096;

// The bytes are widened before the shift, since a byte of 0x80 or more shifted by 24 would
// overflow an int. 00 00 01 00 gives 256.
std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

// 64 bits wide, so a PNG's unsigned 32-bit sides fit without turning negative.
struct Size {
    std::int64_t w, h;
};

// The size a PNG declares in its header chunk, which must come first.
std::optional<Size> pngSize(const std::uint8_t* d, std::size_t n) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The header chunk's type is at bytes 12 to 15, the width at 16 to 19 and the height at 20 to
    // 23, hence at least 24 bytes.
    if (n < 24 || std::memcmp(d, kSignature, 8) != 0 || std::memcmp(d + 12, "IHDR", 4) != 0)
        return std::nullopt;
    return Size{bigEndian32(d + 16), bigEndian32(d + 20)};
}

// The size in a JPEG's start-of-frame segment, found by walking the segments before it.
std::optional<Size> jpegSize(const std::uint8_t* d, std::size_t n) {
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return std::nullopt;
    std::size_t i = 2;
    // The reads below go as far as d[i + 8], which this bound keeps inside the data.
    while (i + 9 < n) {
        if (d[i] != 0xFF) return std::nullopt;
        const std::uint8_t marker = d[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        const std::size_t length = (std::size_t{d[i + 2]} << 8) | d[i + 3];
        // SOF0..SOF15, except DHT (C4), JPG (C8) and DAC (CC), which share the range.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return Size{(std::int64_t{d[i + 7]} << 8) | d[i + 8],
                        (std::int64_t{d[i + 5]} << 8) | d[i + 6]};
        if (length < 2) return std::nullopt;
        // The length counts its own two bytes but not the two of the marker: a segment at 2 with
        // length 16 is followed by one at 20.
        i += 2 + length;
    }
    return std::nullopt;
}

bool refuseSize(std::int64_t w, std::int64_t h, std::int64_t maxPixels, const std::string& what) {
    ENG_WARN_RETURN_IF(w <= 0 || h <= 0, true,
                       "image '{}' is refused: it declares a size of {} x {}", what, w, h);
    ENG_WARN_RETURN_IF(
        w > maxPixels || h > maxPixels || w * h > maxPixels, true,
        "image '{}' is refused: {} x {} is more than the {} pixels an image may have", what, w, h,
        maxPixels);
    return false;
}

struct Decoded {
    int w = 0, h = 0;
    std::vector<std::uint8_t> pixels;
};

Decoded decodePixels(const std::uint8_t* data, std::size_t size, const std::string& what,
                     std::int64_t maxPixels) {
    ENG_WARN_RETURN_IF(!data || size == 0, {}, "image '{}' is empty", what);
    ENG_WARN_RETURN_IF(size > static_cast<std::size_t>(INT_MAX), {},
                       "image '{}' is refused: {} bytes is too large a file", what, size);
    std::optional<Size> declared = pngSize(data, size);
    if (!declared) declared = jpegSize(data, size);
    ENG_WARN_RETURN_IF(!declared, {}, "image '{}' is refused: it is neither a PNG nor a JPEG image",
                       what);
    if (refuseSize(declared->w, declared->h, maxPixels, what)) return {};

    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    SDL_Surface* decoded = rw ? IMG_Load_RW(rw, 1) : nullptr;
    ENG_WARN_RETURN_IF(!decoded, {}, "image '{}' cannot be decoded: {}", what, IMG_GetError());
    // The decoder's own idea of the size must agree with the limit too.
    if (refuseSize(decoded->w, decoded->h, maxPixels, what)) {
        SDL_FreeSurface(decoded);
        return {};
    }
    // A picture with alpha comes out of the decoder as RGBA already; converting it would be a
    // third copy of its pixels at once.
    SDL_Surface* rgba = decoded;
    if (decoded->format->format != SDL_PIXELFORMAT_RGBA32) {
        rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(decoded);
    }
    ENG_WARN_RETURN_IF(!rgba, {}, "image '{}' cannot be converted to RGBA: {}", what,
                       SDL_GetError());
    const int w = rgba->w, h = rgba->h;
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    std::vector<std::uint8_t> pixels(row * static_cast<std::size_t>(h));
    SDL_LockSurface(rgba);
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels.data() + row * static_cast<std::size_t>(y),
                    static_cast<const std::uint8_t*>(rgba->pixels) +
                        static_cast<std::ptrdiff_t>(rgba->pitch) * y,
                    row);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return {w, h, std::move(pixels)};
}

}  // namespace

// Does not delete glId: the GL object belongs to the renderer.
Texture::~Texture() = default;

std::shared_ptr<Texture> Texture::decode(const std::uint8_t* data, std::size_t size,
                                         const std::string& what, std::int64_t maxPixels) {
    Decoded d = decodePixels(data, size, what, maxPixels);
    if (d.pixels.empty()) return nullptr;
    // The caller's buffer may go away after this call, so the bytes are copied. The shared pointer
    // lets copies of the reload function share that one copy.
    auto encoded = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
    return fromPixels(d.w, d.h, std::move(d.pixels), what, [encoded, what, maxPixels] {
        return decodePixels(encoded->data(), encoded->size(), what, maxPixels).pixels;
    });
}

std::shared_ptr<Texture> Texture::fromPixels(int width, int height, std::vector<std::uint8_t> rgba,
                                             std::string name) {
    return fromPixels(width, height, std::move(rgba), std::move(name), nullptr);
}

std::vector<std::uint8_t> Texture::decodeAgain() const {
    if (!reload_) return {};
    std::vector<std::uint8_t> again = reload_();
    // The file may have changed since: only pixels of the same size will do.
    ENG_WARN_RETURN_IF(
        again.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4,
        {}, "texture '{}' cannot be decoded", name_);
    return again;
}

const std::vector<std::uint8_t>& Texture::pixels() const {
    // A failed decode leaves rgba_ empty, so the next call tries again. The reference returned is
    // to the member itself: releasePixels empties it under a caller who still holds it.
    if (rgba_.empty() && reload_) rgba_ = decodeAgain();
    return rgba_;
}

void Texture::releasePixels() const {
    // Swapping with a temporary frees the memory, where clear() would keep the capacity. Without a
    // reload function the pixels stay, being the only copy.
    if (reload_) std::vector<std::uint8_t>().swap(rgba_);
}

std::shared_ptr<Texture> Texture::fromPixels(int width, int height, std::vector<std::uint8_t> rgba,
                                             std::string name, Reload reload) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        logWarn("texture '{}': {} bytes do not make {} x {} RGBA pixels", name, rgba.size(), width,
                height);
        return nullptr;
    }
    // The constructor is private, so std::make_shared cannot be used here.
    auto t = std::shared_ptr<Texture>(new Texture());
    t->width_ = width;
    t->height_ = height;
    t->rgba_ = std::move(rgba);
    t->name_ = std::move(name);
    t->reload_ = std::move(reload);
    return t;
}

// Takes the size as given, unlike fromPixels, so the caller must have checked it; load does so
// with refuseSize. rgba_ stays empty until pixels() is called.
std::shared_ptr<Texture> Texture::decodedOnUse(int width, int height, std::string name,
                                               Reload reload) {
    auto t = std::shared_ptr<Texture>(new Texture());
    t->width_ = width;
    t->height_ = height;
    t->name_ = std::move(name);
    t->reload_ = std::move(reload);
    return t;
}

std::size_t TextureCache::dropUnused() {
    // A count of 1 means that only the cache holds the texture. Null entries are kept, so a path
    // that failed is not tried again.
    return std::erase_if(
        cache_, [](const auto& entry) { return entry.second && entry.second.use_count() == 1; });
}

TexturePtr TextureCache::load(std::string_view path) {
    std::string key(path);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    TexturePtr texture;
    // A missing file is logged by Resources, a corrupt one by decode; either is remembered as
    // none so that a screen asking every frame does not retry.
    // A cache that decodes on use needs only the size, which a PNG has in its first bytes
    // (a JPEG usually in its first few kilobytes); anything else is read whole.
    std::optional<std::vector<std::uint8_t>> bytes;
    if (decodeOnUse_) {
        bytes = resources_.head(path, {".png", ".jpg", ".jpeg"}, kHeadBytes);
        if (bytes && bytes->size() == kHeadBytes && !pngSize(bytes->data(), bytes->size()) &&
            !jpegSize(bytes->data(), bytes->size()))
            bytes = resources_.bytes(path, {".png", ".jpg", ".jpeg"});
    } else {
        bytes = resources_.bytes(path, {".png", ".jpg", ".jpeg"});
    }
    if (bytes) {
        // The file itself is where the pixels come from (again).
        Texture::Reload reload = [resources = resources_, key]() {
            auto again = resources.bytes(key, {".png", ".jpg", ".jpeg"});
            if (!again) return std::vector<std::uint8_t>{};
            return decodePixels(again->data(), again->size(), key, Texture::kMaxPixels).pixels;
        };
        std::optional<Size> declared = pngSize(bytes->data(), bytes->size());
        if (!declared) declared = jpegSize(bytes->data(), bytes->size());
        if (decodeOnUse_ && declared &&
            !refuseSize(declared->w, declared->h, Texture::kMaxPixels, key)) {
            texture = Texture::decodedOnUse(static_cast<int>(declared->w),
                                            static_cast<int>(declared->h), key, std::move(reload));
        } else if (!decodeOnUse_ || !declared) {
            Decoded d = decodePixels(bytes->data(), bytes->size(), key, Texture::kMaxPixels);
            if (!d.pixels.empty())
                texture =
                    Texture::fromPixels(d.w, d.h, std::move(d.pixels), key, std::move(reload));
        }
    }
    cache_.emplace(std::move(key), texture);
    return texture;
}

}  // namespace eng
