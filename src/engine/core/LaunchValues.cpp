#include "engine/core/LaunchValues.h"

#include <utility>

namespace eng {

namespace {

struct Entry {
    std::string holder;
    LaunchValues::Reset reset;
    LaunchValues::List list;
};

// Built on first use, so registrations from any translation unit's static initialisation
// find it ready.
std::vector<Entry>& registry() {
    static std::vector<Entry> entries;
    return entries;
}

}  // namespace

LaunchValues::LaunchValues(const char* holder, Reset reset, List list) {
    for (const Entry& e : registry())
        if (e.holder == holder) return;
    registry().push_back({holder, reset, list});
}

void LaunchValues::resetAll() {
    for (const Entry& e : registry()) e.reset();
}

std::vector<std::string> LaunchValues::holders() {
    std::vector<std::string> names;
    for (const Entry& e : registry()) names.push_back(e.holder);
    return names;
}

LaunchValues::Listing LaunchValues::values() {
    Listing out;
    for (const Entry& e : registry()) e.list(e.holder.c_str(), out);
    return out;
}

std::string launchValueText(bool v) {
    return v ? "true" : "false";
}

std::string launchValueText(std::int64_t v) {
    return std::to_string(v);
}

std::string launchValueText(const std::string& v) {
    return '"' + v + '"';
}

}  // namespace eng
