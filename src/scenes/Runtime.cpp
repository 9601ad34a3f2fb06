#include "scenes/Runtime.h"

#include "engine/audio/AudioDevice.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/UiSystem.h"

namespace scenes {

GameServices::GameServices(eng::Engine& engine, bool headless, eng::AudioDevice* sharedAudio)
    : physics(eng::physics::install(engine)),
      audio(sharedAudio ? nullptr : eng::audio::install(engine, headless)),
      ui(eng::ui::install(engine)),
      engine_(engine),
      sharedAudio_(sharedAudio) {
    if (sharedAudio_) engine_.setService<eng::AudioDevice>(sharedAudio_);
}

GameServices::~GameServices() {
    // The UI and audio hold components' handles; they go before the world they refer to.
    ui.reset();
    audio.reset();
    if (sharedAudio_) engine_.setService<eng::AudioDevice>(nullptr);
    physics.reset();
}

}  // namespace scenes
