#include "scenes/Runtime.h"

#include "engine/audio/AudioDevice.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/UiSystem.h"

namespace scenes {

GameServices::GameServices(eng::Engine& engine, bool headless)
    : physics(eng::physics::install(engine)),
      audio(eng::audio::install(engine, headless)),
      ui(eng::ui::install(engine)) {}

GameServices::~GameServices() {
    // The UI and audio hold components' handles; they go before the world they refer to.
    ui.reset();
    audio.reset();
    physics.reset();
}

}  // namespace scenes
