#include "screens/LevelSelection.h"

#include <exception>

#include <fmt/format.h>
#include <memory>
#include <string>

#include "android/AlertHandlerPlugin.h"
#include "engine/core/Engine.h"
#include "engine/core/Find.h"
#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "gameplay/GameModel.h"
#include "gameplay/Look.h"
#include "screens/AudioPlayers.h"
#include "screens/BallDialog.h"
#include "screens/BestGamesDialog.h"
#include "screens/GameStart.h"
#include "screens/MusicDialog.h"
#include "screens/SplashScene.h"
#include "screens/TimeDialog.h"

namespace {

eng::Engine& engine() {
    return eng::Engine::instance();
}

// An empty reference is skipped, so callers can show or hide objects without first asking whether
// the scene has them.
void setShown(const eng::Ref<eng::GameObject>& object, bool shown) {
    if (object) object->setActive(shown);
}

}  // namespace

void LevelSelection::awake() {
    eng::Engine& e = engine();
    _ScreenWidth = e.screenWidth();
    _ScreenHeight = e.screenHeight();
    mBallCanvas = eng::findNamed(BALL_DIALOG);
    setShown(mBallCanvas, false);
    for (const auto& ball : _Ball) setShown(ball, false);
    // May find nothing; startGame tests the pointer before using it.
    _AudioPlayer = eng::findTagged<AudioPlayer>(AUDIO_PLAYER_TAG);
    setShown(_ObjectTextureBg, false);
    // Until a colour has been chosen once, the ball keeps the colour it has.
    if (e.prefs().hasKey("ball")) GameModel::_BallSelected = e.prefs().getInt("ball", 1);
    // Comes after the stored number has been read, because the texture is chosen by
    // GameModel::_BallSelected.
    showBallColor();
}

void LevelSelection::showBallColor() {
    // Two members share this name: the panel's own is the ball object on show, GameModel's is the
    // number of the chosen ball.
    if (!_BallSelected) return;
    auto* renderer = _BallSelected->getComponent<eng::MeshRenderer>();
    auto* textures = engine().service<eng::TextureCache>();
    if (!renderer || !textures) return;
    // A material of its own, so the texture reaches no other mesh that shared it.
    renderer->material = renderer->material ? std::make_shared<eng::Material>(*renderer->material)
                                            : std::make_shared<eng::Material>();
    // The number is the picture's name: ball 3 loads "Ball/3".
    renderer->material->texture =
        textures->load("Ball/" + std::to_string(GameModel::_BallSelected));
}

void LevelSelection::SetBallColor(int aColorId) {
    eng::Prefs& prefs = engine().prefs();
    prefs.setInt("ball", aColorId);
    // GameModel has to hold the new number before showBallColor runs, which takes no argument and
    // reads it from there.
    GameModel::_BallSelected = prefs.getInt("ball", aColorId);
    showBallColor();
    setShown(mBallCanvas, false);
}

// The panel's caption is not touched here: TimeCaption reads the stored game time in its own
// update and follows by itself.
void LevelSelection::SetTime(int aTime) {
    engine().prefs().setInt("time", aTime);
    setShown(SplashScene::mTimeSelectionDlg1, false);
}

// Counts from 0: with 1, "Music2" gets "Level/musicp" and the other two get "Level/music". Setting
// all three each time clears the earlier mark without remembering which it was. A value outside 0
// to 2 leaves no track marked.
void LevelSelection::markTrack(int chosen) {
    const char* const buttons[] = {"Music1", "Music2", "Music3"};
    for (int i = 0; i < 3; ++i)
        AlertHandlerPlugin::ChangeIcon(buttons[i], i == chosen ? "Level/musicp" : "Level/music");
}

// The button's id is cast straight to PlayMode, so the three mode ids must have the same numbers
// as the modes they stand for.
void LevelSelection::startGame(int mode) {
    setShown(_Goal, false);
    setShown(_Court, false);
    setShown(_Board, false);
    // Used in place of the free startGame, which would ask for the scene at once; this way the
    // sound is stopped between preparing the state and loading.
    prepareGame(static_cast<GameModel::PlayMode>(mode));
    // The game starts whatever the sound does.
    try {
        if (_AudioPlayer) _AudioPlayer->StopSound();
    } catch (const std::exception& error) {
        eng::logWarn("selection: the click sound did not stop: {}", error.what());
    }
    engine().loadScene("MainGame");
}

// Only the mode ids leave the panel. The others open or close a dialog or choose a track, and an
// unknown id does nothing.
void LevelSelection::ButtonSelectClicked(int id) {
    switch (id) {
        case BUTTON_ID_CLASSIC:
        case BUTTON_ID_TIMEATTACK:
        case BUTTON_ID_GOALATTACK:
            startGame(id);
            break;
        case BUTTON_ID_TIME_SELECT:
            setShown(SplashScene::mTimeSelectionDlg1, true);
            break;
        case BUTTON_ID_TIME_DLG_CANCEL:
            setShown(SplashScene::mTimeSelectionDlg1, false);
            break;
        case BUTTON_ID_MUSIC_BUTTON:
            setShown(SplashScene::mMusicSelectionDlg1, true);
            // The dialog always opens with the third track marked, whatever was chosen.
            markTrack(2);
            break;
        // The three ids must be consecutive and in track order, as the track is their distance
        // from the first: BUTTON_ID_MUSIC_2 gives 1, which is stored, marks "Music2" and is
        // played.
        case BUTTON_ID_MUSIC_1:
        case BUTTON_ID_MUSIC_2:
        case BUTTON_ID_MUSIC_3: {
            const int track = id - BUTTON_ID_MUSIC_1;
            engine().prefs().setInt("MusicIndex", track);
            markTrack(track);
            // The choice is already stored and marked here, so without a music object only the
            // playing is left out.
            if (auto* music = eng::findNamed<BackgroundMusicHandler>(AUDIO_BG_MUSIC))
                music->PlayBackgroundMusicForcefully(track, true);
            break;
        }
        // Just closes the dialog: the track was stored when it was tapped.
        case BUTTON_ID_SOUND_SAVE:
            setShown(SplashScene::mMusicSelectionDlg1, false);
            break;
        case BUTTON_BALL_SELECT:
            setShown(mBallCanvas, true);
            break;
        case BUTTON_BALL_DLG_EXIT:
            setShown(mBallCanvas, false);
            break;
        default:
            break;
    }
}

namespace {

// Keeps a caption saying the stored game time.
class TimeCaption : public eng::Component {
  public:
    // Set by buildSelectionPanel once the component exists, hence the null test in update.
    eng::Text* caption = nullptr;
    void update() override {
        const int seconds = GameModel::storedGameTime();
        const std::string text = fmt::format("{} s", seconds);
        // Compared first because update runs again and again, while the text changes only when
        // another time is stored.
        if (caption && caption->text() != text) caption->setText(text);
    }
};

// One of the panel's three mode buttons: the mode's name and what it asks of the player.
void modeButton(eng::Engine& e, eng::GameObject& card, const std::string& name, float y,
                const eng::TextKey& title, const eng::TextKey& hint, const eng::TexturePtr& face,
                const eng::TexturePtr& pressed, LevelSelection& panel, int mode) {
    namespace ui = eng::ui;
    // The mode travels as the button's id and comes back as the argument of ButtonSelectClicked.
    eng::Button& b = look::button(e, card, name, {ui::kTop, {0, y}, {372, 72}}, face, pressed,
                                  panel, &LevelSelection::ButtonSelectClicked, mode);
    // Title and hint share a button 72 high: the title spans 27 above to 7 below its centre, the
    // hint 6 to 28 below, so the lines do not overlap.
    ui::makeText(e, b.gameObject(), "Title", {ui::kCenter, {0, 10}, {340, 34}}, title,
                 look::style(29, look::WHITE));
    ui::makeText(e, b.gameObject(), "Hint", {ui::kCenter, {0, -17}, {340, 22}}, hint,
                 look::style(16, {1, 0.96f, 0.88f, 1}, false));
}

// One of the small buttons under the modes: an icon or a value over a word.
eng::Button& optionButton(eng::Engine& e, eng::GameObject& card, const std::string& name, float x,
                          const eng::TextKey& word, const look::Sprites& sprites,
                          LevelSelection& panel, int id) {
    namespace ui = eng::ui;
    eng::Button& b =
        look::button(e, card, name, {ui::kBottom, {x, 73}, {118, 80}}, sprites.blue,
                     sprites.bluePressed, panel, &LevelSelection::ButtonSelectClicked, id);
    ui::makeText(e, b.gameObject(), "Word", {ui::kBottom, {0, 20}, {110, 24}}, word,
                 look::style(17, look::WHITE));
    return b;
}

}  // namespace

LevelSelection& buildSelectionPanel(eng::Engine& e, const look::Sprites& sprites) {
    namespace ui = eng::ui;
    using eng::TextKey;
    eng::GameObject& modes = ui::makeCanvas(e, LevelSelection::PANEL, 10);
    auto& panel = modes.addComponent<LevelSelection>();

    eng::GameObject& frame = look::makeReferenceFrame(e, modes, "ModesFrame", false);
    ui::makeImage(e, frame, "MenuLogo", {ui::kTop, {0, -82}, {288, 144}},
                  look::texture(e, "ui/logo"));
    // Clear of a banner at the bottom: 50 reference pixels and a small gap below the card.
    eng::GameObject& card =
        ui::makePanel(e, frame, "ModesCard", {ui::kBottom, {0, 262}, {440, 412}});
    ui::makeImage(e, card, "ModesBackground", ui::fill(), sprites.panel);
    ui::makeText(e, card, "ModesTitle", {ui::kTop, {0, -38}, {380, 36}}, TextKey{"choose_mode"},
                 look::style(24, look::INK));
    modeButton(e, card, "ClassicButton", -94, {"mode_classic"}, {"mode_classic_hint"},
               sprites.orange, sprites.orangePressed, panel, LevelSelection::BUTTON_ID_CLASSIC);
    modeButton(e, card, "TimeAttackButton", -172, {"mode_time_attack"}, {"mode_time_attack_hint"},
               sprites.blue, sprites.bluePressed, panel, LevelSelection::BUTTON_ID_TIMEATTACK);
    modeButton(e, card, "GoalAttackButton", -250, {"mode_goal_attack"}, {"mode_goal_attack_hint"},
               sprites.blue, sprites.bluePressed, panel, LevelSelection::BUTTON_ID_GOALATTACK);

    eng::Button& time = optionButton(e, card, "TimeButton", -128, {"option_time"}, sprites, panel,
                                     LevelSelection::BUTTON_ID_TIME_SELECT);
    auto& caption = time.gameObject().addComponent<TimeCaption>();
    caption.caption =
        &ui::makeText(e, time.gameObject(), "Seconds", {ui::kTop, {0, -26}, {110, 34}}, "60 s",
                      look::style(26, look::WHITE));
    eng::Button& music = optionButton(e, card, "MusicButton", 0, {"option_music"}, sprites, panel,
                                      LevelSelection::BUTTON_ID_MUSIC_BUTTON);
    ui::makeImage(e, music.gameObject(), "MusicIcon", {ui::kTop, {0, -28}, {44, 44}},
                  look::texture(e, "Level/musicp"));
    eng::Button& ballButton = optionButton(e, card, "BallButton", 128, {"option_ball"}, sprites,
                                           panel, LevelSelection::BUTTON_BALL_SELECT);
    ui::makeImage(e, ballButton.gameObject(), "BallIcon", {ui::kTop, {0, -28}, {42, 42}},
                  look::texture(e, "GameImge/ball1"));

    buildTimeDialog(e, modes, sprites, panel);
    buildMusicDialog(e, modes, sprites, panel, look::texture(e, "Level/music"));
    buildBallDialog(e, modes, sprites, panel);
    buildBestGamesDialog(e, modes, frame, sprites);
    return panel;
}
