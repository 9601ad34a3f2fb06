// Scenes for developing and testing the engine, apart from the game: the app offers them with
// --start-scene, the tests and benchmarks run them.
#pragma once

namespace eng {
class Engine;
}

namespace dev {

// Registers "TestScene" and "Showcase".
void registerDevScenes(eng::Engine& engine);

// A small scene that exercises the engine on its own: touches, a tap target, a routine,
// preferences, a kept object and a reload on the back key. Tests and the runner's demo use it.
void buildTestScene(eng::Engine& engine);
// The drawing layer's look: meshes, materials, light, text and the retained UI.
void buildShowcase(eng::Engine& engine);

}  // namespace dev
