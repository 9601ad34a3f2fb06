#include "android/PlatformBackend.h"

#include "android/DesktopBackend.h"
#include "engine/core/Engine.h"

namespace platform {

namespace {

// The backend made when the app installed none. A new engine gets a new one; the old one
// leaves alone an engine that never registered it.
std::unique_ptr<PlatformBackend> gMadeOnDemand;

}  // namespace

PlatformBackend& PlatformBackend::current() {
    eng::Engine& engine = eng::Engine::instance();
    if (PlatformBackend* installed = engine.service<PlatformBackend>()) return *installed;
    gMadeOnDemand.reset();
    gMadeOnDemand = std::make_unique<DesktopBackend>(engine);
    return *gMadeOnDemand;
}

}  // namespace platform
