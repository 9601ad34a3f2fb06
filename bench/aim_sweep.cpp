// The aim sweep: for every distance step, zoom off and on, one throw for each sideways swipe
// length from -30 to +30 reference pixels, and a table of the windows: the swipes that score
// (with no miss inside), those that go in clean (touching neither rim nor board), and any miss
// within +-15 pixels.
//   hoops_aim_sweep            the table (markdown)
//   hoops_aim_sweep --each     every throw as well
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AimSweep.h"

namespace {

constexpr int kReach = 30;

// The widest window -n..n around a straight swipe whose throws all pass `ok`.
template <class Ok>
int window(const std::vector<aim::Outcome>& at, Ok ok) {
    int n = -1;
    while (n < kReach && ok(at[kReach + n + 1]) && ok(at[kReach - n - 1])) ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const bool each = argc > 1 && std::strcmp(argv[1], "--each") == 0;
    std::printf("| distance step | zoom | scores within | clean within | misses within +-15 |\n");
    std::printf("|---|---|---|---|---|\n");
    for (int far = 0; far < 3; ++far) {
        for (bool zoom : {false, true}) {
            std::vector<aim::Outcome> at;
            for (int dx = -kReach; dx <= kReach; ++dx) {
                at.push_back(aim::throwOnce(far, zoom, static_cast<float>(dx)).outcome);
                if (each)
                    std::fprintf(stderr, "far %d zoom %d dx %+d: %s\n", far, zoom, dx,
                                 aim::outcomeName(at.back()));
            }
            const int scores = window(at, [](aim::Outcome o) { return o != aim::Outcome::Miss; });
            const int clean = window(at, [](aim::Outcome o) { return o == aim::Outcome::Clean; });
            std::string misses;
            for (int dx = -15; dx <= 15; ++dx)
                if (at[kReach + dx] == aim::Outcome::Miss)
                    misses += (misses.empty() ? "" : ", ") + std::to_string(dx);
            auto range = [](int n) {
                return n < 0 ? std::string("none") : "+-" + std::to_string(n);
            };
            std::printf("| %d | %s | %s | %s | %s |\n", far, zoom ? "on" : "off",
                        range(scores).c_str(), range(clean).c_str(),
                        misses.empty() ? "none" : misses.c_str());
        }
    }
    return 0;
}
