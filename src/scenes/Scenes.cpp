#include "scenes/Scenes.h"

#include "engine/core/Engine.h"

namespace scenes {

void registerScenes(eng::Engine& engine) {
    engine.registerScene("TestScene", buildTestScene);
}

}  // namespace scenes
