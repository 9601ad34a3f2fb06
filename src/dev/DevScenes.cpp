/*
 * Gives the engine two scene builders by name, ready for --start-scene.
 */
#include "dev/DevScenes.h"

#include "engine/core/Engine.h"

namespace dev {

void registerDevScenes(eng::Engine& engine) {
    engine.registerScene("TestScene", buildTestScene);
    engine.registerScene("Showcase", buildShowcase);
}

}  // namespace dev
