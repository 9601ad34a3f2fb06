#include "screens/LevelSelection.h"

#include <exception>
#include <memory>
#include <string>

#include "android/AlertHandlerPlugin.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "gameplay/GameModel.h"
#include "screens/AudioPlayers.h"
#include "screens/GameStart.h"
#include "screens/SplashScene.h"

namespace {

eng::Engine& engine() {
    return eng::Engine::instance();
}

void setShown(const eng::Ref<eng::GameObject>& object, bool shown) {
    if (object) object->setActive(shown);
}

}  // namespace

void LevelSelection::awake() {
    eng::Engine& e = engine();
    _ScreenWidth = e.screenWidth();
    _ScreenHeight = e.screenHeight();
    mBallCanvas = e.find("Ball_SelectionDlg");
    setShown(mBallCanvas, false);
    for (const auto& ball : _Ball) setShown(ball, false);
    if (eng::GameObject* player = e.findWithTag("AudioPlayer"))
        _AudioPlayer = player->getComponent<AudioPlayer>();
    setShown(_ObjectTextureBg, false);
    // Until a colour has been chosen once, the ball keeps the colour it has.
    if (e.prefs().hasKey("ball")) GameModel::_BallSelected = e.prefs().getInt("ball", 1);
    showBallColor();
}

void LevelSelection::showBallColor() {
    if (!_BallSelected) return;
    auto* renderer = _BallSelected->getComponent<eng::MeshRenderer>();
    auto* textures = engine().service<eng::TextureCache>();
    if (!renderer || !textures) return;
    // A material of its own, so the texture reaches no other mesh that shared it.
    renderer->material = renderer->material ? std::make_shared<eng::Material>(*renderer->material)
                                            : std::make_shared<eng::Material>();
    renderer->material->texture =
        textures->load("Ball/" + std::to_string(GameModel::_BallSelected));
}

void LevelSelection::SetBallColor(int aColorId) {
    eng::Prefs& prefs = engine().prefs();
    prefs.setInt("ball", aColorId);
    GameModel::_BallSelected = prefs.getInt("ball", aColorId);
    showBallColor();
    setShown(mBallCanvas, false);
}

void LevelSelection::SetTime(int aTime) {
    engine().prefs().setInt("time", aTime);
    setShown(SplashScene::mTimeSelectionDlg1, false);
}

void LevelSelection::markTrack(int chosen) {
    const char* const buttons[] = {"Music1", "Music2", "Music3"};
    for (int i = 0; i < 3; ++i)
        AlertHandlerPlugin::ChangeIcon(buttons[i], i == chosen ? "Level/musicp" : "Level/music");
}

void LevelSelection::startGame(int mode) {
    setShown(_Goal, false);
    setShown(_Court, false);
    setShown(_Board, false);
    prepareGame(static_cast<GameModel::PlayMode>(mode));
    // The game starts whatever the sound does.
    try {
        if (_AudioPlayer) _AudioPlayer->StopSound();
    } catch (const std::exception& error) {
        eng::logWarn("selection: the click sound did not stop: {}", error.what());
    }
    engine().loadScene("MainGame");
}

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
        case BUTTON_ID_MUSIC_1:
        case BUTTON_ID_MUSIC_2:
        case BUTTON_ID_MUSIC_3: {
            const int track = id - BUTTON_ID_MUSIC_1;
            engine().prefs().setInt("MusicIndex", track);
            markTrack(track);
            if (eng::GameObject* music = engine().find("AudioBgMusic"))
                if (auto* handler = music->getComponent<BackgroundMusicHandler>())
                    handler->PlayBackgroundMusicForcefully(track, true);
            break;
        }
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
