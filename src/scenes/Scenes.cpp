#include "scenes/Scenes.h"

#include "engine/core/Engine.h"

namespace scenes {

void buildShowcase(eng::Engine& engine);  // the drawing layer's look, in Showcase.cpp

void registerScenes(eng::Engine& engine) {
    engine.registerScene("TestScene", buildTestScene);
    engine.registerScene("Showcase", buildShowcase);
}

}  // namespace scenes
