#include "ads/AdNetwork.h"

#include <stdexcept>

#include "ads/HouseAdNetwork.h"
#include "engine/core/Engine.h"

namespace {

// The desktop's networks, made for an engine that has none installed; kept with the engine
// that asked first, and made again for a later engine.
struct DefaultNetworks {
    HouseAdNetwork first{"google"};
    HouseAdNetwork second{"facebook"};
};

struct Installed {
    AdNetwork* first = nullptr;
    AdNetwork* second = nullptr;
    std::unique_ptr<DefaultNetworks> owned;
};

Installed& installed() {
    eng::Engine* engine = eng::Engine::tryInstance();
    if (!engine) throw std::logic_error("no engine runs: there is no ad network");
    if (auto* mine = engine->service<Installed>()) return *mine;
    // One default set per engine: the engine only keeps a pointer, so it lives here, replaced
    // when a later engine asks.
    static Installed defaults;
    static const eng::Engine* owner = nullptr;
    if (owner != engine || !defaults.owned) {
        defaults.owned = std::make_unique<DefaultNetworks>();
        defaults.first = &defaults.owned->first;
        defaults.second = &defaults.owned->second;
        owner = engine;
    }
    engine->setService(&defaults);
    return defaults;
}

}  // namespace

AdNetwork& AdNetworks::first() {
    return *installed().first;
}

AdNetwork& AdNetworks::second() {
    return *installed().second;
}

namespace {
Installed& slotFor(eng::Engine& engine) {
    static Installed slot;
    engine.setService(&slot);
    return slot;
}
}  // namespace

AdNetworks::AdNetworks(AdNetwork& first, AdNetwork& second) : first_(&first), second_(&second) {
    Installed& slot = slotFor(eng::Engine::instance());
    slot.first = first_;
    slot.second = second_;
}

AdNetworks::~AdNetworks() {
    if (eng::Engine* engine = eng::Engine::tryInstance()) engine->setService<Installed>(nullptr);
}
