// Runs a game in "MainGame": the head-up display and its two camera buttons, the clock of
// TimeAttack and GoalAttack, the end of a game in each mode, the new-best message, the next
// ball 0.4 s after each throw, and the back key (pause once, menu twice). Its physics step is
// the main loop of a game.
#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/LaunchValues.h"
#include "engine/core/Ref.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Texture.h"
#include "gameplay/GuiWidgets.h"
#include "gameplay/Ports.h"

class GameCameraController;

class PlayingGame : public eng::Component {
  public:
    eng::TexturePtr _TexureScoreStrip;
    eng::TexturePtr _TextureGoal;
    eng::TexturePtr _TextureBall[2];
    eng::Rect _RectScoreStrip;
    eng::Rect _RectBallLeft1[4];
    eng::Rect _RectGoal;
    std::unique_ptr<CountingClass> _Counting;
    float _CurrentTime = 0;
    int _ScreenWidth = 0, _ScreenHeight = 0;
    GameCameraController* _CameraController = nullptr;
    eng::TextStyle _TimeStyle;
    eng::Template _BallObject;
    std::unique_ptr<GuiButton> _ButtonCamera;
    std::unique_ptr<GuiButton> _ButtonNearFarCamera;
    bool mIsYouGotBestScore = false;
    int count = 0;
    float _BallThrownTime = 0;
    bool _isDown = false;
    bool _popupDirection = false;

    // The objects of the game scene it finds.
    static constexpr const char* PAUSE_DIALOG = "GamePausedDialog";
    static constexpr const char* HELP_CANVAS = "HelpCanvas";
    static constexpr const char* GAME_OVER_DIALOG = "GameOverDialog";

#define PLAYING_GAME_STATICS(X)                       \
    X(eng::Ref<eng::GameObject>, mGamePausedDialog, ) \
    X(eng::Ref<eng::GameObject>, mHelp, )             \
    X(bool, isShowingPopup, false)
    PLAYING_GAME_STATICS(LAUNCH_STATIC)
    LAUNCH_VALUES(PLAYING_GAME_STATICS)

    void awake() override;
    void onDestroy() override;
    void fixedUpdate() override;
    void onGui() override;

    void ButtonZoomClicked(int id);
    void ButtonNearClicked(int id);

    // The best-score key of the current mode: "top_player" + "_classic", "_time_attack" or
    // "_goal_attack".
    static std::string bestScoreKey();
    bool IsYouGotYourBestScore();
    // Stores this game's score as the mode's best; a toast tells the player when the disk
    // refused it.
    void storeBestScore();
    // Ends the game with the text on the message banner.
    void endGame(const std::string& text);

    // The end of a game: the banner's animation ended, then the interstitial attempt, then
    // the game-over dialog's choice (only replay does something: the next game in this scene).
    void AnimationCompleted();
    void AdClosed();
    void HandleGameOverEvent(GameOverDialogPort::EGameOverEvents aEventId);
    // A replay's new game in the same scene: what the game-over dialog's play again did, the
    // dialog closed if it shows.
    void replayRestart();

  private:
    // Lays the head-up display out for the current screen; again whenever the screen's size
    // changes (a window resized or turned), so nothing sits off-screen.
    void layoutHud();
    void followScreenSize();
    void runClock();
    void animateGoalPanel();
    void drawDistanceMeter() const;
    bool pauseDialogShowing() const;
    static bool gameOverDialogShowing();
    // The goal panel's moves follow the screen's height; sizes and distances from the edges
    // follow the smaller ratio.
    float sy(float y) const {
        return y * static_cast<float>(_ScreenHeight) / 800.0f;
    }
    float su(float v) const {
        return ScaleUniform(v, _ScreenWidth, _ScreenHeight);
    }
    // The banner's event is static and outlives this scene: the connection goes with the
    // controller, so a game scene that has been left is never told of a later banner.
    eng::ScopedConnection bannerEnded_;
};

inline const eng::LaunchValues kPlayingGameLaunchValues{
    "PlayingGame", &PlayingGame::resetToLaunchValues, &PlayingGame::listLaunchValues};
