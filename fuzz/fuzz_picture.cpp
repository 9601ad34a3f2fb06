// Downloaded pictures: a PNG within the limits decodes to exactly its pixels; anything else is
// refused with a reason.
#include "FuzzCheck.h"
#include "engine/render/DownloadedPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const eng::DecodedPicture picture = eng::decodeDownloadedPng(data, size);
    if (!picture.ok()) {
        FUZZ_CHECK(picture.rgba.empty());
        return 0;
    }
    const auto w = static_cast<std::int64_t>(picture.width);
    const auto h = static_cast<std::int64_t>(picture.height);
    FUZZ_CHECK(w > 0 && h > 0 && w * h <= eng::kMaxDownloadedPixels);
    FUZZ_CHECK(picture.rgba.size() == static_cast<std::size_t>(w * h * 4));
    return 0;
}
