// Whole games, the real binary run headless by script with real physics.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../engine/RunGame.h"
#include "../engine/TempDir.h"
#include "ServerProcess.h"

using nlohmann::json;

namespace {

// Defaults the sideways offset to 0, so a straight throw is written with its time alone.
std::string swipe(double t, float dx = 0) {
    return swipeScript(t, dx);
}

// One finished run of the game. The constructor writes the script, runs the binary to its end and
// keeps the result; the accessors only read the recorded trace, so a state partway through a game
// needs a Game with a smaller end time.
struct Game {
    TempDir dir;
    GameRun run;
    Game(const std::string& mode, const std::string& script, double until,
         std::vector<std::string> extra = {}) {
        writeText(dir.path() / "script.txt", script);
        std::vector<std::string> args = {"--headless",
                                         "--play",
                                         mode,
                                         "--until",
                                         std::to_string(until),
                                         "--data-dir",
                                         (dir.path() / "data").string(),
                                         "--input",
                                         (dir.path() / "script.txt").string()};
        // Appended after the fixed arguments, so a test adds only what differs, such as {"--pref",
        // "far=1"}.
        args.insert(args.end(), extra.begin(), extra.end());
        run = runGame(dir.path(), args);
    }
    // The last record of the trace, which the tests read as the state at the end of the run.
    const json& state() const { return run.last(); }
    std::vector<json> events(const std::string& kind) const { return run.events(kind); }
    // The texts an object showed, in order; by default the message banner's.
    std::vector<std::string> texts(const std::string& object = "MessageText") const {
        std::vector<std::string> out;
        for (const auto& e : events("text"))
            if (e["object"] == object) out.push_back(e["text"]);
        return out;
    }
    // Counts only what the one-shot player played. Background music is traced under another source
    // and may use the same clip number.
    int sounds(int clip) const {
        int n = 0;
        for (const auto& e : events("sound"))
            n += e["source"] == "OneShotPlayer" && e["clip"] == clip;
        return n;
    }
};

}  // namespace

TEST(Scenario, StraightSwipeScoresFromEveryDistance) {
    for (const char* far : {"far=0", "far=1", "far=2"}) {
        Game g("classic", swipe(1.0), 7.5, {"--pref", far});
        ASSERT_EQ(g.run.exitCode, 0) << g.run.err;
        EXPECT_EQ(g.state()["_TotalScore"], 10) << far;
        EXPECT_EQ(g.state()["_BallLeft1"], 4) << far << ": the scored ball costs nothing";
        EXPECT_EQ(g.sounds(0), 1) << far << ": the basket sound";
        EXPECT_GE(g.sounds(2), 3) << far
                                  << ": it falls through the net onto the court and "
                                     "sounds at every bounce";
    }
}

TEST(Scenario, ClassicEndsAfterFourMisses) {
    std::string script;
    for (int i = 0; i < 4; ++i) script += swipe(1.0 + 1.5 * i, 200);
    Game g("classic", script, 12.0);
    ASSERT_EQ(g.run.exitCode, 0) << g.run.err;
    EXPECT_EQ(g.state()["_BallLeft1"], 0);
    EXPECT_EQ(g.state()["_GameState"], 6);
    EXPECT_EQ(g.state()["_TotalScore"], 0);
    EXPECT_EQ(g.texts(), std::vector<std::string>{"Game Over"});
    EXPECT_EQ(g.sounds(3), 1) << "the end-of-game sound";
    EXPECT_EQ(g.sounds(2), 4) << "each missed ball sounds once, however often it bounces";
    // After the banner, the game-over dialog with its title and the player's lines.
    EXPECT_EQ(g.texts("game_over_title"), std::vector<std::string>{"Game Over"});
    EXPECT_EQ(g.texts("local_current_score"), std::vector<std::string>{"Current Score : 0"});
}

TEST(Scenario, TimeAttackEndsAtItsSixtiethTick) {
    Game g("timeattack", "", 62.0, {"--pref", "time=60"});
    ASSERT_EQ(g.run.exitCode, 0) << g.run.err;
    // Keeps the whole records instead of using texts(), because the time of the banner is checked
    // as well.
    std::vector<json> texts;
    for (const auto& t : g.events("text"))
        if (t["object"] == "MessageText") texts.push_back(t);
    ASSERT_EQ(texts.size(), 1u) << g.run.traceText;
    EXPECT_EQ(texts[0]["text"], "Time Over");
    // The first tick comes at the first step, then one a second: the 60th at 59.02 s.
    EXPECT_NEAR(texts[0]["t"].get<double>(), 59.02, 1e-6);
    EXPECT_EQ(g.state()["_GameState"], 6);
    EXPECT_EQ(g.state()["_GameTimeLeft1"], 0);
}

TEST(Scenario, GoalAttackStagesGrowAndRunningOutEndsTheGame) {
    // Three baskets in the first 15 s stage; the next stage's panel is dismissed by a tap at 12 s,
    // then its 30 s run out.
    const std::string script = swipe(1.0) + swipe(3.5) + swipe(6.0) +
                               "12.0 touch began 100 100\n12.1 touch ended 100 100\n";
    // The second stage starts with the tap at 12 s and lasts 30 s, so it runs out near 42 s.
    // Ending at 46 s leaves about four seconds for the banner and the dialog.
    Game g("goalattack", script, 46.0);
    ASSERT_EQ(g.run.exitCode, 0) << g.run.err;
    bool stored = false;
    // The new stage's time may be written anywhere among the stored preferences, so all of them
    // are scanned and one match is enough.
    for (const auto& p : g.events("pref"))
        stored |= p["key"] == "goalattacktime" && p["value"] == 30;
    EXPECT_TRUE(stored) << g.run.traceText;
    EXPECT_EQ(g.state()["_BallScoreTarget1"], 7);
    EXPECT_EQ(g.state()["_TimeOnGoal"], 30);
    EXPECT_EQ(g.texts(), std::vector<std::string>{"Time Over 0"});
    EXPECT_EQ(g.texts("game_over_title"), std::vector<std::string>{"Time Over"})
        << "the dialog's title is the mode's, whatever the banner said";
    EXPECT_EQ(g.state()["_GameState"], 6);
    // Three baskets at 10 points each would leave 30 here if the score were carried into the next
    // stage.
    EXPECT_EQ(g.state()["_TotalScore"], 0) << "the new stage started from no score";
}

TEST(Scenario, BackPausesThenReturnsToTheMenu) {
    // The run goes on for five seconds after the dialog opens. Five ticks from 60 leave 55, while
    // a clock that kept running until 10 s would have left about 50.
    Game once("timeattack", "5.0 back\n", 10.0);
    ASSERT_EQ(once.run.exitCode, 0) << once.run.err;
    bool shown = false;
    for (const auto& a : once.events("active"))
        shown |= a["object"] == "GamePausedDialog" && a["active"] == true;
    EXPECT_TRUE(shown);
    // Ticks at 0.02, 1.02 ... 4.02, then the clock stops with the dialog.
    EXPECT_EQ(once.state()["_GameTimeLeft1"], 55);
    EXPECT_EQ(once.state()["scene"], "MainGame");

    // A second run is needed because the state is read only at the end: the press at 5 s opens the
    // dialog, the one at 6 s leaves the game.
    Game twice("timeattack", "5.0 back\n6.0 back\n", 7.0);
    ASSERT_EQ(twice.run.exitCode, 0) << twice.run.err;
    EXPECT_EQ(twice.state()["scene"], "MainMenu");
    EXPECT_EQ(twice.state()["ModesSelection"], true) << "the menu opens on the selection panel";
    EXPECT_EQ(twice.state()["mIsShowLevelScreen"], false) << "and takes the flag as it does";
}

// The launch's ad, the menu, the leaderboard with its flags, a whole game, the ad after it and
// the game-over dialog with the world's best, against a live server that fills ads and knows
// scores (the content server closed, so failures are traced too): two runs at once, the
// server answering others meanwhile, give the same trace byte for byte.
TEST(Scenario, SameScriptSameTraceAgainstALiveServer) {
    TempDir db;
    hoops::server::test::ServerProcess server(
        {"--db", "sqlite:" + (db.path() / "s.sqlite").string(), "--submit-rate", "0"});
    for (const char* code : {"BasketBall_classic", "BasketBall_TimeAttack"})
        for (const char* entry :
             {"Name=Ana&Country=Portugal&Score=340", "Name=Kenji&Country=Japan&Score=15"})
            ASSERT_EQ(
                server
                    .get(std::string(
                             "/score/TopTenScore.aspx?mode=1&ecount=10&order=desc&Gamecode=") +
                         code + "&" + entry + "&junk=1")
                    .status,
                200);
    std::string script =
        "2.6 click AdCloseButton\n3.0 click tarn_dialog_no\n3.2 click LeaderboardButton\n"
        "4.0 click LeaderboardTimeAttackTab\n5.0 click LeaderboardCloseButton\n"
        "5.5 click PlayButton\n6.0 click ClassicButton\n";
    for (int i = 0; i < 4; ++i) script += swipe(7.0 + 1.5 * i, 200);
    script += "19.0 click AdCloseButton\n";
    const std::string settings = serverSettings({{"score_server", server.base()},
                                                 {"ads_config_server", server.base()},
                                                 {"ad_network_server", server.base()}});
    auto play = [&](TempDir& dir, GameRun& run) {
        writeText(dir.path() / "script.txt", script);
        writeText(dir.path() / "settings.toml", settings);
        run = runGame(dir.path(),
                      {"--headless", "--until", "22", "--data-dir", (dir.path() / "data").string(),
                       "--input", (dir.path() / "script.txt").string(), "--settings",
                       (dir.path() / "settings.toml").string()});
    };
    TempDir a, b;
    GameRun first, second;
    std::atomic<bool> playing{true};
    std::thread load([&] {
        while (playing)
            server.get(
                "/score/TopTenScore.aspx?mode=1&ecount=10&order=desc&Gamecode=BasketBall_classic");
    });
    std::thread other([&] { play(b, second); });
    play(a, first);
    other.join();
    playing = false;
    load.join();
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // It went where the script says, with what the server answered.
    // It went where the script says, with what the server answered, and a failure names its
    // cause, not how long it took.
    std::vector<std::string> errors, worldBest;
    for (const auto& e : first.events("http"))
        if (e.contains("error")) errors.push_back(e["error"]);
    for (const auto& e : first.events("text"))
        if (e["object"] == "global_top_score_name") worldBest.push_back(e["text"]);
    EXPECT_EQ(errors, (std::vector<std::string>{"could not connect", "could not connect"}))
        << "the promotion and the flag from the closed content server";
    EXPECT_EQ(worldBest, std::vector<std::string>{"Name : Ana"});
    EXPECT_EQ(first.last()["_GameState"], 6);
    EXPECT_EQ(first.traceText, second.traceText);
}

TEST(Scenario, UnknownPlayModeListsTheThree) {
    // Calls runGame directly, since Game would add an end time, a data directory and an input
    // script.
    TempDir dir;
    const GameRun run = runGame(dir.path(), {"--headless", "--play", "freestyle"}, false);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("classic, timeattack or goalattack"), std::string::npos) << run.err;
}

TEST(Scenario, StrayTouchesAndOddScreensNeverCrashNorWedgeTheBall) {
    // Phases in any order, two fingers, ends without begins, at every frame.
    const char* phases[] = {"began", "moved", "stationary", "ended", "cancelled"};
    std::string storm;
    // A constant start value keeps the clock and random devices out of the sequence.
    unsigned seed = 12345;
    // A linear congruential generator; unsigned arithmetic wraps without undefined behaviour. The
    // callers drop the low eight bits, because those repeat with short periods.
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < 400; ++i) {
        // Times run from 0.5 to 4.49 s, which leaves a quiet second and a half before the closing
        // swipe at 6 s.
        const double t = 0.5 + i * 0.01;
        storm += std::to_string(t) + " touch " + phases[(next() >> 8) % 5] + " " +
                 std::to_string((next() >> 8) % 500) + " " + std::to_string((next() >> 8) % 900) +
                 " " + std::to_string((next() >> 8) % 2) + "\n";
    }
    // Afterwards a clean swipe still throws.
    storm += swipe(6.0);
    // Touches reach x 499 and y 899: on 1x1 nearly all lie outside the screen, on 4000x4000 they
    // stay in one corner.
    for (const char* screen : {"480x800", "1x1", "4000x4000"}) {
        Game g("classic", storm, 9.5, {"--screen", screen});
        ASSERT_EQ(g.run.exitCode, 0) << screen << ": " << g.run.err;
        EXPECT_EQ(g.state()["event"], "state") << screen;
        // Either clip will do: 0 is the basket and 2 the floor, and the test does not care where
        // the ball went.
        EXPECT_GE(g.sounds(0) + g.sounds(2), 1)
            << screen << ": the last swipe threw a ball that landed somewhere";
    }
}
