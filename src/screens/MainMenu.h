// The menu scene's controller. Its buttons open the selection panel, the leaderboard, the
// settings panel "SettingsMenu" (sound toggle "SoundOnOff", notification settings, about) and
// the about panel "AboutCanvas" (feedback mail, rating), and hand the like, share and more-apps
// actions to the platform bridge. Back closes the open panel after 0.2 s; on the bare menu it
// asks "Exit Game?" through the start/exit dialog and quits when the player confirms. The
// flags a game leaves for the menu are GameFlow's (gameplay sets them), under the menu's names.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/LaunchValues.h"
#include "engine/core/Ref.h"
#include "gameplay/GameFlow.h"
#include "screens/TarnStartExitDlgHandler.h"

namespace eng {
class Engine;
class GameObject;
class Routine;
}  // namespace eng
namespace look {
struct Sprites;
}

class MainMenu : public eng::Component {
  public:
    // Ids of ButtonClicked.
    static constexpr int BUTTON_ID_PLAY = 1;
    static constexpr int BUTTON_ID_STORE = 2;
    static constexpr int BUTTON_ID_SCORE = 3;
    static constexpr int BUTTON_ID_HELP = 4;
    static constexpr int BUTTON_ID_ABOUT = 5;
    static constexpr int BUTTON_ID_LIKE = 6;
    static constexpr int BUTTON_ID_SHARE = 7;
    static constexpr int BUTTON_ID_MENU = 8;
    static constexpr int BUTTON_ID_SOUND_ON_OFF = 9;
    static constexpr int BUTTON_ID_SOUND_ABOUT = 10;
    static constexpr int BUTTON_ID_CANCEL = 11;
    static constexpr int BUTTON_ID_SETTINGS = 12;
    // Ids of HandleAboutButton.
    static constexpr int ABOUT_ID_FEEDBACK = 1;
    static constexpr int ABOUT_ID_RATE = 2;
    static constexpr int ABOUT_ID_CLOSE = 3;

    static constexpr const char* OBJECT = "MainMenu";
    static constexpr const char* MENU_CANVAS = "MainMenuCanvas";
    static constexpr const char* SETTINGS_PANEL = "SettingsMenu";
    static constexpr const char* ABOUT_PANEL = "AboutCanvas";
    static constexpr const char* SOUND_TOGGLE = "SoundOnOff";
    static constexpr const char* SOUND_ON_ICON = "menu/soundon";
    static constexpr const char* SOUND_OFF_ICON = "menu/soundoff";
    // Seconds the back key waits before it closes a panel, and the menu before it listens to
    // the start/exit dialog.
    static constexpr double BACK_SECONDS = 0.2;
    static constexpr double LISTEN_SECONDS = 0.5;

    // The menu opens on the selection panel (returning from a game).
    static inline bool& mIsShowLevelScreen = GameFlow::mIsShowLevelScreen;
    // A game was started since the menu last opened.
    static inline bool& mIsUserComingAfterPlayingGame = GameFlow::mIsUserComingAfterPlayingGame;
#define MAIN_MENU_STATICS(X)                      \
    X(eng::Ref<eng::GameObject>, mSettingsMenu, ) \
    X(eng::Ref<eng::GameObject>, mAboutCanvas, )
    MAIN_MENU_STATICS(LAUNCH_STATIC)

    int _ScreenWidth = 0;
    int _ScreenHeight = 0;
    // The back routine is waiting.
    bool mIsHandlingBack = false;
    // "MainMenuCanvas", hidden while the selection panel shows.
    eng::Ref<eng::GameObject> mMenuCanvas;

    void awake() override;
    void fixedUpdate() override;
    void update() override;

    void ButtonClicked(int id);
    void HandleAboutButton(int aId);
    void SoundEventHandler(TarnStartExitDlgHandler::EAudioEvents aEventId);
    void ExitButtonDelegate(bool aStatus);

    float ScaleX(float x) const {
        return x * static_cast<float>(_ScreenWidth) / 480.0f;
    }
    float ScaleY(float y) const {
        return y * static_cast<float>(_ScreenHeight) / 800.0f;
    }

    LAUNCH_VALUES(MAIN_MENU_STATICS)

  private:
    eng::Routine listenToStartDialog();
    eng::Routine backRoutine();
    void showSettings();
    void showMenuButtons();
    static bool showing(const eng::Ref<eng::GameObject>& panel);
};

inline const eng::LaunchValues kMainMenuLaunchValues{"MainMenu", &MainMenu::resetToLaunchValues,
                                                     &MainMenu::listLaunchValues};

// The menu's own screens: the canvas "MainMenuCanvas" with the logo and the buttons
// "PlayButton", "LeaderboardButton", "MoreAppsButton", "LikeButton", "ShareButton",
// "SettingsButton"; the settings panel "SettingsMenu" ("SoundOnOff", "NotificationSettingsButton",
// "AboutButton", "SettingsCloseButton") and the about panel "AboutCanvas"
// ("FeedbackMailButton", "RateButton", "AboutCloseButton"), with the component on "MainMenu".
// Answers the canvas, for the language button the caller puts in it.
eng::GameObject& buildMainMenuScreens(eng::Engine& engine, const look::Sprites& sprites);
