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

struct ParkingEntry {
    LaunchValues::NewSet make;
    LaunchValues::SwapSet swap;
};

std::vector<ParkingEntry>& parkings() {
    static std::vector<ParkingEntry> entries;
    return entries;
}

}  // namespace

LaunchValues::Parking::Parking(NewSet make, SwapSet swap) {
    parkings().push_back({make, swap});
}

LaunchValues::Parked LaunchValues::park() {
    Parked parked;
    for (const ParkingEntry& e : parkings()) {
        std::shared_ptr<void> set = e.make();
        e.swap(set.get());
        parked.kept_.emplace_back(e.swap, std::move(set));
    }
    return parked;
}

void LaunchValues::Parked::restore() {
    if (restored_) return;
    restored_ = true;
    for (auto& [swap, set] : kept_) swap(set.get());
    kept_.clear();
}

LaunchValues::Parked::~Parked() {
    restore();
}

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
