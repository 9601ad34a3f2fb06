#include "engine/render/DownloadedPicture.h"

#include <spng.h>

#include <cstring>
#include <ctime>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Worker.h"

namespace eng {

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Counts only the time this thread spends on a processor, so a preempted decode is not charged for
// the wait. Both readings of a difference must come from the same thread.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct SpngContext {
    spng_ctx* ctx = spng_ctx_new(0);
    ~SpngContext() { spng_ctx_free(ctx); }
};

}  // namespace

DecodedPicture decodeDownloadedPng(const std::uint8_t* data, std::size_t size,
                                   std::int64_t maxPixels) {
    DecodedPicture out;
    auto refuse = [&out](std::string why) {
        out.error = std::move(why);
        return std::move(out);
    };
    if (!data || size < sizeof kPngSignature ||
        std::memcmp(data, kPngSignature, sizeof kPngSignature) != 0)
        return refuse("not a PNG picture");
    SpngContext spng;
    if (!spng.ctx) return refuse("the PNG decoder could not start");
    // The limits come before the decoder reads a byte: no size it is told can make it allocate
    // more than they allow.
    spng_set_image_limits(spng.ctx, kMaxDownloadedSide, kMaxDownloadedSide);
    spng_set_chunk_limits(spng.ctx, kMaxPngChunkBytes, kMaxPngChunkCacheBytes);
    spng_set_crc_action(spng.ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    if (int rc = spng_set_png_buffer(spng.ctx, data, size))
        return refuse(fmt::format("damaged PNG: {}", spng_strerror(rc)));
    spng_ihdr ihdr{};
    if (int rc = spng_get_ihdr(spng.ctx, &ihdr)) {
        if (rc == SPNG_EUSER_WIDTH || rc == SPNG_EUSER_HEIGHT)
            return refuse(fmt::format("a side of more than {} pixels", kMaxDownloadedSide));
        return refuse(fmt::format("damaged PNG: {}", spng_strerror(rc)));
    }
    // Widened to 64 bits before multiplying, so the product cannot overflow. With the default
    // limit 4096 x 256 is exactly 1048576 pixels and passes; 4096 x 257 is refused.
    const std::int64_t w = ihdr.width, h = ihdr.height;
    if (w * h > maxPixels)
        return refuse(
            fmt::format("{} x {} is more than the {} pixels a picture may have", w, h, maxPixels));
    std::size_t bytes = 0;
    if (int rc = spng_decoded_image_size(spng.ctx, SPNG_FMT_RGBA8, &bytes))
        return refuse(fmt::format("damaged PNG: {}", spng_strerror(rc)));
    if (bytes != static_cast<std::size_t>(w * h * 4))
        return refuse("damaged PNG: an unexpected decoded size");
    out.rgba.resize(bytes);
    if (int rc =
            spng_decode_image(spng.ctx, out.rgba.data(), bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)) {
        // A decode that fails midway may leave partly written pixels; they go, since rgba must be
        // empty whenever error is set.
        out.rgba.clear();
        return refuse(fmt::format("damaged PNG: {}", spng_strerror(rc)));
    }
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    return out;
}

void PictureDecode::run() {
    const double start = threadCpuMs();
    result_ = decodeDownloadedPng(reinterpret_cast<const std::uint8_t*>(bytes_.data()),
                                  bytes_.size(), maxPixels_);
    decodeMs_ = threadCpuMs() - start;
    // The bytes stay (a fraction of the pixels) for the texture to decode again; a refused
    // picture has no use for them.
    if (!result_.ok()) std::string().swap(bytes_);
    // Stays last: the release store pairs with the acquire load in done(), publishing result_,
    // bytes_ and decodeMs_ to the thread that sees true.
    done_.store(true, std::memory_order_release);
}

TexturePtr PictureDecode::texture() {
    if (!done()) return nullptr;
    ENG_WARN_RETURN_IF(!result_.ok(), nullptr, "picture '{}' is refused: {}", what_, result_.error);
    if (result_.rgba.empty()) return nullptr;  // taken before
    // Once the GL has the pixels they go; a new GL context decodes them again, on this thread.
    auto encoded = std::make_shared<const std::string>(std::move(bytes_));
    return Texture::fromPixels(
        result_.width, result_.height, std::move(result_.rgba), what_,
        [encoded, maxPixels = maxPixels_] {
            return decodeDownloadedPng(reinterpret_cast<const std::uint8_t*>(encoded->data()),
                                       encoded->size(), maxPixels)
                .rgba;
        });
}

std::shared_ptr<PictureDecode> decodePictureInBackground(Worker& worker, std::string bytes,
                                                         std::string what, std::int64_t maxPixels) {
    auto picture = std::make_shared<PictureDecode>(std::move(bytes), std::move(what), maxPixels);
    // The task holds its own reference, so the picture lives through run() even when the caller
    // drops it.
    worker.post([picture] { picture->run(); });
    return picture;
}

}  // namespace eng
