// The game's scenes, assembled in code, and their registration with the engine.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

namespace eng {
class Engine;
class GameObject;
struct Material;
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
// The court's looks, made afresh for each court (a scene may change its own), over the
// shared textures.
struct CourtMaterials {
    std::shared_ptr<eng::Material> wood, wall, steel, boardFace, orange, net, post, screenFrame,
        logo, sign, pennant, trophy;
    static CourtMaterials make(eng::Engine& engine);
    // Each with whether it is on a faceted mesh (a box, a plane: Renderer::faceted), once for
    // each way it is used.
    std::vector<std::pair<std::shared_ptr<eng::Material>, bool>> surfaces() const;
};
// The menu's floating ball, over the first ball's texture.
std::shared_ptr<eng::Material> previewBallMaterial(eng::Engine& engine);
// The main camera of the arena at the world origin, tagged "MainCamera", with its sky; the
// caller adds the controller that moves it.
eng::GameObject& makeArenaCamera(eng::Engine& engine, const glm::vec3& eulerAngles);

}  // namespace scenes
