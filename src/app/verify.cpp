// hoops-verify: re-simulates replays for the score server, headless, one process for many.
// Reads from stdin frames of a 4-byte little-endian length and that many bytes of one replay
// file; answers each with one line on stdout, "ok <Gamecode> <score>" or "refused <reason>",
// flushed at once; exits 0 at the end of its input. The server keeps processor time and memory
// in bounds around it; a frame longer than a replay can be is refused unread.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "gameplay/Replay.h"
#include "scenes/ReplayRun.h"

namespace {

// Reads exactly `n` bytes into `out` (n = 0 reads nothing); false at the end of input.
bool readExactly(void* out, std::size_t n) {
    auto* at = static_cast<char*>(out);
    while (n > 0) {
        const ssize_t got = ::read(STDIN_FILENO, at, n);
        if (got <= 0) return false;
        at += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// Reads and forgets `n` bytes; false at the end of input.
bool skip(std::size_t n) {
    char buffer[4096];
    while (n > 0) {
        const std::size_t part = n < sizeof buffer ? n : sizeof buffer;
        if (!readExactly(buffer, part)) return false;
        n -= part;
    }
    return true;
}

void answer(const std::string& line) {
    std::string one = line;
    for (char& c : one)
        if (c == '\n' || c == '\r') c = ' ';
    std::fputs(one.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    eng::setLogQuiet(true);
    std::filesystem::path assets = eng::Resources::defaultRoot();
    if (argc == 3 && std::string(argv[1]) == "--assets") {
        assets = argv[2];
    } else if (argc != 1) {
        std::fprintf(stderr,
                     "usage: hoops-verify [--assets DIR]\n"
                     "Reads replays framed by a 4-byte little-endian length on stdin and answers\n"
                     "each with \"ok <Gamecode> <score>\" or \"refused <reason>\" on stdout.\n");
        return 2;
    }
    for (;;) {
        unsigned char head[4];
        if (!readExactly(head, sizeof head)) return 0;
        const std::uint32_t length =
            static_cast<std::uint32_t>(head[0]) | static_cast<std::uint32_t>(head[1]) << 8 |
            static_cast<std::uint32_t>(head[2]) << 16 | static_cast<std::uint32_t>(head[3]) << 24;
        if (length > Replay::MAX_BYTES) {
            if (!skip(length)) return 0;
            answer("refused too large: " + std::to_string(length) +
                   " bytes, a replay has at most " + std::to_string(Replay::MAX_BYTES));
            continue;
        }
        std::string bytes(length, '\0');
        if (!readExactly(bytes.data(), length)) return 0;
        try {
            answer(scenes::verifyReplay(bytes, assets));
        } catch (const std::exception& e) {
            answer(std::string("refused the game could not be played: ") + e.what());
        }
    }
}
