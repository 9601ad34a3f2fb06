// A verifier-shaped child for the server's tests: it speaks the verifier protocol (frames
// of a 4-byte little-endian length and a replay on stdin, one answer line each on stdout)
// but its "replays" are commands that say what to answer or how to misbehave:
//   ok <Gamecode> <score>    answer that the game re-simulated to this
//   refuse <reason>          answer a refusal
//   sleep <ms> <Gamecode> <score>   answer ok after a while
//   crash | hang | spin | allocate | garbage | twice | quit
// Each frame's process id is appended to the file named by HOOPS_TEST_VERIFIER_LOG, so a
// test sees which process answered what.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

bool readExactly(void* out, size_t size) {
    return size == 0 || std::fread(out, 1, size, stdin) == size;
}

void answer(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main() {
    for (;;) {
        unsigned char header[4];
        if (!readExactly(header, 4)) return 0;
        std::uint32_t length = header[0] | (header[1] << 8) | (header[2] << 16) |
                               (static_cast<std::uint32_t>(header[3]) << 24);
        std::string replay(length, '\0');
        if (!readExactly(replay.data(), length)) return 3;
        if (const char* log = std::getenv("HOOPS_TEST_VERIFIER_LOG")) {
            if (FILE* out = std::fopen(log, "a")) {
                std::fprintf(out, "%d\n", static_cast<int>(getpid()));
                std::fclose(out);
            }
        }
        std::istringstream words(replay);
        std::string command;
        words >> command;
        if (command == "ok") {
            std::string board, score;
            words >> board >> score;
            answer("ok " + board + " " + score);
        } else if (command == "refuse") {
            std::string reason;
            std::getline(words >> std::ws, reason);
            answer("refused " + reason);
        } else if (command == "sleep") {
            int ms = 0;
            std::string board, score;
            words >> ms >> board >> score;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            answer("ok " + board + " " + score);
        } else if (command == "crash") {
            raise(SIGSEGV);
        } else if (command == "hang") {
            for (;;) pause();
        } else if (command == "spin") {
            volatile std::uint64_t turns = 0;
            for (;;) turns = turns + 1;
        } else if (command == "allocate") {
            std::vector<std::unique_ptr<char[]>> held;
            for (;;) {
                held.emplace_back(new char[16 << 20]);
                std::memset(held.back().get(), 1, 16 << 20);
            }
        } else if (command == "garbage") {
            answer("\x01what is a replay\x02");
        } else if (command == "twice") {
            answer("ok BasketBall_classic 1\nok BasketBall_classic 2");
        } else if (command == "quit") {
            return 0;
        } else {
            answer("refused not a test command");
        }
    }
}
