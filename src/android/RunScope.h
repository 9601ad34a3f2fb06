// The statics of the bridge and the house promotion hold for one run of the game, and a run
// is the life of one engine. A test that starts a fresh engine starts a fresh run: listeners
// and flags left by the components of an engine that is gone must not carry over.
#pragma once

#include "engine/core/Engine.h"

namespace platform {

template <class Owner>
struct RunMarker {
    static inline RunMarker instance;
};

// True the first time it is asked for `Owner` while the running engine lives. A new engine
// starts without the marker even if it sits where the last one was, so reusing an address
// cannot pass for the same run. False when no engine runs.
template <class Owner>
bool beginsNewRun() {
    eng::Engine* engine = eng::Engine::tryInstance();
    if (!engine || engine->service<RunMarker<Owner>>() == &RunMarker<Owner>::instance) return false;
    engine->setService(&RunMarker<Owner>::instance);
    return true;
}

}  // namespace platform
