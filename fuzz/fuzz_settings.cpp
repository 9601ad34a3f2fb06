// The --settings TOML file: applied whole, or refused with an error naming the file.
#include "FuzzCheck.h"
#include "engine/core/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    eng::Settings settings;
    const auto before = settings.all();
    std::string error;
    const bool loaded = settings.loadString(fuzzText(data, size), "fuzz.toml", error);
    if (!loaded) {
        FUZZ_CHECK(error.find("fuzz.toml") != std::string::npos);
        FUZZ_CHECK(settings.all() == before);  // nothing is applied from a refused file
    }
    // The keys stay the built-in ones, each with its type.
    FUZZ_CHECK(settings.all().size() == before.size());
    for (const auto& [key, value] : before)
        FUZZ_CHECK(settings.all().at(key).index() == value.index());
    return 0;
}
