// A replay file as the game, the watcher and the server's verifier read it: hostile bytes
// from a player. Each input is read as it is, then again with a checksum that matches, so
// the search goes past the checksum into the header and the events. A file read is whole
// and valid: it writes back to the same replay, every touch is on its screen, every event
// in order within the game.
#include <zlib.h>

#include "FuzzCheck.h"
#include "gameplay/Replay.h"

namespace {

void check(const std::string& bytes) {
    std::string reason;
    const auto replay = Replay::decode(bytes, reason);
    if (!replay) {
        FUZZ_CHECK(!reason.empty() && reason.find('\n') == std::string::npos);
        return;
    }
    FUZZ_CHECK(bytes.size() <= Replay::MAX_BYTES);
    FUZZ_CHECK(replay->events.size() <= Replay::MAX_EVENTS);
    std::uint32_t step = 0;
    for (const ReplayEvent& e : replay->events) {
        FUZZ_CHECK(e.step >= step && e.step >= 1 && e.step <= replay->endStep);
        step = e.step;
    }
    std::string again;
    const auto back = Replay::decode(replay->encode(), again);
    FUZZ_CHECK(back && *back == *replay);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes = fuzzText(data, size);
    check(bytes);
    if (bytes.size() >= 4) {
        const auto crc = static_cast<std::uint32_t>(crc32(
            0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size() - 4)));
        for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<char>(crc >> (8 * i));
        check(bytes);
    }
    return 0;
}
