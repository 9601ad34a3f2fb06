// The menu scene as a player meets it: the sound question at launch, the back key on the bare
// menu and on the selection panel, the settings panel's sound switch, the about panel, and the
// rate-us dialog over a run of launches on the same stored preferences.
#include "ScreensFixture.h"
#include "ServerProcess.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace {

// Plays the menu through taps and back presses and checks what is shown, stored and traced. Most
// tests begin with launchMenu, which goes through the splash and waits until the menu listens; the
// answer to the sound question then decides whether music starts and whether the rate-us dialog
// comes first. Preferences live in the test's data directory and last across the launches inside
// one test, while statics are reset and the trace starts again with each launch. Some dialogs
// close with a delay, which is why certain back presses step several frames.
struct Menu : ScreensFixture {
    // From the launch, as a player starts the game; the menu listens to the sound question
    // 0.5 s after it opens.
    void launchMenu() {
        resetProcessState();
        launch("Splash");
        stepsUntilScene("MainMenu");
        // Thirty frames of 0.02 s make 0.6 s, just past the 0.5 s the menu takes before it
        // listens.
        steps(30);
    }
    std::string textOf(const std::string& object) {
        eng::GameObject* o = engine->find(object);
        // A missing object and an object without a text both give "(none)", so a failed check
        // shows a readable difference and does not crash.
        auto* t = o ? o->getComponentInChildren<eng::Text>() : nullptr;
        return t ? t->text() : "(none)";
    }
    std::vector<int> tracksPlayed() {
        // Sounds from other sources are left out. The order is that of the trace, so a track
        // started twice would appear twice.
        std::vector<int> out;
        for (const auto& s : traced("sound"))
            if (s["source"] == "AudioBgMusic") out.push_back(s["clip"]);
        return out;
    }
    bool musicPlays() {
        return engine->find("AudioBgMusic")->getComponent<BackgroundMusicHandler>()->IsPlaying();
    }
    std::vector<std::string> opened() {
        std::vector<std::string> out;
        for (const auto& o : traced("open_url")) out.push_back(o["argv"][1]);
        return out;
    }
    void back(int frames = 1) {
        // At least one step has to follow the injection for the game to act on it. A closing
        // delayed by 0.2 s needs more, such as 11 frames for 0.22 s.
        engine->input().injectBack();
        steps(frames);
    }
};

}  // namespace

TEST_F(Menu, TheLaunchAsksForSoundAndTheAnswerReachesTheMusic) {
    struct Case {
        const char* button;
        std::optional<int> storedTrack;
        std::vector<int> played;
    };
    // The third case stores track 0 to show that a stored zero counts as a choice: it plays 0,
    // where nothing stored plays 2. A plain int could not tell the two apart, hence the optional.
    for (const Case& c : {Case{"tarn_dialog_no", {}, {}}, Case{"tarn_dialog_yes", {}, {2}},
                          Case{"tarn_dialog_yes", 0, {0}}}) {
        SCOPED_TRACE(std::string(c.button) + " " + std::to_string(c.storedTrack.value_or(-1)));
        // The running engine is closed before its data directory is removed, so that nothing of
        // the last case can be written back into the new install.
        close();
        std::filesystem::remove_all(dir.path() / "data");  // a fresh install each time
        launchMenu();
        // Written after the launch and before the tap, which works because the track is looked up
        // when the music starts.
        if (c.storedTrack) engine->prefs().setInt("MusicIndex", *c.storedTrack);
        ASSERT_TRUE(shown("TarnExitEntryDialog"));
        EXPECT_EQ(textOf("EntryExitDlgText"), "Enable Sound?");
        EXPECT_EQ(textOf("tarn_dialog_yes"), "Yes");
        EXPECT_EQ(textOf("tarn_dialog_no"), "No");
        EXPECT_FALSE(shown("ModesSelection")) << "the menu opens on its own buttons";
        EXPECT_TRUE(shown("PlayButton"));
        tap(c.button);
        EXPECT_FALSE(shown("TarnExitEntryDialog"));
        EXPECT_FALSE(shown("RateUsCanvas")) << "never after the first launch's answer";
        EXPECT_EQ(tracksPlayed(), c.played);
        EXPECT_EQ(musicPlays(), !c.played.empty());
        EXPECT_EQ(BackgroundMusicHandler::mIsSoundEnabled, !c.played.empty());
    }
}

TEST_F(Menu, AQuickAnswerBeforeTheMenuListensStillReachesTheMusic) {
    resetProcessState();
    launch("Splash");
    stepsUntilScene("MainMenu");
    ASSERT_TRUE(shown("TarnExitEntryDialog"));
    // launchMenu is not used here, since its 0.6 s wait would let the menu start listening first.
    // The answer has to be kept until then, and the 30 steps below give it the time.
    tap("tarn_dialog_yes");  // within the menu's first half second
    EXPECT_FALSE(shown("TarnExitEntryDialog"));
    steps(30);
    EXPECT_EQ(tracksPlayed(), std::vector<int>{2});
    EXPECT_TRUE(musicPlays());
    EXPECT_TRUE(BackgroundMusicHandler::mIsSoundEnabled);
}

TEST_F(Menu, APressOnThePromotionKeepsTheSoundQuestionOpen) {
    launchMenu();
    tap("StartExitPromotion");
    EXPECT_EQ(opened().size(), 1u) << "the promoted app's page";
    ASSERT_TRUE(shown("TarnExitEntryDialog"));
    EXPECT_TRUE(TarnStartExitDlgHandler::mIsStartAdsShown);
    // Yes has to mean sound here: had the tap on the promotion turned the dialog into the exit
    // question, this tap would quit.
    tap("tarn_dialog_yes");
    EXPECT_EQ(tracksPlayed(), std::vector<int>{2}) << "still answered as the sound question";
    EXPECT_FALSE(engine->quitRequested());
}

TEST_F(Menu, BackOnTheBareMenuAsksToExitAndOnlyExitQuits) {
    launchMenu();
    tap("tarn_dialog_no");
    back();
    ASSERT_TRUE(shown("TarnExitEntryDialog"));
    EXPECT_EQ(textOf("EntryExitDlgText"), "Exit Game?");
    EXPECT_EQ(textOf("tarn_dialog_yes"), "Exit") << "no language chosen: the exit default";
    EXPECT_EQ(textOf("tarn_dialog_no"), "No");
    EXPECT_EQ(engine->find("yes_image")->getComponent<eng::Image>()->sprite(),
              texture("menu/exit_icon"));
    back();
    EXPECT_TRUE(shown("TarnExitEntryDialog")) << "the question waits for a button";
    tap("tarn_dialog_no");
    EXPECT_FALSE(shown("TarnExitEntryDialog"));
    EXPECT_TRUE(shown("PlayButton"));
    steps(5);
    EXPECT_FALSE(engine->quitRequested());

    back();
    back();  // a second press while it shows adds nothing
    tap("tarn_dialog_yes");
    EXPECT_TRUE(engine->quitRequested());
    EXPECT_EQ(traced("quit").size(), 1u);
}

TEST_F(Menu, BackOnTheSelectionPanelClosesItAfterAFifthOfASecondOnce) {
    launchMenu();
    openSelectionPanel();
    back();
    const double pressed = engine->time();
    back();  // within the 0.2 s: nothing more
    while (shown("ModesSelection") && engine->time() < pressed + 1) steps(1);
    // Time moves in 0.02 s frames, so the closing may be seen one frame off, and 0.021 allows just
    // that. The one-second limit in the loop keeps a panel that stays open from hanging the test.
    EXPECT_NEAR(engine->time() - pressed, 0.2, 0.021);
    EXPECT_TRUE(shown("PlayButton")) << "the menu's buttons come back";
    EXPECT_FALSE(shown("TarnExitEntryDialog")) << "the second press asked nothing";
    steps(20);
    EXPECT_FALSE(shown("TarnExitEntryDialog"));
    EXPECT_FALSE(engine->quitRequested());
}

TEST_F(Menu, TheSoundSwitchShowsItsStateAndAlwaysClosesTheSettings) {
    launchMenu();
    tap("tarn_dialog_no");
    // Looks the sprite up on each call, because the switch changes it between two openings of the
    // panel.
    auto icon = [&] { return engine->find("SoundOnOff")->getComponent<eng::Image>()->sprite(); };
    tap("SettingsButton");
    ASSERT_TRUE(shown("SettingsMenu"));
    EXPECT_EQ(icon(), texture("menu/soundoff"));
    tap("SoundOnOff");
    EXPECT_FALSE(shown("SettingsMenu"));
    EXPECT_TRUE(BackgroundMusicHandler::mIsSoundEnabled);
    EXPECT_EQ(tracksPlayed(), std::vector<int>{2}) << "no stored track: the third";
    EXPECT_TRUE(musicPlays());
    tap("SettingsButton");
    EXPECT_EQ(icon(), texture("menu/soundon"));
    tap("SoundOnOff");
    EXPECT_FALSE(shown("SettingsMenu"));
    EXPECT_FALSE(BackgroundMusicHandler::mIsSoundEnabled);
    EXPECT_FALSE(musicPlays());
    tap("SettingsButton");
    tap("SettingsCloseButton");
    EXPECT_FALSE(shown("SettingsMenu"));
}

TEST_F(Menu, TheAboutPanelMailsRatesAndClosesAndBackClosesItToo) {
    launchMenu();
    tap("tarn_dialog_no");
    tap("SettingsButton");
    tap("AboutButton");
    ASSERT_TRUE(shown("AboutCanvas"));
    EXPECT_FALSE(shown("SettingsMenu"));
    EXPECT_EQ(textOf("AboutVersion"), "hoops 1.0.0");
    tap("FeedbackMailButton");
    tap("RateButton");
    EXPECT_EQ(opened(), (std::vector<std::string>{
                            "mailto:support@hoops.example.com",
                            "https://store.example.com/apps/details?id=com.hoops.basketball"}));
    tap("AboutCloseButton");
    EXPECT_FALSE(shown("AboutCanvas"));
    tap("SettingsButton");
    tap("AboutButton");
    // Twelve frames are 0.24 s, enough for a closing delayed by 0.2 s. That no exit question
    // follows shows the press was spent on the panel.
    back(12);
    EXPECT_FALSE(shown("AboutCanvas"));
    EXPECT_FALSE(shown("TarnExitEntryDialog"));
}

TEST_F(Menu, TheMenuButtonsReachThePlatform) {
    launchMenu();
    tap("tarn_dialog_no");
    tap("MoreAppsButton");
    tap("LikeButton");
    EXPECT_EQ(opened(),
              (std::vector<std::string>{"https://store.example.com/apps/developer?id=hoops",
                                        "https://social.example.com/hoopsgame"}));
    tap("ShareButton");
    const auto shared = traced("share");
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0]["title"], "Share Via");
    EXPECT_EQ(shared[0]["subject"], "Game for You");
    EXPECT_EQ(shared[0]["text"],
              "Hi! sharing you awesome game hoops. "
              "https://store.example.com/apps/details?id=com.hoops.basketball");
}

TEST_F(Menu, RateUsComesEverySecondLaunchUntilTheFirstRating) {
    // Launch by launch on the same preferences: whether the dialog follows the answer.
    const std::vector<bool> offered = {false, true, false, true, false, true, false, false};
    for (std::size_t i = 0; i < offered.size(); ++i) {
        SCOPED_TRACE("launch " + std::to_string(i + 1));
        launchMenu();
        tap("tarn_dialog_yes");
        // The counter stands at 1 before the first answer and each launch adds one, so launch 1
        // leaves 2 and launch 2 leaves 3. The dialog comes when the value found is even, on
        // launches 2, 4 and 6.
        EXPECT_EQ(engine->prefs().getInt("rate_us_counter", 0), static_cast<int>(i) + 2);
        ASSERT_EQ(shown("RateUsCanvas"), offered[i]);
        if (!offered[i]) {
            EXPECT_EQ(tracksPlayed(), std::vector<int>{2});
            continue;
        }
        EXPECT_EQ(textOf("tap_Smiley_to_rate_us"), "Tap smiley to rate us");
        EXPECT_EQ(textOf("FeedbackButton"), "Feedback");
        EXPECT_EQ(textOf("RemindMeLetter"), "Later");
        EXPECT_TRUE(tracksPlayed().empty()) << "the music waits for the dialog";
        // Later and back keep the status at 1, so the offer returns two launches on. The star on
        // launch 6 sets it to 0, which is why launch 8 offers nothing although its count is even.
        if (i == 1) {
            tap("RemindMeLetter");
        } else if (i == 3) {
            back();
        } else {
            tap("Star5Button");
            EXPECT_EQ(opened().back(),
                      "https://store.example.com/apps/details?id=com.hoops.basketball");
        }
        EXPECT_FALSE(shown("RateUsCanvas"));
        EXPECT_EQ(tracksPlayed(), std::vector<int>{2}) << "then it starts";
        EXPECT_EQ(engine->prefs().getInt("rate_us_status", 1), i == 5 ? 0 : 1);
    }
}

TEST_F(Menu, StarsAndFeedbackEndTheOffersWithTheirPage) {
    struct Case {
        const char* button;
        const char* page;
    };
    // Star 3 still opens a mail and star 4 the store page, so these two cases sit on either side
    // of the split.
    for (const Case& c :
         {Case{"Star1Button", "mailto:support@hoops.example.com"},
          Case{"Star3Button", "mailto:support@hoops.example.com"},
          Case{"Star4Button", "https://store.example.com/apps/details?id=com.hoops.basketball"},
          Case{"FeedbackButton", "mailto:support@hoops.example.com"}}) {
        SCOPED_TRACE(c.button);
        launchMenu();
        // An even count and a status of 1 bring the dialog. Both are put back in each case, since
        // the one before left the status at 0, and before the tap, because the answer is what
        // reads them.
        engine->prefs().setInt("rate_us_counter", 2);
        engine->prefs().setInt("rate_us_status", 1);
        tap("tarn_dialog_no");
        ASSERT_TRUE(shown("RateUsCanvas"));
        tap(c.button);
        EXPECT_FALSE(shown("RateUsCanvas"));
        EXPECT_EQ(opened(), std::vector<std::string>{c.page});
        EXPECT_EQ(engine->prefs().getInt("rate_us_status", 1), 0);
    }
}

TEST_F(Menu, BackOverTheLeaderboardAndThePanelClosesOnlyTheLeaderboard) {
    // A score server that answers, so the leaderboard stays open with its lists.
    hoops::server::test::ServerProcess server(
        {"--db", "sqlite:" + (dir.path() / "s.sqlite").string()});
    // This has to be set before the launch that uses it. The address is captured by value, so the
    // lambda does not depend on the server object.
    configure = [base = server.base()](eng::EngineConfig& c) {
        c.settings.set("score_server", base);
    };
    launchMenu();
    tap("tarn_dialog_no");
    tap("LeaderboardButton");
    ASSERT_TRUE(shown("LeaderBoardDlg")) << "the menu's own button";
    back(11);
    EXPECT_FALSE(shown("LeaderBoardDlg"));
    EXPECT_FALSE(shown("TarnExitEntryDialog"));

    tap("PlayButton");
    tap("SelectionLeaderboardButton");
    ASSERT_TRUE(shown("LeaderBoardDlg"));
    // The leaderboard lies over the selection panel. The 0.22 s would be enough for the panel to
    // close as well if it had taken the same press, so finding it still shown means something.
    back(11);
    EXPECT_FALSE(shown("LeaderBoardDlg"));
    EXPECT_TRUE(shown("ModesSelection")) << "one press closes one dialog";
    back(11);
    EXPECT_FALSE(shown("ModesSelection"));
    EXPECT_TRUE(shown("PlayButton"));
}
