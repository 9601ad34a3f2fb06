// Input scripts (--input): events in time order with finite times and positions, or one error
// naming the file and the line.
#include <cmath>

#include "FuzzCheck.h"
#include "engine/core/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto script = eng::InputScript::parse(fuzzText(data, size), "fuzz.txt", error);
    if (!script) {
        FUZZ_CHECK(error.starts_with("fuzz.txt:"));
        return 0;
    }
    double last = 0.0;
    for (const eng::ScriptEvent& e : script->events) {
        FUZZ_CHECK(std::isfinite(e.time) && e.time >= last);
        FUZZ_CHECK(std::isfinite(e.x) && std::isfinite(e.y));
        // Tab's finger is its direction; every other event's is a finger or a count.
        if (e.kind == eng::ScriptEvent::Kind::Tab)
            FUZZ_CHECK(e.finger == 1 || e.finger == -1);
        else
            FUZZ_CHECK(e.finger >= 0);
        last = e.time;
    }
    return 0;
}
