#include "screens/MainMenu.h"

#include <string>

#include "ads/RequestTarnAdsFull.h"
#include "android/AlertHandlerPlugin.h"
#include "engine/core/Engine.h"
#include "engine/core/Find.h"
#include "engine/core/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "gameplay/Look.h"
#include "leaderboard/ScoreModuleHandler.h"
#include "screens/AudioPlayers.h"
#include "screens/LanguageSelectionDlg.h"
#include "screens/LevelSelection.h"
#include "screens/RateUsHandler.h"
#include "screens/SplashScene.h"

namespace {

eng::Engine& engine() {
    return eng::Engine::instance();
}

// An empty reference is skipped, so a lookup result can be passed on without a check of its own.
void setShown(const eng::Ref<eng::GameObject>& object, bool shown) {
    if (object) object->setActive(shown);
}

bool leaderboardShowing() {
    return ScoreModuleHandler::IsVisible();
}

// Names of the menu's receivers on the start/exit dialog's events. They do only what any menu
// would do (the banner, the sound switch, the kept music player, quitting), so one receiver
// serves every menu the scene loads make.
constexpr const char* kSoundReceiver = "MainMenu.SoundEventHandler";
constexpr const char* kExitReceiver = "MainMenu.ExitButtonDelegate";

}  // namespace

// Asks for activeInHierarchy, so a panel that is switched on under a hidden parent does not count
// as showing.
bool MainMenu::showing(const eng::Ref<eng::GameObject>& panel) {
    return panel && panel->activeInHierarchy();
}

void MainMenu::awake() {
    eng::Engine& e = engine();
    _ScreenWidth = e.screenWidth();
    _ScreenHeight = e.screenHeight();

    // These are references to SplashScene's statics, not copies: assigning to them below changes
    // what the rest of the program sees.
    auto& panel = SplashScene::mLevelSceneGO;
    auto& timeDialog = SplashScene::mTimeSelectionDlg1;
    auto& musicDialog = SplashScene::mMusicSelectionDlg1;
    // One branch runs, and this flag is tested first. If both flags are set, the panel opens here
    // and mIsUserComingAfterPlayingGame stays set for a later menu.
    if (mIsShowLevelScreen) {
        panel = eng::findNamed(LevelSelection::PANEL);
        setShown(panel, true);
        timeDialog = eng::findNamed(LevelSelection::TIME_DIALOG);
        setShown(timeDialog, false);
        musicDialog = eng::findNamed(LevelSelection::MUSIC_DIALOG);
        setShown(musicDialog, false);
        // The request counts once; left set, it would open the next menu on the selection panel
        // too.
        mIsShowLevelScreen = false;
    } else if (!panel) {
        // No panel is known yet, as on the first menu after launch. It is looked up and hidden, so
        // the player starts at the menu's own buttons; its two dialogs are left alone until play
        // is pressed.
        panel = eng::findNamed(LevelSelection::PANEL);
        setShown(panel, false);
    } else if (mIsUserComingAfterPlayingGame) {
        // The flag is used up here, so a later menu with no new game in between falls to the last
        // branch and hides the panel.
        mIsUserComingAfterPlayingGame = false;
        setShown(panel, true);
        // The time dialog's reference is replaced when the engine finds the object and kept
        // otherwise, whereas the music dialog's is overwritten with whatever its lookup gives.
        if (e.find(LevelSelection::TIME_DIALOG))
            timeDialog = eng::findNamed(LevelSelection::TIME_DIALOG);
        setShown(timeDialog, false);
        musicDialog = eng::findNamed(LevelSelection::MUSIC_DIALOG);
        setShown(musicDialog, false);
    } else {
        setShown(panel, false);
    }

    // The canvas has to be known and the panel's visibility settled before showMenuButtons
    // compares the two.
    mMenuCanvas = eng::findNamed(MENU_CANVAS);
    showMenuButtons();
    startRoutine(listenToStartDialog());

    // Both references are static and outlive one menu component, so they are looked up while empty
    // and otherwise reused. Hiding comes afterwards in either case, because the builder leaves
    // both panels as they were made.
    if (!mSettingsMenu) mSettingsMenu = eng::findNamed(SETTINGS_PANEL);
    if (!mAboutCanvas) mAboutCanvas = eng::findNamed(ABOUT_PANEL);
    setShown(mSettingsMenu, false);
    setShown(mAboutCanvas, false);
}

// Runs beside the menu: it waits LISTEN_SECONDS, adds the sound receiver, then picks up an answer
// the dialog may still be holding.
eng::Routine MainMenu::listenToStartDialog() {
    co_await eng::WaitSeconds{LISTEN_SECONDS};
    // The receiver captures no menu pointer. It finds the current menu by name when the event
    // fires, so it stays valid after a scene load has replaced the menu that added it, and does
    // nothing when no menu exists.
    TarnStartExitDlgHandler::mSoundDialogEvent.addUnique(
        kSoundReceiver, [](TarnStartExitDlgHandler::EAudioEvents e) {
            if (auto* menu = eng::findNamed<MainMenu>(OBJECT)) menu->SoundEventHandler(e);
        });
    // Comes after the receiver is added and passes through the same handler, so an answer given
    // during the half second of waiting has the same effect as a later one.
    if (auto answer = TarnStartExitDlgHandler::takeUnheardAnswer()) SoundEventHandler(*answer);
}

// Checked every frame because other classes can show or hide the shared panel without telling the
// menu.
void MainMenu::update() {
    showMenuButtons();
}

void MainMenu::showMenuButtons() {
    // The menu's own buttons give way to the selection panel, which has a logo of its own.
    const bool menuShown = !showing(SplashScene::mLevelSceneGO);
    // The comparison limits setActive to real changes; without it the per-frame call from update
    // would set the same state again and again.
    if (mMenuCanvas && mMenuCanvas->activeSelf() != menuShown) mMenuCanvas->setActive(menuShown);
}

void MainMenu::fixedUpdate() {
    if (!engine().input().backPressed() || mIsHandlingBack) return;
    // A dialog that shows answers the key itself (the rate-us dialog), or waits for its
    // buttons (the start/exit dialog). The language dialog has no back of its own: over the
    // bare menu the key asks "Exit Game?", as it does without it.
    if (TarnStartExitDlgHandler::IsShowing() || RateUsHandler::IsShowing()) return;
    if (showing(SplashScene::mLevelSceneGO) || leaderboardShowing() || showing(mAboutCanvas)) {
        startRoutine(backRoutine());
        return;
    }
    TarnStartExitDlgHandler::mExitDialogEvent.addUnique(kExitReceiver, [](bool aStatus) {
        if (auto* menu = eng::findNamed<MainMenu>(OBJECT)) menu->ExitButtonDelegate(aStatus);
    });
    if (auto& dialog = TarnStartExitDlgHandler::mEntryExitDialog)
        if (auto* handler = dialog->getComponent<TarnStartExitDlgHandler>()) handler->showExitAds();
}

// Closes what is open after the delay. The flag is set before the wait and cleared after it, so
// presses within those 0.2 seconds do not start a second routine.
eng::Routine MainMenu::backRoutine() {
    mIsHandlingBack = true;
    co_await eng::WaitSeconds{BACK_SECONDS};
    mIsHandlingBack = false;
    // What shows is asked again after the wait, since it may have changed. The leaderboard goes
    // first: with it open over the selection panel, one press closes the leaderboard and the next
    // one the panel.
    if (leaderboardShowing()) {
        RequestTarnAdsFull::ShowBannerAds(true);
        ScoreModuleHandler::DeactivateDialogIfActive();
    } else if (showing(SplashScene::mLevelSceneGO)) {
        setShown(SplashScene::mLevelSceneGO, false);
        RequestTarnAdsFull::ShowBannerAds(true);
        // Brings the menu's buttons back at once instead of at the next update.
        showMenuButtons();
    }
    // Stands outside the chain above, so an open about panel closes whichever branch ran.
    if (showing(mAboutCanvas)) setShown(mAboutCanvas, false);
}

void MainMenu::showSettings() {
    setShown(mSettingsMenu, true);
    // The icon is set at each opening because the start/exit dialog can change the sound switch
    // while this panel is hidden.
    AlertHandlerPlugin::ChangeIcon(
        SOUND_TOGGLE, BackgroundMusicHandler::mIsSoundEnabled ? SOUND_ON_ICON : SOUND_OFF_ICON);
}

// Handles the buttons of the menu and of the settings panel; an id without a case is ignored.
void MainMenu::ButtonClicked(int id) {
    eng::Engine& e = engine();
    switch (id) {
        case BUTTON_ID_PLAY:
            RequestTarnAdsFull::ShowBannerAds(false);
            SplashScene::ShowLevelScene();
            // A dialog that is found replaces the shared reference; otherwise the earlier one
            // stays. Both are then hidden, so the panel opens with its dialogs closed.
            if (eng::GameObject* time = e.find(LevelSelection::TIME_DIALOG))
                SplashScene::mTimeSelectionDlg1 = time;
            if (eng::GameObject* music = e.find(LevelSelection::MUSIC_DIALOG))
                SplashScene::mMusicSelectionDlg1 = music;
            setShown(SplashScene::mTimeSelectionDlg1, false);
            setShown(SplashScene::mMusicSelectionDlg1, false);
            showMenuButtons();
            break;
        case BUTTON_ID_STORE:
            AlertHandlerPlugin::GetInstance().OpenMoreAppsPage();
            break;
        case BUTTON_ID_SCORE:
            // The banner gives way to the score screen; backRoutine shows it again when the back
            // key closes the leaderboard.
            RequestTarnAdsFull::HideBannerAd();
            if (ScoreModuleHandler* board = ScoreModuleHandler::GetInstance())
                board->showScoreScreen();
            break;
        case BUTTON_ID_LIKE:
            AlertHandlerPlugin::GetInstance().OpenUrl(e.settings().getString("social_page_url"));
            break;
        case BUTTON_ID_SHARE:
            AlertHandlerPlugin::GetInstance().shareApp();
            break;
        case BUTTON_ID_MENU:
            showSettings();
            break;
        case BUTTON_ID_SOUND_ON_OFF: {
            // The switch is flipped first, and the test below reads the new value: with sound on
            // it becomes false, so the music stops. The flag changes even if there is no music
            // player.
            BackgroundMusicHandler::mIsSoundEnabled = !BackgroundMusicHandler::mIsSoundEnabled;
            if (auto* music = eng::findNamed<BackgroundMusicHandler>(AUDIO_BG_MUSIC)) {
                if (BackgroundMusicHandler::mIsSoundEnabled)
                    music->PlayBackgroundMusic(0, true);
                else
                    music->StopBackgroundMusic();
            }
            // The panel closes without touching the icon, which showSettings updates at the next
            // opening.
            setShown(mSettingsMenu, false);
            break;
        }
        case BUTTON_ID_SOUND_ABOUT:
            setShown(mAboutCanvas, true);
            setShown(mSettingsMenu, false);
            break;
        case BUTTON_ID_CANCEL:
            setShown(mSettingsMenu, false);
            break;
        case BUTTON_ID_SETTINGS:
            AlertHandlerPlugin::ShowSettingsMenu();
            break;
        default:
            break;
    }
}

void MainMenu::HandleAboutButton(int aId) {
    AlertHandlerPlugin& bridge = AlertHandlerPlugin::GetInstance();
    switch (aId) {
        case ABOUT_ID_FEEDBACK:
            bridge.sendEmail();
            break;
        case ABOUT_ID_RATE:
            bridge.OpenUrl(bridge.GetPackageName());
            break;
        case ABOUT_ID_CLOSE:
            setShown(mAboutCanvas, false);
            break;
        default:
            break;
    }
}

// The banner comes up after every answer of the dialog, including EDialogExit, which changes
// nothing else here.
void MainMenu::SoundEventHandler(TarnStartExitDlgHandler::EAudioEvents aEventId) {
    RequestTarnAdsFull::ShowBannerAds(true);
    switch (aEventId) {
        case TarnStartExitDlgHandler::ESoundOn:
            BackgroundMusicHandler::mIsSoundEnabled = true;
            if (auto* music = eng::findNamed<BackgroundMusicHandler>(AUDIO_BG_MUSIC))
                music->PlayBackgroundMusic(0, true);
            break;
        case TarnStartExitDlgHandler::ESoundOff:
            // Music already playing goes on; the switch stops what starts later.
            BackgroundMusicHandler::mIsSoundEnabled = false;
            break;
        case TarnStartExitDlgHandler::EDialogExit:
            break;
    }
}

// A false status means the player stays, and the menu simply carries on.
void MainMenu::ExitButtonDelegate(bool aStatus) {
    if (aStatus) engine().quit();
}

namespace {

// A menu button with a label that takes a second line when a language needs it.
eng::Button& menuButton(eng::Engine& e, eng::GameObject& parent, const std::string& name,
                        const eng::ui::Layout& at, const eng::TextKey& label, int fontSize,
                        bool main, const look::Sprites& sprites, MainMenu& menu,
                        void (MainMenu::*action)(int), int id) {
    namespace ui = eng::ui;
    eng::Button& b =
        look::button(e, parent, name, at, main ? sprites.orange : sprites.blue,
                     main ? sprites.orangePressed : sprites.bluePressed, menu, action, id);
    eng::TextStyle style = look::style(fontSize, look::WHITE);
    style.wrap = true;
    // The label box is derived from the button's size to keep the text off its edges: a 196 by 74
    // button gets a box of 168 by 62. Text wider than that wraps.
    ui::makeText(e, b.gameObject(), "Text", {ui::kCenter, {0, 3}, {at.size.x - 28, at.size.y - 12}},
                 label, style);
    return b;
}

eng::GameObject& buildMenuFrame(eng::Engine& e, const look::Sprites& sprites, MainMenu& menu) {
    namespace ui = eng::ui;
    using eng::TextKey;
    const auto clicked = &MainMenu::ButtonClicked;

    // The menu itself, clear of a banner at the top or the bottom (50 reference pixels each).
    eng::GameObject& canvas = ui::makeCanvas(e, MainMenu::MENU_CANVAS, 5);
    eng::GameObject& frame = look::makeReferenceFrame(e, canvas, "MainMenuFrame", false);
    ui::makeImage(e, frame, "MainMenuLogo", {ui::kTop, {0, -168}, {320, 160}},
                  look::texture(e, "ui/logo"));
    menuButton(e, frame, "PlayButton", {ui::kTop, {0, -334}, {404, 86}}, TextKey{"play"}, 36, true,
               sprites, menu, clicked, MainMenu::BUTTON_ID_PLAY);
    struct Item {
        const char* name;
        TextKey label;
        float x, y;
        int id;
    };
    for (const Item& i : {
             Item{"LeaderboardButton", {"leaderboard"}, -104, -442, MainMenu::BUTTON_ID_SCORE},
             Item{"MoreAppsButton", {"more_apps"}, 104, -442, MainMenu::BUTTON_ID_STORE},
             Item{"LikeButton", {"like"}, -104, -536, MainMenu::BUTTON_ID_LIKE},
             Item{"ShareButton", {"share"}, 104, -536, MainMenu::BUTTON_ID_SHARE},
             Item{"SettingsButton", {"settings"}, -104, -630, MainMenu::BUTTON_ID_MENU},
         })
        menuButton(e, frame, i.name, {ui::kTop, {i.x, i.y}, {196, 74}}, i.label, 20, false, sprites,
                   menu, clicked, i.id);
    return frame;
}

void buildSettingsPanel(eng::Engine& e, const look::Sprites& sprites, MainMenu& menu) {
    namespace ui = eng::ui;
    using eng::TextKey;
    const auto clicked = &MainMenu::ButtonClicked;

    // The settings panel: the sound switch, the notification settings and the about panel.
    eng::GameObject& panel = ui::makeCanvas(e, MainMenu::SETTINGS_PANEL, 20);
    eng::GameObject* card = nullptr;
    look::dialog(e, panel, "Settings", {420, 470}, {"settings"}, sprites, card);
    look::closeButton(e, *card, "SettingsCloseButton", sprites, menu, clicked,
                      MainMenu::BUTTON_ID_CANCEL);
    eng::Button& toggle =
        look::button(e, *card, MainMenu::SOUND_TOGGLE, {ui::kTop, {-120, -150}, {96, 96}},
                     look::texture(e, MainMenu::SOUND_OFF_ICON), nullptr, menu, clicked,
                     MainMenu::BUTTON_ID_SOUND_ON_OFF);
    (void)toggle;
    eng::TextStyle left = look::style(24, look::INK);
    left.align = eng::TextAlign::MiddleLeft;
    left.wrap = true;
    ui::makeText(e, *card, "SoundLabel", {ui::kTop, {56, -150}, {236, 80}}, TextKey{"sound_switch"},
                 left);
    menuButton(e, *card, "NotificationSettingsButton", {ui::kTop, {0, -270}, {340, 70}},
               TextKey{"notifications"}, 22, false, sprites, menu, clicked,
               MainMenu::BUTTON_ID_SETTINGS);
    menuButton(e, *card, "AboutButton", {ui::kTop, {0, -358}, {340, 70}}, TextKey{"about"}, 22,
               false, sprites, menu, clicked, MainMenu::BUTTON_ID_SOUND_ABOUT);
}

void buildAboutPanel(eng::Engine& e, const look::Sprites& sprites, MainMenu& menu) {
    namespace ui = eng::ui;
    using eng::TextKey;

    // The about panel: what the game is, its version, the feedback mail and the rating.
    eng::GameObject& panel = ui::makeCanvas(e, MainMenu::ABOUT_PANEL, 20);
    eng::GameObject* card = nullptr;
    look::dialog(e, panel, "About", {420, 520}, {"about"}, sprites, card);
    const auto about = &MainMenu::HandleAboutButton;
    look::closeButton(e, *card, "AboutCloseButton", sprites, menu, about, MainMenu::ABOUT_ID_CLOSE);
    ui::makeImage(e, *card, "AboutLogo", {ui::kTop, {0, -140}, {200, 100}},
                  look::texture(e, "ui/logo"));
    AlertHandlerPlugin& bridge = AlertHandlerPlugin::GetInstance();
    ui::makeText(e, *card, "AboutVersion", {ui::kTop, {0, -204}, {360, 28}},
                 bridge.GetGameName() + " " + bridge.getApplicationVersionCode(),
                 look::style(20, look::INK));
    eng::TextStyle body = look::style(19, look::INK, false);
    body.wrap = true;
    ui::makeText(e, *card, "AboutText", {ui::kTop, {0, -262}, {360, 70}},
                 TextKey{"about_text",
                         "Flick the ball, sink the shot: three modes and a "
                         "world top ten for each."},
                 body);
    menuButton(e, *card, "FeedbackMailButton", {ui::kBottom, {0, 161}, {340, 70}},
               TextKey{"send_feedback"}, 22, false, sprites, menu, about,
               MainMenu::ABOUT_ID_FEEDBACK);
    menuButton(e, *card, "RateButton", {ui::kBottom, {0, 77}, {340, 70}}, TextKey{"rate_game"}, 22,
               true, sprites, menu, about, MainMenu::ABOUT_ID_RATE);
}

}  // namespace

eng::GameObject& buildMainMenuScreens(eng::Engine& e, const look::Sprites& sprites) {
    auto& menu = e.createObject(MainMenu::OBJECT).addComponent<MainMenu>();
    eng::GameObject& frame = buildMenuFrame(e, sprites, menu);
    buildSettingsPanel(e, sprites, menu);
    buildAboutPanel(e, sprites, menu);
    return frame;
}
