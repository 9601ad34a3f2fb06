#include "engine/core/LaunchValues.h"

#include <utility>

namespace eng {

namespace {

struct Entry {
    std::string holder;
    LaunchValues::Reset reset;
};

// Built on first use, so registrations from any translation unit's static initialisation
// find it ready.
std::vector<Entry>& registry() {
    static std::vector<Entry> entries;
    return entries;
}

}  // namespace

LaunchValues::LaunchValues(const char* holder, Reset reset) {
    for (const Entry& e : registry())
        if (e.holder == holder) return;
    registry().push_back({holder, reset});
}

void LaunchValues::resetAll() {
    for (const Entry& e : registry()) e.reset();
}

std::vector<std::string> LaunchValues::holders() {
    std::vector<std::string> names;
    for (const Entry& e : registry()) names.push_back(e.holder);
    return names;
}

}  // namespace eng
