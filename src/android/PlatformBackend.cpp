#include "android/PlatformBackend.h"

#if defined(__EMSCRIPTEN__)
#include "android/BrowserBackend.h"
#else
#include "android/DesktopBackend.h"
#endif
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
#if defined(__EMSCRIPTEN__)
    gMadeOnDemand = std::make_unique<BrowserBackend>(engine);
#else
    gMadeOnDemand = std::make_unique<DesktopBackend>(engine);
#endif
    return *gMadeOnDemand;
}

}  // namespace platform
