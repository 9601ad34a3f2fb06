// Generational handles: the way objects and components refer to each other. A handle reads
// as unset once its target is gone, so a stale reference can never reach freed memory.
#pragma once

#include <cstdint>
#include <vector>

namespace eng {

struct Handle {
    std::uint32_t slot = 0;  // 0 is never used: a default handle is unset
    std::uint32_t generation = 0;
    // Which table made it: a handle kept in a static from an earlier engine (a test, a
    // restart) never resolves in a later one.
    std::uint32_t table = 0;
    explicit operator bool() const { return slot != 0; }
    friend bool operator==(const Handle&, const Handle&) = default;
};

// Slot table behind the handles. Removing a target bumps its slot's generation, which
// invalidates every handle to it at once.
class HandleTable {
  public:
    HandleTable();
    Handle add(void* target);
    void remove(Handle h);
    void* get(Handle h) const {
        if (h.slot == 0 || h.table != id_ || h.slot >= slots_.size()) return nullptr;
        const Slot& s = slots_[h.slot];
        return s.generation == h.generation ? s.target : nullptr;
    }

  private:
    struct Slot {
        void* target = nullptr;
        std::uint32_t generation = 0;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::uint32_t id_;
};

// Resolves a handle in the running engine; null when the target is gone or no engine runs.
void* resolveHandle(Handle h);

}  // namespace eng
