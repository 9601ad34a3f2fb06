// The real binary from its launch, by script: splash, selection panel, a game and back.
#include <gtest/gtest.h>

#include "../engine/RunGame.h"
#include "../engine/TempDir.h"

using nlohmann::json;

namespace {

// Runs the game as a separate headless process and judges it by the trace it leaves. Launch writes
// the input script and the settings into a temporary directory, runs the game to the given time
// and keeps the result, from which the tests read scene changes, shown and hidden objects and the
// final state. The whole script is fixed before the start, so a test cannot react to the run, and
// its checks rest on script times and the 0.02 s frame.
std::string swipe(double t) {
    return swipeScript(t);
}

struct Launch {
    TempDir dir;
    GameRun run;
    explicit Launch(const std::string& script, double until) {
        writeText(dir.path() / "script.txt", script);
        // No server of any kind.
        run = runGame(dir.path(), {"--headless", "--until", std::to_string(until), "--data-dir",
                                   (dir.path() / "data").string(), "--input",
                                   (dir.path() / "script.txt").string()});
    }
    const json& state() const { return run.last(); }
    std::vector<json> events(const std::string& kind) const { return run.events(kind); }
    std::vector<std::string> scenes() const {
        std::vector<std::string> out;
        for (const auto& e : events("scene")) out.push_back(e["name"]);
        return out;
    }
    double sceneTime(std::size_t i) const { return events("scene").at(i)["t"].get<double>(); }
    // Whether an object was shown (or hidden) after time `after` (and before `before`).
    bool set(const std::string& object, bool active, double after, double before = 1e9) const {
        for (const auto& e : events("active"))
            if (e["object"] == object && e["active"] == active && e["t"].get<double>() > after &&
                e["t"].get<double>() < before)
                return true;
        return false;
    }
};

}  // namespace

TEST(LaunchScenario, SplashThenAClassicGameThenBackTwiceToThePanel) {
    const std::string script =
        "1.2 click tarn_dialog_no\n1.5 click PlayButton\n"
        "3.5 click ClassicButton\n" +
        swipe(4.5) + swipe(5.5) + swipe(6.5) +
        "9.5 back\n10.0 back\n11.0 back\n11.5 back\n12.0 click "
        "tarn_dialog_yes\n";
    // The four back presses do four different things: 9.5 pauses the game, 10.0 leaves it for the
    // menu, 11.0 closes the selection panel and 11.5 raises the exit question, which the last
    // click confirms.
    Launch g(script, 15.0);
    ASSERT_EQ(g.run.exitCode, 0) << g.run.err;
    EXPECT_EQ(g.scenes(), (std::vector<std::string>{"Splash", "MainMenu", "MainGame", "MainMenu"}))
        << g.run.traceText;
    EXPECT_NEAR(g.sceneTime(1), 0.52, 1e-9)
        << "no ad network answers: the start-of-app attempt ends at its 0.5 s tick";
    EXPECT_NEAR(g.sceneTime(2), 3.52, 1e-9) << "the tap's finger lifts one frame after 3.5 s";
    EXPECT_TRUE(g.set("GamePausedDialog", true, 9.4));
    EXPECT_NEAR(g.sceneTime(3), 10.0, 1e-9);
    for (const char* dialog : {"TimeSelection", "SoundSelectionPopup", "Ball_SelectionDlg"})
        EXPECT_TRUE(g.set(dialog, false, 9.9)) << dialog << " closed on the way back";
    // The window ends at 11.4 because the same dialog is shown again, as the exit question, after
    // the press at 11.5.
    EXPECT_FALSE(g.set("TarnExitEntryDialog", true, 9.9, 11.4))
        << "no sound question the second time";
    // The press at 11.0 plus 0.2 s gives 11.2. A hide after 11.19 and none after 11.21 pins the
    // closing to that moment.
    EXPECT_TRUE(g.set("ModesSelection", false, 11.19)) << "back on the panel closes it after 0.2 s";
    EXPECT_FALSE(g.set("ModesSelection", false, 11.21));
    EXPECT_TRUE(g.set("TarnExitEntryDialog", true, 11.49)) << "back on the bare menu asks";
    const auto quit = g.events("quit");
    ASSERT_EQ(quit.size(), 1u) << "Exit quits";
    EXPECT_NEAR(quit[0]["t"].get<double>(), 12.02, 1e-9);
    EXPECT_EQ(g.state()["scene"], "MainMenu");
    EXPECT_EQ(g.state()["ModesSelection"], false);
    EXPECT_EQ(g.state()["mIsShowLevelScreen"], false) << "the menu took it when it opened";
    EXPECT_EQ(g.state()["_GamePlayMode"], 1);
    EXPECT_EQ(g.state()["_TotalScore"], 30) << "three straight swipes, three baskets";
}

TEST(LaunchScenario, ATimeAttackOfThirtySecondsPlayedToTheEnd) {
    const std::string script =
        "1.2 click tarn_dialog_no\n1.5 click PlayButton\n3.5 click TimeButton\n4.0 click "
        "Time30Button\n"
        "4.5 click TimeAttackButton\n" +
        swipe(6.0) + swipe(8.0);
    // The game opens at about 4.52, so the clock runs out near 4.52 + 0.02 + 29 = 33.54 and the
    // dialog follows more than 2 s later, past 35.54. A run cut much shorter than 36 s would miss
    // it.
    Launch g(script, 36.0);
    ASSERT_EQ(g.run.exitCode, 0) << g.run.err;
    EXPECT_EQ(g.scenes(), (std::vector<std::string>{"Splash", "MainMenu", "MainGame"}));
    bool stored = false;
    for (const auto& p : g.events("pref")) stored |= p["key"] == "time" && p["value"] == 30;
    EXPECT_TRUE(stored);
    std::vector<json> over;
    for (const auto& t : g.events("text"))
        if (t["object"] == "MessageText" && t["text"] == "Time Over") over.push_back(t);
    ASSERT_EQ(over.size(), 1u) << g.run.traceText;
    // Thirty ticks: the first at the game's first step, then one a second.
    EXPECT_NEAR(over[0]["t"].get<double>(), g.sceneTime(2) + 0.02 + 29.0, 1e-6);
    // No ad to show: the game-over dialog comes one frame after the end-of-game banner asked.
    EXPECT_TRUE(g.set("GameOverDialog", true, over[0]["t"].get<double>() + 2.0))
        << "the game ends with its dialog even without any server";
    EXPECT_EQ(g.state()["_GameState"], 6);
    EXPECT_EQ(g.state()["_GamePlayMode"], 2);
    EXPECT_EQ(g.state()["_GameTimeLeft1"], 0);
    EXPECT_EQ(g.state()["_TotalScore"], 20);
}

TEST(LaunchScenario, AClickOnAButtonOfAClosedDialogFailsTheRun) {
    // The click comes while the time dialog has not been opened. The run ends with code 3 and
    // names the button, so a script with a misplaced click cannot pass as a quiet success.
    Launch g("3.5 click Time30Button\n", 5.0);
    EXPECT_EQ(g.run.exitCode, 3);
    EXPECT_NE(g.run.err.find("Time30Button"), std::string::npos) << g.run.err;
}
