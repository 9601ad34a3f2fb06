// The real binary from its launch to the exit question, by script, against a local
// hoops-server: every screen of the app a player can reach, then a second launch on the same
// stored preferences, where the rate-us dialog follows the sound question.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "../engine/RunGame.h"
#include "../engine/TempDir.h"
#include "ServerProcess.h"

using hoops::server::test::ServerProcess;
using nlohmann::json;

namespace {

const std::string kVisitEveryScreen = R"(# the sound question and its promotion
1.0 click StartExitPromotion
1.5 click tarn_dialog_yes
# settings: the sound switch, the notification settings, the about panel
2.0 click SettingsButton
2.5 click SoundOnOff
3.0 click SettingsButton
3.5 click NotificationSettingsButton
4.0 click AboutButton
4.5 click FeedbackMailButton
5.0 click RateButton
5.5 click AboutCloseButton
# the leaderboard's three tabs
6.0 click LeaderboardButton
7.0 click LeaderboardTimeAttackTab
8.0 click LeaderboardGoalAttackTab
9.0 click LeaderboardCloseButton
# what the menu hands to the platform
9.5 click ShareButton
10.0 click MoreAppsButton
10.5 click LikeButton
# the language dialog
11.0 click LanguageSelector
11.5 click LanguageGERMANButton
# the selection panel and its dialogs
12.0 click PlayButton
12.5 click TimeButton
13.0 click Time30Button
13.5 click MusicButton
14.0 click Music1Button
14.5 click MusicDoneButton
15.0 click BallButton
15.5 click Ball3Button
16.0 click SelectionLeaderboardButton
17.0 back
# a game, paused, and back to the menu
17.5 click ClassicButton
19.0 back
19.5 click MenuButton
20.0 back
# the exit question: stay, then leave
20.5 back
21.0 click tarn_dialog_no
21.5 back
22.0 click tarn_dialog_yes
)";

struct WholeApp : ::testing::Test {
    TempDir dir;
    ServerProcess server{{"--db", "sqlite:" + (dir.path() / "s.sqlite").string()}};

    GameRun run(const std::string& script, double until, const std::string& name) {
        writeText(dir.path() / (name + ".txt"), script);
        // Scores, flags and the house promotion from the server; no ad network answers.
        writeText(
            dir.path() / "settings.toml",
            serverSettings({{"score_server", server.base()}, {"content_server", server.base()}}));
        return runGame(dir.path(), {"--headless", "--until", std::to_string(until), "--data-dir",
                                    (dir.path() / "data").string(), "--input",
                                    (dir.path() / (name + ".txt")).string(), "--settings",
                                    (dir.path() / "settings.toml").string()});
    }
};

std::vector<std::string> field(const GameRun& r, const std::string& kind, const char* key) {
    std::vector<std::string> out;
    for (const auto& e : r.events(kind)) out.push_back(e[key].dump());
    return out;
}

// The times at which `object` was shown (or hidden).
std::vector<double> times(const GameRun& r, const std::string& object, bool active) {
    std::vector<double> out;
    for (const auto& e : r.events("active"))
        if (e["object"] == object && e["active"] == active) out.push_back(e["t"]);
    return out;
}

bool has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

TEST_F(WholeApp, EveryScreenFromTheLaunchToTheExitQuestion) {
    const GameRun r = run(kVisitEveryScreen, 30, "visit");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> scenes;
    for (const auto& e : r.events("scene")) scenes.push_back(e["name"]);
    EXPECT_EQ(scenes, (std::vector<std::string>{"Splash", "MainMenu", "MainGame", "MainMenu"}))
        << r.traceText;

    // "Yes" started the third track; the switch in the settings stopped it.
    std::vector<int> tracks;
    for (const auto& s : r.events("sound"))
        if (s["source"] == "AudioBgMusic") tracks.push_back(s["clip"]);
    EXPECT_EQ(tracks, (std::vector<int>{2})) << "track 1 was chosen with the sound off";
    for (const char* panel :
         {"SettingsMenu", "AboutCanvas", "LeaderBoardDlg", "LanguageSelectDialog", "ModesSelection",
          "TimeSelection", "SoundSelectionPopup", "Ball_SelectionDlg", "GamePausedDialog"})
        EXPECT_FALSE(times(r, panel, true).empty()) << panel << " was shown";

    // The links, in the order of the taps: the promoted app, the feedback mail, the game's
    // own page, the maker's apps and social page.
    std::vector<std::string> links;
    for (const auto& o : r.events("open_url")) links.push_back(o["argv"][1]);
    ASSERT_EQ(links.size(), 5u) << r.traceText;
    EXPECT_TRUE(links[0].starts_with("https://store.example.com/apps/details?id="));
    EXPECT_EQ(links[1], "mailto:support@hoops.example.com");
    EXPECT_EQ(links[2], "https://store.example.com/apps/details?id=com.hoops.basketball");
    EXPECT_EQ(links[3], "https://store.example.com/apps/developer?id=hoops");
    EXPECT_EQ(links[4], "https://social.example.com/hoopsgame");
    ASSERT_EQ(r.events("share").size(), 1u);
    EXPECT_EQ(r.events("share")[0]["subject"], "Game for You");
    // The notification settings: a program of the desktop, or a message saying where they are.
    EXPECT_EQ(r.events("open_settings").size() + r.events("toast").size() >= 1, true);

    // The three boards were asked for.
    int boards = 0;
    for (const auto& h : r.events("http"))
        boards += h["url"].get<std::string>().find("TopTenScore") != std::string::npos &&
                  h.contains("status");
    EXPECT_GE(boards, 4) << "three tabs and the panel's button";

    // Back over the leaderboard and the panel closed the leaderboard alone.
    const auto boardClosed = times(r, "LeaderBoardDlg", false);
    EXPECT_TRUE(std::any_of(boardClosed.begin(), boardClosed.end(), [](double t) {
        return std::abs(t - 17.2) < 0.021;
    })) << "0.2 s after the back press";
    for (double t : times(r, "ModesSelection", false))
        EXPECT_FALSE(t > 16.0 && t < 17.5) << "the panel stayed until the game started";

    // The texts of the chosen language, and the exit question asked twice.
    json question;
    for (const auto& t : r.events("text"))
        if (t["object"] == "EntryExitDlgText") question = t;
    ASSERT_FALSE(question.is_null()) << r.traceText;
    EXPECT_EQ(question["text"], "Spiel beenden?");
    EXPECT_NEAR(question["t"].get<double>(), 20.5, 0.021);
    EXPECT_EQ(times(r, "TarnExitEntryDialog", true), (std::vector<double>{20.5, 21.5}))
        << "the exit question twice (the sound question shows as the scene is built)";
    const auto prefs = field(r, "pref", "key");
    for (const char* key :
         {"\"language_selected\"", "\"time\"", "\"MusicIndex\"", "\"ball\"", "\"rate_us_counter\""})
        EXPECT_TRUE(has(prefs, key)) << key;
    const auto quit = r.events("quit");
    ASSERT_EQ(quit.size(), 1u);
    EXPECT_NEAR(quit[0]["t"].get<double>(), 22.02, 1e-9) << "Exit, not No, quits";
    EXPECT_EQ(r.last()["scene"], "MainMenu");

    // The second launch on the same preferences: the rate-us dialog follows the answer, and
    // four stars open the game's page once and for all.
    const GameRun again = run("1.2 click tarn_dialog_no\n1.6 click Star4Button\n", 3, "again");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(times(again, "RateUsCanvas", true).size(), 1u) << again.traceText;
    ASSERT_EQ(again.events("open_url").size(), 1u);
    EXPECT_EQ(again.events("open_url")[0]["argv"][1],
              "https://store.example.com/apps/details?id=com.hoops.basketball");
    bool rated = false;
    for (const auto& p : again.events("pref"))
        rated |= p["key"] == "rate_us_status" && p["value"] == 0;
    EXPECT_TRUE(rated);
}
