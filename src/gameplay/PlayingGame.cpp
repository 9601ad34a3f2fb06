#include "gameplay/PlayingGame.h"

#include "android/AlertHandlerPlugin.h"
#include "engine/core/Find.h"
#include "engine/gui/Gui.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Translations.h"
#include "gameplay/CameraControllers.h"
#include "gameplay/GameFlow.h"
#include "gameplay/GameModel.h"
#include "gameplay/Ports.h"
#include "gameplay/ReplayRecorder.h"
#include "gameplay/TarnUrl.h"

namespace {

eng::Engine& engine() {
    return eng::Engine::instance();
}

// Answers null without a texture cache; w() and h() then give 0, so the layout still works with
// empty rectangles.
eng::TexturePtr texture(const std::string& path) {
    auto* textures = engine().service<eng::TextureCache>();
    return textures ? textures->load(path) : nullptr;
}

// The player is looked up by name at each call, so no pointer to it is kept; without one the sound
// is skipped.
void playOneShot(int clip) {
    if (auto* player = eng::findNamed<OneShotSounds>(OneShotSounds::OBJECT))
        player->PlayOneShot(clip);
}

// The first banner (the end of a game) shows.
bool bannerShowing() {
    const MessageBannerPort* banner = MessageBannerPort::mGameMessage.get();
    return banner && banner->IsShowing();
}

float w(const eng::TexturePtr& t) {
    return t ? static_cast<float>(t->width()) : 0.0f;
}
float h(const eng::TexturePtr& t) {
    return t ? static_cast<float>(t->height()) : 0.0f;
}

// The score strip across the screen. Where the screen is wider than the strip's own shape at
// its height, its middle (the emblem) keeps that shape and the plain ends of its face, an
// eighth of it on each side, are drawn out to the edges.
void drawStrip(const eng::Rect& r, const eng::TexturePtr& t) {
    const float natural = h(t) > 0 ? r.h * w(t) / h(t) : r.w;
    if (natural >= r.w - 0.5f) {
        eng::Gui::drawTexture(r, t);
        return;
    }
    constexpr float kEnd = 0.125f;
    const float side = (r.w - natural) / 2;
    eng::Gui::drawTextureRegion({r.x, r.y, side, r.h}, t, {0, 0, kEnd, 1});
    eng::Gui::drawTexture({r.x + side, r.y, natural, r.h}, t);
    eng::Gui::drawTextureRegion({r.x + side + natural, r.y, side, r.h}, t, {1 - kEnd, 0, kEnd, 1});
}

}  // namespace

std::string PlayingGame::bestScoreKey() {
    switch (GameModel::_GamePlayMode) {
        case GameModel::Classic:
            return "top_player_classic";
        case GameModel::TimeAttack:
            return "top_player_time_attack";
        default:
            return "top_player_goal_attack";
    }
}

void PlayingGame::AnimationCompleted() {
    // Subscribed before the ad is asked for, so its end can't be missed. A raise consumes the
    // subscription, which is why it is made again for each game.
    InterstitialAds::_mClosedAd.addUnique(this, &PlayingGame::AdClosed);
    eng::GameObject* handler = engine().find(InterstitialAds::OBJECT);
    if (auto* ads = handler ? handler->getComponentInChildren<InterstitialAds>() : nullptr) {
        ads->ShowInterstitial(1);
        return;
    }
    // No ad component in this run (a scene started on its own): the attempt is over at once,
    // and the dialog still comes a frame later, as after an attempt that showed nothing.
    eng::callNextFrame([handle = handle()] {
        if (auto* game = static_cast<PlayingGame*>(eng::resolveHandle(handle))) game->AdClosed();
    });
}

void PlayingGame::AdClosed() {
    mIsYouGotBestScore = false;
    if (gameOverDialogShowing()) return;
    GameOverDialogPort::mHandleGameEvent1.addUnique(this, &PlayingGame::HandleGameOverEvent);
    TarnUrl::GAME_CODE = TarnUrl::gameCode(GameModel::_GamePlayMode);
    eng::Prefs& prefs = engine().prefs();
    if (prefs.getInt(bestScoreKey(), 0) < GameModel::_TotalScore) storeBestScore();
    // The title is the mode's own, in every language, as the banner's end text is.
    const std::string title =
        GameModel::_GamePlayMode == GameModel::Classic ? "Game Over" : "Time Over";
    if (GameOverDialogPort* dialog = GameOverDialogPort::mInstance.get())
        dialog->showGameOverDialog(GameModel::_TotalScore, prefs.getInt(bestScoreKey(), 0),
                                   dialog->PlayerName(), TarnUrl::GAME_CODE, title);
}

void PlayingGame::HandleGameOverEvent(GameOverDialogPort::EGameOverEvents aEventId) {
    if (aEventId != GameOverDialogPort::EActionReplay) return;
    ReplayRecorder::restarted(engine());
    _CameraController = eng::findTagged<GameCameraController>(eng::kMainCameraTag);
    isShowingPopup = true;
    GameModel::ResetAllGameMemeber1();
    if (_CameraController) {
        _CameraController->setCamera();
        _CameraController->SetPosition();
    }
    GameModel::_GameState = GameModel::GameStatePlaying;
}

bool PlayingGame::pauseDialogShowing() const {
    return mGamePausedDialog && mGamePausedDialog->activeInHierarchy();
}

bool PlayingGame::gameOverDialogShowing() {
    const GameOverDialogPort* dialog = GameOverDialogPort::mInstance.get();
    return dialog && dialog->IsShowing();
}

void PlayingGame::replayRestart() {
    if (GameOverDialogPort* dialog = GameOverDialogPort::mInstance.get()) dialog->Hide();
    HandleGameOverEvent(GameOverDialogPort::EActionReplay);
}

void PlayingGame::onDestroy() {
    ReplayRecorder::stop(engine());
}

void PlayingGame::awake() {
    ReplayRecorder::begin(engine());
    // The clock's first tick comes at the game's first step, however soon after the launch
    // the game scene opens.
    _CurrentTime = static_cast<float>(engine().time()) - 1.0f;
    _ButtonCamera = std::make_unique<GuiButton>("GameImge/1", "GameImge/1s", 0, 0, 1);
    _ButtonCamera->ButtonPressedEvent.add(this, &PlayingGame::ButtonZoomClicked);
    _ButtonNearFarCamera = std::make_unique<GuiButton>("GameImge/2", "GameImge/2s", 0, 0, 1);
    _ButtonNearFarCamera->ButtonPressedEvent.add(this, &PlayingGame::ButtonNearClicked);
    _ButtonCamera->setButtonState(GameModel::_isCameraZoom ? 0 : 1);
    _TextureBall[0] = texture("GameImge/ball1");
    _TextureBall[1] = texture("GameImge/ball2");
    if (!_TexureScoreStrip) _TexureScoreStrip = texture("hud/scorestrip");
    if (!_TextureGoal) _TextureGoal = texture("hud/goalpanel");
    layoutHud();

    _CameraController = eng::findTagged<GameCameraController>(eng::kMainCameraTag);
    isShowingPopup = true;
    if (!mGamePausedDialog) mGamePausedDialog = eng::findNamed(PAUSE_DIALOG);
    if (mGamePausedDialog) mGamePausedDialog->setActive(false);
    if (mHelp) {
        mHelp->setActive(false);
    } else {
        mHelp = eng::findNamed(HELP_CANVAS);
    }
}

void PlayingGame::layoutHud() {
    const float oldH = static_cast<float>(_ScreenHeight);
    _ScreenWidth = engine().screenWidth();
    _ScreenHeight = engine().screenHeight();
    _Counting = std::make_unique<CountingClass>();
    _TimeStyle.fontSize = ScaleFont(24);
    _TimeStyle.bold = true;

    // The camera buttons keep to the bottom-right corner, the balls to the top-left, the strip
    // spans the top; on a screen of another shape than the reference's nothing stretches.
    _ButtonCamera->fitToScreen();
    _ButtonCamera->setX(static_cast<float>(_ScreenWidth) - _ButtonCamera->Width() - su(5));
    _ButtonCamera->setY(static_cast<float>(_ScreenHeight) - _ButtonCamera->Height() - su(140));
    _ButtonNearFarCamera->fitToScreen();
    _ButtonNearFarCamera->setX(_ButtonCamera->X());
    const float zoomH = _ButtonCamera->Height();
    _ButtonNearFarCamera->setY(static_cast<float>(_ScreenHeight) - _ButtonNearFarCamera->Height() -
                               (su(140) + zoomH + su(5)));

    _RectScoreStrip = {0, 0, w(_TexureScoreStrip) * _ScreenWidth / 480.0f,
                       su(h(_TexureScoreStrip))};
    const float iw = su(w(_TextureBall[0]));
    const float ih = su(h(_TextureBall[0]));
    float x = su(5);
    for (eng::Rect& r : _RectBallLeft1) {
        r = {x, _RectScoreStrip.y + (_RectScoreStrip.h - ih) / 2, iw, ih};
        x += iw + su(2);
    }
    // The goal panel keeps its place in its animation: the same share of the screen's height.
    const float gw = su(w(_TextureGoal));
    const float gh = su(h(_TextureGoal));
    const float y = oldH > 0 && _RectGoal.h > 0 ? _RectGoal.y * _ScreenHeight / oldH : -gh;
    _RectGoal = {(static_cast<float>(_ScreenWidth) - gw) / 2, y, gw, gh};
}

void PlayingGame::followScreenSize() {
    if (engine().screenWidth() != _ScreenWidth || engine().screenHeight() != _ScreenHeight)
        layoutHud();
}

void PlayingGame::storeBestScore() {
    // Kept for the run either way; the preferences write it once the disk has room.
    if (engine().prefs().setInt(bestScoreKey(), GameModel::_TotalScore)) return;
    AlertHandlerPlugin::GetInstance().showMsg(eng::translate(
        "best_score_not_saved",
        "Your best score could not be saved: the disk is full. It will be saved when there is "
        "room"));
}

bool PlayingGame::IsYouGotYourBestScore() {
    eng::Prefs& prefs = engine().prefs();
    const int best = prefs.getInt(bestScoreKey(), 0);
    if (best == 0 || best >= GameModel::_TotalScore || mIsYouGotBestScore) return false;
    storeBestScore();
    mIsYouGotBestScore = true;
    return true;
}

void PlayingGame::endGame(const std::string& text) {
    GameModel::_GameState = GameModel::GameStateGameCompleted;
    ReplayRecorder::gameEnded(engine(), GameModel::_TotalScore);
    // Once per scene: a second game-over in the same scene reports once, not twice.
    MessageBannerPort* banner = MessageBannerPort::mGameMessage.get();
    if (banner && !bannerEnded_.connected())
        bannerEnded_ =
            banner->AnimationCompletedEvent().add(this, &PlayingGame::AnimationCompleted);
    // The swipe hint has nothing to say once the game is over.
    if (mHelp) mHelp->setActive(false);
    playOneShot(3);
    if (banner) banner->ShowMessage(text);
}

void PlayingGame::fixedUpdate() {
    followScreenSize();
    // The whole step waits while the banner or the dialog shows: no clock, no buttons and no new
    // ball.
    if (bannerShowing() || gameOverDialogShowing()) return;
    eng::Engine& e = engine();
    const float now = static_cast<float>(e.time());
    if (GameModel::_GameState == GameModel::GameStatePlaying) {
        if (IsYouGotYourBestScore()) {
            if (MessageBannerPort* banner = MessageBannerPort::mGameMessage1.get())
                banner->ShowMessage("You got your best score!");
            playOneShot(1);
        }
        if (e.input().backPressed()) {
            // Read before the dialog is opened below, so one press can't both open it and leave.
            // The first press pauses; a press with the dialog already up loads the menu.
            const bool wasShowing = pauseDialogShowing();
            if (_CameraController) _CameraController->setCamera();
            if (wasShowing) {
                GameFlow::mIsShowLevelScreen = true;
                e.loadScene("MainMenu");
                return;
            }
            // The dialog puts the house promotion's picture up as it opens.
            if (mGamePausedDialog) mGamePausedDialog->setActive(true);
        }
        _ButtonCamera->HandleInput();
        _ButtonNearFarCamera->HandleInput();
        runClock();
        // The state is checked again because runClock() may just have ended the game.
        if (GameModel::_GameState == GameModel::GameStatePlaying &&
            GameModel::_GamePlayMode == GameModel::Classic && GameModel::_BallLeft1 <= 0)
            endGame("Game Over");
    }
    if (GameModel::_isBallThrown) {
        if (now - _BallThrownTime > 0.4f) {
            _BallThrownTime = now;
            GameModel::_isBallThrown = false;
            if (_BallObject) e.instantiate(_BallObject);
        }
    } else {
        // While no ball is in the air the time is renewed each step, so the 0.4 s count from the
        // last step before the throw.
        _BallThrownTime = now;
    }
    if (GameModel::_GameState == GameModel::GameStatePlaying && isShowingPopup) animateGoalPanel();
}

void PlayingGame::runClock() {
    if (pauseDialogShowing()) return;
    if (GameModel::_GamePlayMode == GameModel::Classic) return;
    // The GoalAttack clock stands still until the goal panel has slid off the screen.
    if (GameModel::_GamePlayMode == GameModel::GoalAttack && isShowingPopup) return;
    const float now = static_cast<float>(engine().time());
    // One tick at most per call, and the next second counts from now. After a pause of 5 s the
    // clock loses one second, not five.
    if (now < _CurrentTime + 1.0f) return;
    _CurrentTime = now;
    GameModel::_GameTimeLeft1 -= 1;
    if (GameModel::_GamePlayMode == GameModel::GoalAttack) {
        // Checked before the time, so a target met by the last tick starts the next round instead
        // of ending the game. It is looked at only on a tick, so the new round can come up to a
        // second after the last goal.
        if (GameModel::_BallScored == 0) {
            GameModel::ResetAgainGame2();
            isShowingPopup = true;
            return;
        }
        if (GameModel::_GameTimeLeft1 == 0) endGame("Time Over 0");
        return;
    }
    if (GameModel::_GameTimeLeft1 == 0) endGame("Time Over");
}

// Moves the panel one step: down to the centre, a short wait, a hop up, back down to rest, and out
// at the bottom after a touch. On a height of 800 with a panel 200 high it reaches 300, rises by 5
// a step to 245, falls by 10 a step to 305 and is set to 300. `count` is not reset, so a later
// showing goes straight to rest without the hop.
void PlayingGame::animateGoalPanel() {
    const eng::Input& in = engine().input();
    // The touch is remembered in a field because the wait and the hop below return before it is
    // used.
    if (in.touchCount() > 0 && in.touch(0).phase == eng::TouchPhase::Began) _isDown = true;
    const float H = static_cast<float>(_ScreenHeight);
    const float c = (H - _RectGoal.h) / 2;
    if (_popupDirection) {
        count += 1;
        // Counts from 1, so nine steps pass still before the panel starts to rise.
        if (count <= 10) return;
        _RectGoal.y -= sy(5);
        if (_RectGoal.y < static_cast<float>(_ScreenHeight / 2) - sy(150)) _popupDirection = false;
        return;
    }
    const bool down = _isDown;
    _RectGoal.y += sy(10);
    if (down) {
        if (_RectGoal.y >= H) {
            // Back above the screen, ready for the next showing; clearing isShowingPopup then lets
            // the clock run.
            _RectGoal.y = -_RectGoal.h;
            _isDown = false;
            isShowingPopup = false;
        }
        return;
    }
    if (_RectGoal.y >= c && count == 0) {
        count = 1;
        _popupDirection = true;
    }
    // The panel drops a little each step even at rest, and this puts it back in the centre each
    // time.
    if (_RectGoal.y >= c && count > 10) _RectGoal.y = c;
}

void PlayingGame::ButtonZoomClicked(int) {
    GameModel::_isCameraZoom = !GameModel::_isCameraZoom;
    if (GameModel::_isCameraZoom) {
        engine().prefs().setInt("zoom", 1);
        _ButtonCamera->setButtonState(0);
    } else {
        engine().prefs().setInt("zoom", 0);
        _ButtonCamera->setButtonState(1);
        if (_CameraController) _CameraController->SetPosition();
    }
}

void PlayingGame::ButtonNearClicked(int) {
    GameModel::_CameraFarCount -= 1;
    // Steps through 2, 1, 0 and round to 2 again.
    if (GameModel::_CameraFarCount < 0) GameModel::_CameraFarCount = 2;
    engine().prefs().setInt("far", GameModel::_CameraFarCount);
    if (_CameraController) _CameraController->SetPosition();
}

void PlayingGame::onGui() {
    if (pauseDialogShowing() || bannerShowing() || gameOverDialogShowing() ||
        GameModel::_GameState != GameModel::GameStatePlaying)
        return;
    followScreenSize();
    using eng::Gui;
    const float W = static_cast<float>(_ScreenWidth);
    const float y0 = (_RectScoreStrip.h - _Counting->NumberHeight()) / 2;
    const float gap = _Counting->Gap();
    drawStrip(_RectScoreStrip, _TexureScoreStrip);
    auto drawClock = [&] {
        _Counting->setTextToTwoDigit((GameModel::_GameTimeLeft1 % 3600) / 60);
        _Counting->OnGUI(su(5), y0);
        Gui::label({su(46), su(5), su(100), su(50)}, "<color=Black>:</color>", _TimeStyle);
        _Counting->setTextToTwoDigit(GameModel::_GameTimeLeft1 % 60);
        _Counting->OnGUI(su(54), y0);
    };
    const float fourDigitsX = W - 4 * (_Counting->NumberWidth() + gap) - su(5);
    switch (GameModel::_GamePlayMode) {
        case GameModel::Classic:
            _Counting->SetText(GameModel::_TotalScore);
            _Counting->OnGUI(fourDigitsX, y0);
            for (int i = 0; i < 4; ++i)
                Gui::drawTexture(_RectBallLeft1[i],
                                 _TextureBall[i < GameModel::_BallLeft1 ? 0 : 1]);
            break;
        case GameModel::TimeAttack:
            _Counting->SetText(GameModel::_TotalScore);
            _Counting->OnGUI(fourDigitsX, y0);
            drawClock();
            break;
        case GameModel::GoalAttack: {
            const float twoDigitsX = W - 2 * (_Counting->NumberWidth() + gap) - su(5);
            _Counting->setTextToTwoDigit(GameModel::_BallScored);
            _Counting->OnGUI(twoDigitsX, y0);
            const eng::Rect& icon = _RectBallLeft1[0];
            Gui::drawTexture({twoDigitsX - icon.w - su(5), icon.y, icon.w, icon.h},
                             _TextureBall[0]);
            drawClock();
            Gui::drawTexture(_RectGoal, _TextureGoal);
            const std::string label = " Target " + std::to_string(GameModel::_BallScoreTarget1) +
                                      " Goals in " + std::to_string(GameModel::_GameTimeLeft1) +
                                      " seconds.";
            const glm::vec2 size = Gui::calcSize(label, _TimeStyle);
            Gui::label({_RectGoal.x + (_RectGoal.w - size.x) / 2,
                        _RectGoal.y + (_RectGoal.h - size.y) / 2, su(150), su(50)},
                       "<color=White>" + label + "</color>", _TimeStyle);
            break;
        }
    }
    _ButtonCamera->OnGui();
    _ButtonNearFarCamera->OnGui();
    drawDistanceMeter();
}

void PlayingGame::drawDistanceMeter() const {
    // Three small balls in a row over the distance button, on a dark strip so they read on the
    // bright floor, lit from the left up to the step: one near, two between, all three at the
    // farthest spot.
    const eng::Rect& b = _ButtonNearFarCamera->RectButton();
    const float pip = su(14), gap = su(3), rim = su(3);
    const float width = 3 * pip + 2 * gap;
    float x = b.x + (b.w - width) / 2;
    const float y = b.y - su(5) - rim - pip;
    eng::Gui::fillRect({x - rim, y - rim, width + 2 * rim, pip + 2 * rim},
                       {0.106f, 0.165f, 0.29f, 0.6f});
    const eng::Color before = eng::Gui::color();
    for (int step = 0; step < 3; ++step, x += pip + gap) {
        const bool lit = step <= GameModel::_CameraFarCount;
        eng::Gui::setColor({before.r, before.g, before.b, lit ? before.a : 0.3f * before.a});
        eng::Gui::drawTexture({x, y, pip, pip}, _TextureBall[0]);
    }
    eng::Gui::setColor(before);
}
