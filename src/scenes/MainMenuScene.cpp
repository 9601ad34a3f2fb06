// "MainMenu": the court seen from the shooting spot with the preview ball floating in front,
// and over it the menu "MainMenuCanvas" with its settings and about panels, the selection panel
// "ModesSelection" (three modes, then time, music and ball) with its dialogs "TimeSelection",
// "SoundSelectionPopup" and "Ball_SelectionDlg", the language dialog, the leaderboard dialog
// "LeaderBoardDlg", the start/exit dialog and the rate-us dialog. Every button is named after
// what it does, so a script can click it.
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiBuild.h"
#include "gameplay/CameraControllers.h"
#include "gameplay/CourtMovers.h"
#include "gameplay/Look.h"
#include "leaderboard/ScoreModuleHandler.h"
#include "scenes/Preload.h"
#include "scenes/Scenes.h"
#include "screens/AudioPlayers.h"
#include "screens/LanguageLoader.h"
#include "screens/LanguageSelectionDlg.h"
#include "screens/LevelSelection.h"
#include "screens/MainMenu.h"
#include "screens/RateUsHandler.h"
#include "screens/SplashScene.h"
#include "screens/TarnStartExitDlgHandler.h"

namespace scenes {

namespace {

using eng::Engine;
using eng::GameObject;

void buildMainMenu(Engine& e) {
    makeAudioPlayers(e);
    // The kept loader the launch makes, for a menu opened on its own; first, so the menu's
    // texts are built in the chosen language.
    if (!e.find("LanguageLoader")) makeLanguageLoader(e);

    // The court of the game, without the stand: the preview ball floats in its place.
    buildCourt(e);
    // The menu has its title in front, so the screen over the hall goes too.
    for (const char* name : {"Stand", "Jumbotron"})
        if (GameObject* o = e.find(name)) o->setActive(false);
    // Tilted down a little, so the hoop stands clear of the panel, under the title.
    GameObject& cam = makeArenaCamera(e, {9, 0, 0});
    auto& idle = cam.addComponent<CameraController>();
    idle._HorizontalDistance = 0.06f;
    idle._VerticalDistance = 1.2f;
    idle._SpeedX = 0.008f;
    idle._SpeedRotation = 0.04f;
    // A child of the camera, so it stays in place while the camera idles.
    GameObject& ball = e.createObject("PreviewBall", &cam);
    ball.transform().setLocalPosition({0, 0.52f, 5.0f});
    ball.addComponent<eng::MeshRenderer>(eng::Mesh::sphere(0.44f, 48, 24), previewBallMaterial(e));
    ball.addComponent<rotation>().z = 0.9f;

    const look::Sprites sprites = look::Sprites::load(e);
    LevelSelection& panel = buildSelectionPanel(e, sprites);
    panel._Court = e.find("Floor");
    panel._Goal = e.find("Hoop");
    panel._Board = e.find("Backboard");
    panel._BallSelected = &ball;
    buildLeaderBoardDialog(e);
    // After the panel, so that the panel's components have woken when the menu hides it.
    eng::GameObject& menuFrame = buildMainMenuScreens(e, sprites);
    // The leaderboard from the panel too, on the mode it showed last; below the band a banner
    // at the top takes.
    if (GameObject* frame = e.find("ModesFrame"))
        if (auto* menu = e.find(MainMenu::OBJECT)->getComponent<MainMenu>()) {
            eng::Button& top = look::button(e, *frame, "SelectionLeaderboardButton",
                                            {eng::ui::kTopLeft, {52, -86}, {88, 52}}, sprites.blue,
                                            sprites.bluePressed, *menu, &MainMenu::ButtonClicked,
                                            MainMenu::BUTTON_ID_SCORE);
            eng::ui::makeText(e, top.gameObject(), "Text", eng::ui::fill(4),
                              eng::TextKey{"world_top_ten"},
                              {.fontSize = 13,
                               .align = eng::TextAlign::MiddleCenter,
                               .wrap = true,
                               .bold = true,
                               .color = look::WHITE});
        }
    // The language dialog over the menu, opened by the flag beside the settings button.
    buildLanguageDialog(e, eng::ui::makeCanvas(e, "LanguageCanvas", 25), menuFrame,
                        {eng::ui::kTop, {104, -630}, {111, 74}});
    buildStartExitDialog(e, sprites);
    buildRateUsDialog(e, sprites);
    preload(e, gamePreloads);
}

}  // namespace

std::shared_ptr<eng::Material> previewBallMaterial(Engine& e) {
    auto surface = eng::Material::textured(look::texture(e, "Ball/1"));
    surface->specular = 0.35f;
    return surface;
}

void registerMainMenu(Engine& engine) {
    engine.registerScene("MainMenu", buildMainMenu);
    engine.trace().addStateWriter([](eng::Json& j) {
        j["ModesSelection"] =
            SplashScene::mLevelSceneGO.isSet() && SplashScene::mLevelSceneGO->activeInHierarchy();
        j["LeaderBoardDlg"] = ScoreModuleHandler::IsVisible();
    });
}

}  // namespace scenes
