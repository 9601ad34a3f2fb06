// The engine services the game's scenes run on, besides drawing: physics, audio and the
// retained UI. The app and the tests create one after the engine and drop it before.
#pragma once

#include <memory>

namespace eng {
class AudioDevice;
class Engine;
class PhysicsWorld;
class UiSystem;
}  // namespace eng

namespace scenes {

struct GameServices {
    // `sharedAudio`: another engine's sound device to play through (a replay watched in the
    // menu's window); none makes one of its own.
    GameServices(eng::Engine& engine, bool headless, eng::AudioDevice* sharedAudio = nullptr);
    ~GameServices();
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;

    std::unique_ptr<eng::PhysicsWorld> physics;
    std::unique_ptr<eng::AudioDevice> audio;
    std::unique_ptr<eng::UiSystem> ui;

  private:
    eng::Engine& engine_;
    eng::AudioDevice* sharedAudio_;
};

}  // namespace scenes
