// The game's scenes, assembled in code, and their registration with the engine.
#pragma once

#include <glm/vec3.hpp>

namespace eng {
class Engine;
class GameObject;
}  // namespace eng

namespace scenes {

// The scene `hoops` opens with no --start-scene.
inline constexpr const char* kLaunchScene = "Splash";

void registerScenes(eng::Engine& engine);

// "Splash": the launch scene, which makes the objects kept for the whole run.
void buildLaunch(eng::Engine& engine);
// "MainMenu" with its selection panel, and what the end-of-run record says of it.
void registerMainMenu(eng::Engine& engine);

// "MainGame": the court, the hoop, the ball, the cameras, the head-up display and the dialogs
// of a game.
void buildMainGame(eng::Engine& engine);

// The court, the hoop, the stand and the life around them: the 3D world of the game scene,
// which the menu shows behind its panels too.
void buildCourt(eng::Engine& engine);
// The main camera of the arena at the world origin, tagged "MainCamera", with its sky; the
// caller adds the controller that moves it.
eng::GameObject& makeArenaCamera(eng::Engine& engine, const glm::vec3& eulerAngles);

}  // namespace scenes
