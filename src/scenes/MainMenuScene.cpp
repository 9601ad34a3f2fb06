// "MainMenu": the court seen from the shooting spot with the preview ball floating in front,
// and over it the selection panel "ModesSelection" (three modes, then time, music and ball)
// with its dialogs "TimeSelection", "SoundSelectionPopup" and "Ball_SelectionDlg", and the
// leaderboard dialog "LeaderBoardDlg" over everything. Every button is named after what it
// does, so a script can click it.
#include "ads/RequestTarnAdsFull.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiBuild.h"
#include "gameplay/CameraControllers.h"
#include "gameplay/CourtMovers.h"
#include "gameplay/Look.h"
#include "leaderboard/ScoreModuleHandler.h"
#include "scenes/Scenes.h"
#include "screens/AudioPlayers.h"
#include "screens/LanguageLoader.h"
#include "screens/LanguageSelectionDlg.h"
#include "screens/LevelSelection.h"
#include "screens/PanelMenu.h"
#include "screens/SplashScene.h"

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
    auto ballSurface = eng::Material::textured(look::texture(e, "Ball/1"));
    ballSurface->specular = 0.35f;
    ball.addComponent<eng::MeshRenderer>(eng::Mesh::sphere(0.44f, 48, 24), ballSurface);
    ball.addComponent<rotation>().z = 0.9f;

    LevelSelection& panel = buildSelectionPanel(e, look::Sprites::load(e));
    panel._Court = e.find("Floor");
    panel._Goal = e.find("Hoop");
    panel._Board = e.find("Backboard");
    panel._BallSelected = &ball;
    // The language dialog over the panel, opened by the flag in the panel's corner.
    if (GameObject* modes = e.find(LevelSelection::PANEL))
        if (GameObject* frame = e.find("ModesFrame")) buildLanguageDialog(e, *modes, *frame);

    buildLeaderBoardDialog(e);
    // Until the menu has its own screen: the leaderboard opens from the panel's corner, on the
    // mode it showed last, with the banner out of its way.
    if (GameObject* frame = e.find("ModesFrame")) {
        const look::Sprites sprites = look::Sprites::load(e);
        eng::Button& top = eng::ui::makeButton(
            e, *frame, "SelectionLeaderboardButton", {eng::ui::kTopLeft, {52, -34}, {88, 48}},
            sprites.blue, eng::TextKey{"world_top_ten", "WORLD TOP 10"},
            {.fontSize = 13,
             .align = eng::TextAlign::MiddleCenter,
             .wrap = true,
             .bold = true,
             .color = look::WHITE});
        top.setPressedSprite(sprites.bluePressed);
        top.onClick(
            [](int) {
                RequestTarnAdsFull::HideBannerAd();
                if (ScoreModuleHandler* board = ScoreModuleHandler::GetInstance())
                    board->showScoreScreen();
            },
            0);
    }

    e.createObject("MainMenu").addComponent<PanelMenu>();
}

}  // namespace

void registerMainMenu(Engine& engine) {
    engine.registerScene("MainMenu", buildMainMenu);
    engine.trace().addStateWriter([](eng::Json& j) {
        j["ModesSelection"] =
            SplashScene::mLevelSceneGO.isSet() && SplashScene::mLevelSceneGO->activeInHierarchy();
        j["LeaderBoardDlg"] = ScoreModuleHandler::IsVisible();
    });
}

}  // namespace scenes
