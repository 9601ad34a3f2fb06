// The selection panel of the menu: a play mode (which starts the game at once), the ball
// colour, the game time and one of three background tracks. The panel's buttons call it with
// fixed ids; the choices live on in the stored preferences and GameModel.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace eng {
class Engine;
}
namespace look {
struct Sprites;
}
class AudioPlayer;

class LevelSelection : public eng::Component {
  public:
    // Ids of ButtonSelectClicked. The mode ids are GameModel's PlayMode values.
    static constexpr int BUTTON_ID_CLASSIC = 1;
    static constexpr int BUTTON_ID_TIMEATTACK = 2;
    static constexpr int BUTTON_ID_GOALATTACK = 3;
    static constexpr int BUTTON_ID_TIME_SELECT = 4;
    static constexpr int BUTTON_ID_TIME_DLG_CANCEL = 5;
    static constexpr int BUTTON_ID_MUSIC_BUTTON = 6;
    static constexpr int BUTTON_ID_MUSIC_1 = 7;
    static constexpr int BUTTON_ID_MUSIC_2 = 8;
    static constexpr int BUTTON_ID_MUSIC_3 = 9;
    static constexpr int BUTTON_ID_SOUND_SAVE = 10;
    static constexpr int BUTTON_BALL_SELECT = 11;
    static constexpr int BUTTON_BALL_DLG_EXIT = 12;

    // The panel and its dialogs, as built and as found.
    static constexpr const char* PANEL = "ModesSelection";
    static constexpr const char* TIME_DIALOG = "TimeSelection";
    static constexpr const char* MUSIC_DIALOG = "SoundSelectionPopup";
    static constexpr const char* BALL_DIALOG = "Ball_SelectionDlg";

    int _ScreenWidth = 0;
    int _ScreenHeight = 0;
    // The court, hoop and backboard behind the panel; hidden when a game starts.
    eng::Ref<eng::GameObject> _Court, _Goal, _Board;
    // The preview ball: its surface shows the chosen colour.
    eng::Ref<eng::GameObject> _BallSelected;
    // Objects hidden at creation.
    std::vector<eng::Ref<eng::GameObject>> _Ball;
    eng::Ref<eng::GameObject> _ObjectTextureBg;
    // The ball dialog "Ball_SelectionDlg", found at creation.
    eng::Ref<eng::GameObject> mBallCanvas;
    // The player of the object tagged "AudioPlayer", stopped when a game starts.
    eng::Ref<AudioPlayer> _AudioPlayer;

    void awake() override;

    void ButtonSelectClicked(int id);
    // A colour button of the ball dialog: the id names the texture "Ball/" + id.
    void SetBallColor(int aColorId);
    // A time button of the time dialog, in seconds.
    void SetTime(int aTime);

  private:
    void startGame(int mode);
    void showBallColor();
    // The icons of the three track buttons, `chosen` (0 to 2) marked.
    static void markTrack(int chosen);
};

// The panel "ModesSelection" on a canvas of its own: the logo, the three mode buttons
// ("ClassicButton", "TimeAttackButton", "GoalAttackButton") and the time, music and ball
// buttons ("TimeButton", "MusicButton", "BallButton") that open its dialogs, which it holds
// too. Answers the panel's component; the caller gives it the court and the preview ball.
LevelSelection& buildSelectionPanel(eng::Engine& engine, const look::Sprites& sprites);
