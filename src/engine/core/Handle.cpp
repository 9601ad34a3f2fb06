/*
 * Freed slots are reused, last freed first; the generation tells a new occupant's handle from a
 * stale one.
 */
#include "engine/core/Handle.h"

#include <atomic>

namespace eng {

HandleTable::HandleTable() {
    static std::atomic<std::uint32_t> tables{0};
    id_ = ++tables;
    slots_.push_back({});
}

Handle HandleTable::add(void* target) {
    std::uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    }
    slots_[slot].target = target;
    return Handle{slot, slots_[slot].generation, id_};
}

void HandleTable::remove(Handle h) {
    // A second remove of the same handle stops here, so a slot never enters the free list twice.
    if (get(h) == nullptr) return;
    Slot& s = slots_[h.slot];
    s.target = nullptr;
    ++s.generation;
    free_.push_back(h.slot);
}

}  // namespace eng
