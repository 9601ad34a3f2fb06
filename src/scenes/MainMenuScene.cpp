// "MainMenu": the court seen from the shooting spot with the preview ball floating in front,
// and over it the selection panel "ModesSelection" (three modes, then time, music and ball)
// with its dialogs "TimeSelection", "SoundSelectionPopup" and "Ball_SelectionDlg". Every
// button is named after what it does, so a script can click it.
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "gameplay/CameraControllers.h"
#include "gameplay/CourtMovers.h"
#include "gameplay/GameModel.h"
#include "scenes/Scenes.h"
#include "screens/AudioPlayers.h"
#include "screens/LevelSelection.h"
#include "screens/SplashScene.h"

namespace scenes {

// A screen-filling element that keeps the reference screen's proportions (in Launch.cpp).
eng::GameObject& makeReferenceFrame(eng::Engine& engine, eng::GameObject& parent, std::string name,
                                    bool cover);

namespace {

using eng::Color;
using eng::Engine;
using eng::GameObject;
namespace ui = eng::ui;

constexpr Color kInk{0.106f, 0.165f, 0.29f, 1};
constexpr Color kWhite{1, 1, 1, 1};

// The menu until it has screens of its own: it opens on the selection panel with the panel's
// dialogs closed, keeps the shared panel references up to date, and the back key quits. The
// scene-flow flags stay as the game set them, for the menu's own screens to read.
class PanelMenu : public eng::Component {
  public:
    void awake() override {
        Engine& e = Engine::instance();
        SplashScene::mLevelSceneGO = e.find("ModesSelection");
        SplashScene::ShowLevelScene();
        SplashScene::mTimeSelectionDlg1 = e.find("TimeSelection");
        SplashScene::mMusicSelectionDlg1 = e.find("SoundSelectionPopup");
        for (auto* dialog : {&SplashScene::mTimeSelectionDlg1, &SplashScene::mMusicSelectionDlg1})
            if (*dialog) (*dialog)->setActive(false);
    }
    void update() override {
        if (Engine::instance().input().backPressed()) Engine::instance().quit();
    }
};

// Marks the stored choice among a dialog's buttons each frame it shows.
class ChoiceMarks : public eng::Component {
  public:
    std::string key;
    int fallback = 0;
    struct Option {
        int value;
        eng::Image* face;
        GameObject* badge = nullptr;  // shown on the chosen one only
    };
    std::vector<Option> options;
    eng::TexturePtr plain, chosen;  // sprites, or none to tint the face instead
    Color plainTint{1, 1, 1, 1}, chosenTint{1, 1, 1, 1};

    // At once when the dialog opens, so its first frame shows the marks too.
    void onEnable() override { update(); }
    void update() override {
        const int value = Engine::instance().prefs().getInt(key, fallback);
        for (const Option& o : options) {
            const bool on = o.value == value;
            if (plain || chosen) o.face->setSprite(on ? chosen : plain);
            o.face->setColor(on ? chosenTint : plainTint);
            if (o.badge) o.badge->setActive(on);
        }
    }
};

// Keeps a caption saying the stored game time.
class TimeCaption : public eng::Component {
  public:
    eng::Text* caption = nullptr;
    void update() override {
        const int seconds = GameModel::storedGameTime();
        const std::string text = fmt::format("{} s", seconds);
        if (caption && caption->text() != text) caption->setText(text);
    }
};

struct Looks {
    eng::TexturePtr blue, bluePressed, orange, orangePressed, panel, dim, close, star;
};

eng::TextStyle style(int size, Color color, bool bold = true) {
    return {.fontSize = size, .align = eng::TextAlign::MiddleCenter, .bold = bold, .color = color};
}

eng::Button& button(Engine& e, GameObject& parent, const std::string& name, const ui::Layout& at,
                    const eng::TexturePtr& face, const eng::TexturePtr& pressed,
                    LevelSelection& panel, void (LevelSelection::*action)(int), int argument) {
    eng::Button& b = ui::makeButton(e, parent, name, at, face);
    b.setPressedSprite(pressed);
    b.onClick(&panel, action, argument);
    return b;
}

// A dialog of the panel: a dim layer over everything that keeps taps from the panel, and a
// card with a title in the middle.
GameObject& dialog(Engine& e, GameObject& parent, const std::string& name, glm::vec2 size,
                   const std::string& title, const Looks& looks, GameObject*& card) {
    GameObject& d = ui::makePanel(e, parent, name, ui::fill());
    ui::makeImage(e, d, name + "Dim", ui::fill(), looks.dim);
    GameObject& frame = makeReferenceFrame(e, d, name + "Frame", false);
    card = &ui::makePanel(e, frame, name + "Card", {ui::kCenter, {0, 0}, size});
    ui::makeImage(e, *card, name + "Background", ui::fill(), looks.panel);
    ui::makeText(e, *card, name + "Title", {ui::kTop, {0, -48}, {size.x - 60, 44}}, title,
                 style(30, kInk));
    return d;
}

void closeButton(Engine& e, GameObject& card, const std::string& name, const Looks& looks,
                 LevelSelection& panel, int id) {
    button(e, card, name, {ui::kTopRight, {-18, -18}, {56, 56}}, looks.close, nullptr, panel,
           &LevelSelection::ButtonSelectClicked, id);
}

void buildTimeDialog(Engine& e, GameObject& parent, const Looks& looks, LevelSelection& panel) {
    GameObject* card = nullptr;
    GameObject& d = dialog(e, parent, "TimeSelection", {400, 380}, "GAME TIME", looks, card);
    ui::makeText(e, *card, "TimeHint", {ui::kTop, {0, -88}, {340, 30}},
                 "How long a Time Attack lasts", style(18, kInk, false));
    auto& marks = d.addComponent<ChoiceMarks>();
    marks.key = "time";
    marks.fallback = 60;
    marks.plain = looks.blue;
    marks.chosen = looks.orange;
    const int seconds[] = {30, 60, 90, 120};
    for (int i = 0; i < 4; ++i) {
        const float x = i % 2 == 0 ? -85.0f : 85.0f, y = i < 2 ? 10.0f : -80.0f;
        eng::Button& b = button(e, *card, fmt::format("Time{}Button", seconds[i]),
                                {ui::kCenter, {x, y}, {156, 72}}, looks.blue, nullptr, panel,
                                &LevelSelection::SetTime, seconds[i]);
        b.setPressedTint({0.8f, 0.8f, 0.8f, 1});
        ui::makeText(e, b.gameObject(), "Text", ui::fill(), fmt::format("{} s", seconds[i]),
                     style(30, kWhite));
        marks.options.push_back({seconds[i], b.gameObject().getComponent<eng::Image>()});
    }
    closeButton(e, *card, "TimeCloseButton", looks, panel,
                LevelSelection::BUTTON_ID_TIME_DLG_CANCEL);
}

void buildMusicDialog(Engine& e, GameObject& parent, const Looks& looks, LevelSelection& panel,
                      const eng::TexturePtr& icon) {
    GameObject* card = nullptr;
    dialog(e, parent, "SoundSelectionPopup", {400, 480}, "MUSIC", looks, card);
    struct Track {
        const char* title;
        const char* mood;
    };
    const Track tracks[] = {{"Warm-up", "bright pop"},
                            {"Sunset Court", "mellow and easy"},
                            {"Fast Break", "energetic arcade"}};
    for (int i = 0; i < 3; ++i) {
        eng::Button& b =
            button(e, *card, fmt::format("Music{}Button", i + 1),
                   {ui::kTop, {0, -132.0f - 96.0f * static_cast<float>(i)}, {330, 84}}, looks.blue,
                   looks.bluePressed, panel, &LevelSelection::ButtonSelectClicked,
                   LevelSelection::BUTTON_ID_MUSIC_1 + i);
        GameObject& face = b.gameObject();
        // The icon object carries the name the track rule changes ("Music1" ...).
        ui::makeImage(e, face, fmt::format("Music{}", i + 1), {ui::kLeft, {46, 0}, {64, 64}}, icon);
        ui::makeText(
            e, face, "Title", {ui::kLeft, {190, 12}, {210, 34}}, tracks[i].title,
            {.fontSize = 26, .align = eng::TextAlign::MiddleLeft, .bold = true, .color = kWhite});
        ui::makeText(
            e, face, "Mood", {ui::kLeft, {190, -16}, {210, 26}}, tracks[i].mood,
            {.fontSize = 17, .align = eng::TextAlign::MiddleLeft, .color = {0.88f, 0.94f, 1, 1}});
    }
    eng::Button& done =
        button(e, *card, "MusicDoneButton", {ui::kBottom, {0, 66}, {220, 68}}, looks.orange,
               looks.orangePressed, panel, &LevelSelection::ButtonSelectClicked,
               LevelSelection::BUTTON_ID_SOUND_SAVE);
    ui::makeText(e, done.gameObject(), "Text", ui::fill(), "DONE", style(28, kWhite));
}

void buildBallDialog(Engine& e, GameObject& parent, const Looks& looks, LevelSelection& panel) {
    GameObject* card = nullptr;
    GameObject& d =
        dialog(e, parent, "Ball_SelectionDlg", {420, 470}, "PICK YOUR BALL", looks, card);
    auto* textures = e.service<eng::TextureCache>();
    auto& marks = d.addComponent<ChoiceMarks>();
    marks.key = "ball";
    marks.fallback = GameModel::_BallSelected;
    marks.plainTint = {0.85f, 0.78f, 0.64f, 1};
    marks.chosenTint = kInk;
    const char* const names[] = {"Orange", "Red", "Blue", "Green", "Purple", "Gold"};
    for (int id = 1; id <= 6; ++id) {
        const int col = (id - 1) % 3, row = (id - 1) / 3;
        const glm::vec2 at{-125.0f + 125.0f * static_cast<float>(col),
                           62.0f - 156.0f * static_cast<float>(row)};
        // A frame round a swatch of the ball's own leather, dark and starred when chosen.
        eng::Button& b =
            button(e, *card, fmt::format("Ball{}Button", id), {ui::kCenter, at, {108, 108}},
                   nullptr, nullptr, panel, &LevelSelection::SetBallColor, id);
        ui::makeImage(e, b.gameObject(), "Swatch", ui::fill(6),
                      textures ? textures->load(fmt::format("Ball/{}", id)) : nullptr);
        GameObject& star = ui::makeImage(e, b.gameObject(), fmt::format("Ball{}Chosen", id),
                                         {ui::kTopRight, {-4, -4}, {44, 44}}, looks.star)
                               .gameObject();
        marks.options.push_back({id, b.gameObject().getComponent<eng::Image>(), &star});
        ui::makeText(e, *card, fmt::format("Ball{}Name", id),
                     {ui::kCenter, {at.x, at.y - 72}, {120, 28}}, names[id - 1], style(18, kInk));
    }
    closeButton(e, *card, "BallCloseButton", looks, panel, LevelSelection::BUTTON_BALL_DLG_EXIT);
}

// One of the panel's three mode buttons: the mode's name and what it asks of the player.
void modeButton(Engine& e, GameObject& card, const std::string& name, float y, const char* title,
                const char* hint, const eng::TexturePtr& face, const eng::TexturePtr& pressed,
                LevelSelection& panel, int mode) {
    eng::Button& b = button(e, card, name, {ui::kTop, {0, y}, {372, 72}}, face, pressed, panel,
                            &LevelSelection::ButtonSelectClicked, mode);
    ui::makeText(e, b.gameObject(), "Title", {ui::kCenter, {0, 10}, {340, 34}}, title,
                 style(29, kWhite));
    ui::makeText(e, b.gameObject(), "Hint", {ui::kCenter, {0, -17}, {340, 22}}, hint,
                 style(16, {1, 0.96f, 0.88f, 1}, false));
}

// One of the small buttons under the modes: an icon or a value over a word.
eng::Button& optionButton(Engine& e, GameObject& card, const std::string& name, float x,
                          const char* word, const Looks& looks, LevelSelection& panel, int id) {
    eng::Button& b = button(e, card, name, {ui::kBottom, {x, 60}, {118, 80}}, looks.blue,
                            looks.bluePressed, panel, &LevelSelection::ButtonSelectClicked, id);
    ui::makeText(e, b.gameObject(), "Word", {ui::kBottom, {0, 20}, {110, 24}}, word,
                 style(17, kWhite));
    return b;
}

void buildMainMenu(Engine& e) {
    makeAudioPlayers(e);
    auto* textures = e.service<eng::TextureCache>();
    auto texture = [&](const std::string& path) {
        return textures ? textures->load(path) : nullptr;
    };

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
    auto ballSurface = eng::Material::textured(texture("Ball/1"));
    ballSurface->specular = 0.35f;
    ball.addComponent<eng::MeshRenderer>(eng::Mesh::sphere(0.44f, 48, 24), ballSurface);
    ball.addComponent<rotation>().z = 0.9f;

    const Looks looks{texture("ui/button"),        texture("ui/button_pressed"),
                      texture("ui/button_orange"), texture("ui/button_orange_pressed"),
                      texture("ui/panel"),         texture("ui/dim"),
                      texture("ui/close"),         texture("ui/star_on")};
    GameObject& modes = ui::makeCanvas(e, "ModesSelection", 10);
    auto& panel = modes.addComponent<LevelSelection>();
    panel._Court = e.find("Floor");
    panel._Goal = e.find("Hoop");
    panel._Board = e.find("Backboard");
    panel._BallSelected = &ball;

    GameObject& frame = makeReferenceFrame(e, modes, "ModesFrame", false);
    ui::makeImage(e, frame, "MenuLogo", {ui::kTop, {0, -82}, {288, 144}}, texture("ui/logo"));
    GameObject& card = ui::makePanel(e, frame, "ModesCard", {ui::kBottom, {0, 212}, {440, 400}});
    ui::makeImage(e, card, "ModesBackground", ui::fill(), looks.panel);
    ui::makeText(e, card, "ModesTitle", {ui::kTop, {0, -38}, {380, 36}}, "CHOOSE A MODE",
                 style(24, kInk));
    modeButton(e, card, "ClassicButton", -94, "CLASSIC", "Four misses and you are out",
               looks.orange, looks.orangePressed, panel, LevelSelection::BUTTON_ID_CLASSIC);
    modeButton(e, card, "TimeAttackButton", -172, "TIME ATTACK", "Score all you can in time",
               looks.blue, looks.bluePressed, panel, LevelSelection::BUTTON_ID_TIMEATTACK);
    modeButton(e, card, "GoalAttackButton", -250, "GOAL ATTACK", "Hit the target, beat the clock",
               looks.blue, looks.bluePressed, panel, LevelSelection::BUTTON_ID_GOALATTACK);

    eng::Button& time = optionButton(e, card, "TimeButton", -128, "TIME", looks, panel,
                                     LevelSelection::BUTTON_ID_TIME_SELECT);
    auto& caption = time.gameObject().addComponent<TimeCaption>();
    caption.caption = &ui::makeText(e, time.gameObject(), "Seconds",
                                    {ui::kTop, {0, -26}, {110, 34}}, "60 s", style(26, kWhite));
    eng::Button& music = optionButton(e, card, "MusicButton", 0, "MUSIC", looks, panel,
                                      LevelSelection::BUTTON_ID_MUSIC_BUTTON);
    ui::makeImage(e, music.gameObject(), "MusicIcon", {ui::kTop, {0, -28}, {44, 44}},
                  texture("Level/musicp"));
    eng::Button& ballButton = optionButton(e, card, "BallButton", 128, "BALL", looks, panel,
                                           LevelSelection::BUTTON_BALL_SELECT);
    ui::makeImage(e, ballButton.gameObject(), "BallIcon", {ui::kTop, {0, -28}, {42, 42}},
                  texture("GameImge/ball1"));

    buildTimeDialog(e, modes, looks, panel);
    buildMusicDialog(e, modes, looks, panel, texture("Level/music"));
    buildBallDialog(e, modes, looks, panel);

    e.createObject("MainMenu").addComponent<PanelMenu>();
}

}  // namespace

void registerMainMenu(Engine& engine) {
    engine.registerScene("MainMenu", buildMainMenu);
    engine.trace().addStateWriter([](eng::Json& j) {
        j["ModesSelection"] =
            SplashScene::mLevelSceneGO.isSet() && SplashScene::mLevelSceneGO->activeInHierarchy();
    });
}

}  // namespace scenes
