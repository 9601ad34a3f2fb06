// The selection panel of the real menu scene, driven by taps on its named buttons: modes,
// ball colours, game times and tracks, and what each leaves in the stored preferences.
#include <algorithm>
#include <optional>

#include "ScreensFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "screens/LevelSelection.h"

namespace {

// The tests launch straight into the menu, open the panel, tap, and then read the stored
// preferences, the static game state and the trace. Preferences lie in the test's own directory
// and outlive a relaunch; statics also survive launch(), until resetProcessState() puts them back.
struct Selection : ScreensFixture {
    eng::GameObject& preview() { return *engine->find("PreviewBall"); }
    // The sprites of the three track buttons' icons.
    std::vector<std::string> trackIcons() {
        std::vector<std::string> out;
        // These are the icons, not the MusicNButton objects that take the taps. They are found
        // only while the music dialog is open.
        for (const char* name : {"Music1", "Music2", "Music3"})
            out.push_back(engine->find(name)->getComponent<eng::Image>()->sprite()->name());
        return out;
    }
    // Counts the starts of a track, numbered from 0, since the latest launch, because every launch
    // writes a trace of its own.
    int playsOf(int track) {
        int n = 0;
        for (const auto& s : traced("sound"))
            n += s["source"] == "AudioBgMusic" && s["clip"] == track;
        return n;
    }
};

// The "musicp" picture is the marked one. This is the state on each opening of the dialog,
// whatever track is stored.
const std::vector<std::string> kThirdMarked = {"Level/music", "Level/music", "Level/musicp"};

}  // namespace

TEST_F(Selection, ThePlayButtonOpensThePanelWithItsDialogsClosed) {
    launch();
    EXPECT_FALSE(shown("ModesSelection")) << "a launch opens on the menu";
    openSelectionPanel();
    EXPECT_FALSE(shown("MainMenuCanvas")) << "the menu's buttons give way to the panel";
    for (const char* dialog : {"TimeSelection", "SoundSelectionPopup", "Ball_SelectionDlg"})
        EXPECT_FALSE(shown(dialog)) << dialog;
    for (const char* court : {"Floor", "Hoop", "Backboard"}) EXPECT_TRUE(shown(court)) << court;
}

TEST_F(Selection, BallColoursShowOnThePreviewAndTheChoiceComesBackNextLaunch) {
    launch();
    openSelectionPanel();
    EXPECT_EQ(surface(preview()), texture("Ball/1")) << "no stored ball: colour 1";
    // No id repeats the one before it, and the first is not the default 1, so each tap has to
    // change the ball. The last, 3, is what the relaunch below looks for.
    for (int id : {6, 2, 5, 1, 4, 3}) {
        tap("BallButton");
        ASSERT_TRUE(shown("Ball_SelectionDlg"));
        tap("Ball" + std::to_string(id) + "Button");
        EXPECT_FALSE(shown("Ball_SelectionDlg")) << id;
        // The default 0 is no ball's id, so a missing key fails here.
        EXPECT_EQ(engine->prefs().getInt("ball", 0), id);
        EXPECT_EQ(GameModel::_BallSelected, id);
        EXPECT_EQ(surface(preview()), texture("Ball/" + std::to_string(id)));
    }
    tap("BallButton");
    tap("BallCloseButton");
    EXPECT_FALSE(shown("Ball_SelectionDlg"));
    EXPECT_EQ(engine->prefs().getInt("ball", 0), 3) << "closing chooses nothing";

    // Without this the 3 would still be in the static field, and the relaunch would prove nothing
    // about the stored value.
    resetProcessState();
    launch();
    openSelectionPanel();
    EXPECT_EQ(GameModel::_BallSelected, 3);
    EXPECT_EQ(surface(preview()), texture("Ball/3"));
}

TEST_F(Selection, WithoutAStoredBallTheColourInPlayStays) {
    // Set before the launch, which leaves it alone; only a stored ball would replace it.
    GameModel::_BallSelected = 5;
    launch();
    openSelectionPanel();
    EXPECT_EQ(surface(preview()), texture("Ball/5"));
    EXPECT_FALSE(engine->prefs().hasKey("ball"));
}

TEST_F(Selection, ModeButtonsStartTheirGameWithTheStoredCameraChoices) {
    struct Case {
        const char* button;
        GameModel::PlayMode mode;
        // An empty value means the key is absent. A missing zoom reads as off and a missing far as
        // step 2; the last row shows that a zoom of 7 counts as on, just like 1.
        std::optional<int> zoom, far;
        bool zoomOn;
        int farStep;
        int clock;  // the stored "time" is 90; GoalAttack runs on its own 15 s stage
    };
    const Case cases[] = {
        {"ClassicButton", GameModel::Classic, {}, {}, false, 2, 90},
        {"TimeAttackButton", GameModel::TimeAttack, 1, 0, true, 0, 90},
        {"GoalAttackButton", GameModel::GoalAttack, 0, 1, false, 1, 15},
        {"TimeAttackButton", GameModel::TimeAttack, 7, {}, true, 2, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        resetProcessState();
        launch();
        openSelectionPanel();
        eng::Prefs& prefs = engine->prefs();
        // Preferences carry over from case to case: without this the last row, which has no far,
        // would find the 1 stored by the row before it and not get step 2.
        for (const char* key : {"zoom", "far"}) prefs.deleteKey(key);
        if (c.zoom) prefs.setInt("zoom", *c.zoom);
        if (c.far) prefs.setInt("far", *c.far);
        prefs.setInt("time", 90);
        // What an earlier game left behind.
        GameModel::_GameState = GameModel::GameStateGameCompleted;
        // These leftovers differ from what a new game must show: 70 against 0 points, 0 against 4
        // balls, thrown against not thrown, and Ball/6 against the Ball/4 tapped next.
        GameModel::_TotalScore = 70;
        GameModel::_BallLeft1 = 0;
        GameModel::_isBallThrown = true;
        BallMovement::_BallTexture = texture("Ball/6");
        tap("BallButton");
        tap("Ball4Button");
        // The pointer is used again after the game scene has loaded, so it relies on this object
        // living on across scenes.
        auto* click = engine->findWithTag("AudioPlayer")->getComponent<AudioPlayer>();
        click->PlaySound();
        // Makes sure that there is a sound to stop, or the check after the scene change would pass
        // for nothing.
        ASSERT_TRUE(click->gameObject().getComponent<eng::AudioSource>()->isPlaying());

        tap(c.button);
        ASSERT_EQ(engine->sceneName(), "MainGame");
        EXPECT_EQ(GameModel::_GamePlayMode, c.mode);
        EXPECT_EQ(GameModel::_GameState, GameModel::GameStatePlaying);
        EXPECT_EQ(GameModel::_isCameraZoom, c.zoomOn);
        EXPECT_EQ(GameModel::_CameraFarCount, c.farStep);
        EXPECT_EQ(GameModel::_TotalScore, 0);
        EXPECT_EQ(GameModel::_BallLeft1, 4);
        EXPECT_EQ(GameModel::_GameTimeLeft1, c.clock);
        EXPECT_FALSE(GameModel::_isBallThrown);
        EXPECT_TRUE(MainMenu::mIsUserComingAfterPlayingGame);
        EXPECT_EQ(BallMovement::_BallTexture, texture("Ball/4")) << "the colour chosen just before";
        EXPECT_EQ(surface(*engine->findWithTag("Ball")), texture("Ball/4"));
        EXPECT_FALSE(click->gameObject().getComponent<eng::AudioSource>()->isPlaying());
        std::vector<std::string> hidden;
        // The menu scene is gone by now, so whether its court was hidden is read from this
        // launch's trace, not from the objects.
        for (const auto& a : traced("active"))
            if (a["active"] == false) hidden.push_back(a["object"]);
        for (const char* court : {"Hoop", "Floor", "Backboard"})
            EXPECT_NE(std::find(hidden.begin(), hidden.end(), court), hidden.end()) << court;
    }
}

TEST_F(Selection, TimeButtonsStoreTheirSecondsAndCloseTheDialog) {
    launch();
    openSelectionPanel();
    for (int seconds : {30, 120, 90, 60}) {
        tap("TimeButton");
        ASSERT_TRUE(shown("TimeSelection"));
        tap("Time" + std::to_string(seconds) + "Button");
        EXPECT_FALSE(shown("TimeSelection")) << seconds;
        EXPECT_EQ(engine->prefs().getInt("time", 0), seconds);
        // The label is read one step after the tap that stored the new time.
        steps(1);
        EXPECT_EQ(engine->findPath("TimeButton/Seconds")->getComponent<eng::Text>()->text(),
                  std::to_string(seconds) + " s");
    }
    tap("TimeButton");
    tap("TimeCloseButton");
    EXPECT_FALSE(shown("TimeSelection"));
    EXPECT_EQ(engine->prefs().getInt("time", 0), 60);

    // A damaged stored time shows, and marks, the 60 s a game then runs.
    engine->prefs().setInt("time", -5);
    tap("TimeButton");
    steps(1);
    EXPECT_EQ(engine->findPath("TimeButton/Seconds")->getComponent<eng::Text>()->text(), "60 s");
    auto face = [&](int s) {
        return engine->find("Time" + std::to_string(s) + "Button")
            ->getComponent<eng::Image>()
            ->sprite();
    };
    // Only sprites are compared: 60 must look different from 30, while 30 and 90 look alike, so
    // the difference is the mark and not a picture of each button's own.
    EXPECT_NE(face(60), face(30)) << "the 60 s button is marked";
    EXPECT_EQ(face(30), face(90));
}

TEST_F(Selection, TheMusicDialogMarksTheThirdTrackOnOpeningAndTheChosenOneAfter) {
    // Needed for the play counts below: with the sound off a track is stored and marked but never
    // starts, as the next test shows.
    BackgroundMusicHandler::mIsSoundEnabled = true;
    launch();
    openSelectionPanel();
    tap("MusicButton");
    ASSERT_TRUE(shown("SoundSelectionPopup"));
    EXPECT_EQ(trackIcons(), kThirdMarked);
    const std::vector<std::vector<std::string>> marked = {
        {"Level/musicp", "Level/music", "Level/music"},
        {"Level/music", "Level/musicp", "Level/music"},
        {"Level/music", "Level/music", "Level/musicp"}};
    // Tracks count from 0 and the buttons from 1, so track 0 is Music1Button and is stored as 0.
    // That is why the default read back is -1.
    for (int track : {0, 1, 2}) {
        tap("Music" + std::to_string(track + 1) + "Button");
        EXPECT_TRUE(shown("SoundSelectionPopup")) << "the dialog stays open";
        EXPECT_EQ(engine->prefs().getInt("MusicIndex", -1), track);
        EXPECT_EQ(trackIcons(), marked[static_cast<std::size_t>(track)]);
        EXPECT_EQ(playsOf(track), 1) << track;
    }
    tap("Music1Button");
    tap("MusicDoneButton");
    EXPECT_FALSE(shown("SoundSelectionPopup"));
    tap("MusicButton");
    EXPECT_EQ(trackIcons(), kThirdMarked) << "track 1 was chosen, yet the third is marked";
    tap("Music1Button");
    EXPECT_EQ(trackIcons(), marked[0]);
    // The three starts are the one in the loop, the tap before Done and the tap just made.
    EXPECT_EQ(playsOf(0), 3) << "choosing the playing track again starts it afresh";
}

TEST_F(Selection, WithTheSoundOffATrackIsStoredAndMarkedButNotPlayed) {
    // The sound flag stays at its starting value here, unlike in the test before.
    launch();
    openSelectionPanel();
    tap("MusicButton");
    tap("Music2Button");
    EXPECT_EQ(engine->prefs().getInt("MusicIndex", -1), 1);
    EXPECT_EQ(trackIcons(),
              (std::vector<std::string>{"Level/music", "Level/musicp", "Level/music"}));
    EXPECT_TRUE(traced("sound").empty());
}

TEST_F(Selection, OtherIdsChangeNothing) {
    launch();
    openSelectionPanel();
    auto* panel = engine->findComponent<LevelSelection>();
    // Taken after the panel has opened, since opening it traces events too. Any preference written
    // or object switched by the calls below would raise the sum.
    const auto before = traced("pref").size() + traced("active").size();
    for (int id : {0, 13, -1, 100}) panel->ButtonSelectClicked(id);
    steps(1);
    EXPECT_EQ(traced("pref").size() + traced("active").size(), before);
    EXPECT_EQ(engine->sceneName(), "MainMenu");
}
