// Pictures downloaded from a server (flags, the house promotion). Their bytes are hostile: only
// PNG is read, by libspng with its size and chunk limits set before it allocates anything, and
// every other format is refused from its first bytes. Decoding runs on the engine's worker
// thread so that no frame waits for it; the texture is made on the main thread:
//     auto picture = decodePictureInBackground(engine.worker(), request->body(), url, maxPixels);
//     co_await WaitPicture{picture};
//     TexturePtr texture = picture->texture();  // none, logged, for a refused picture
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/render/Texture.h"

namespace eng {

class Worker;

// A downloaded picture may have a million pixels (4 MB of RGBA), and no side over 4096.
inline constexpr std::int64_t kMaxDownloadedPixels = 1024 * 1024;
inline constexpr std::uint32_t kMaxDownloadedSide = 4096;
// The largest chunk a PNG of a downloaded size can hold, and the ancillary chunks (text,
// colour profile) the decoder may keep in all.
inline constexpr std::size_t kMaxPngChunkBytes = 1024 * 1024;
inline constexpr std::size_t kMaxPngChunkCacheBytes = 256 * 1024;

struct DecodedPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // rows top to bottom, R G B A
    std::string error;               // why it was refused, when rgba is empty
    bool ok() const { return error.empty(); }
};

// Decodes a PNG from memory into RGBA. Anything else, a PNG declaring more than `maxPixels`
// or a side over kMaxDownloadedSide, and a damaged PNG are refused with the reason.
DecodedPicture decodeDownloadedPng(const std::uint8_t* data, std::size_t size,
                                   std::int64_t maxPixels = kMaxDownloadedPixels);

class PictureDecode {
  public:
    PictureDecode(std::string bytes, std::string what, std::int64_t maxPixels)
        : bytes_(std::move(bytes)), what_(std::move(what)), maxPixels_(maxPixels) {}

    // On the worker.
    void run();
    bool done() const { return done_.load(std::memory_order_acquire); }
    // On the main thread once done: the picture as a texture, or none with a log line naming
    // it. The pixels move into the texture, so this answers once.
    TexturePtr texture();
    // Processor time the worker spent decoding, in milliseconds.
    double decodeMs() const { return decodeMs_; }
    const std::string& error() const { return result_.error; }

  private:
    std::string bytes_;
    std::string what_;
    std::int64_t maxPixels_;
    DecodedPicture result_;
    double decodeMs_ = 0.0;
    std::atomic<bool> done_{false};
};

std::shared_ptr<PictureDecode> decodePictureInBackground(
    Worker& worker, std::string bytes, std::string what,
    std::int64_t maxPixels = kMaxDownloadedPixels);

struct WaitPicture : RoutineWait {
    std::shared_ptr<PictureDecode> picture;
    explicit WaitPicture(std::shared_ptr<PictureDecode> p) : picture(std::move(p)) {}
    void await_suspend(Routine::HandleType h) const {
        auto p = picture;
        h.promise().ready = [p] { return !p || p->done(); };
    }
};

}  // namespace eng
