// Watching replays from the game, through the real binary run headless with a script: the
// player's own best game from the selection panel, and the world's best from the
// leaderboard, downloaded from a real hoops-server; each plays to the trace of the game it
// was recorded from and the menu goes on where it was. Downloads that are refused, too large
// or damaged play nothing and say so.
#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <thread>

#include "../engine/RunGame.h"
#include "../engine/TempDir.h"
#include "FileBytes.h"
#include "ServerProcess.h"
#include "gameplay/Replay.h"

using hoops::server::test::httpRequest;
using hoops::server::test::ServerProcess;

namespace {

// A Classic game of two baskets and four misses (20 points), played by script with --play:
// its trace and the replay it left.
struct PlayedGame {
    std::string bytes;
    Replay replay;
    GameRun run;

    PlayedGame(const std::filesystem::path& dir, const std::filesystem::path& data) {
        std::string script;
        for (double t : {1.0, 3.5}) script += swipeScript(t);
        for (double t : {6.0, 8.5, 11.0, 13.5}) script += swipeScript(t, 200);
        std::filesystem::create_directories(dir);
        writeText(dir / "play.txt", script);
        run = runGame(dir, {"--headless", "--play", "classic", "--until", "18", "--data-dir",
                            data.string(), "--input", (dir / "play.txt").string()});
        bytes = fileBytes(data / "replays" / "classic-best.replay");
        std::string reason;
        if (auto r = Replay::decode(bytes, reason)) replay = *r;
    }
    double end() const { return static_cast<double>(replay.startStep + replay.endStep) * 0.02; }
};

// The game scene's lines from its load to the game's end, without the ads, the requests and
// the final state: of the played game, or of what a run watched (between its "watch" lines).
std::string gameLines(const GameRun& run, double end, bool watched) {
    std::string out;
    bool inWatch = !watched, inGame = false;
    for (const auto& e : run.trace) {
        if (watched && e["event"] == "watch") {
            inWatch = e["what"] == "begins";
            continue;
        }
        if (!inWatch) continue;
        if (e["event"] == "scene") inGame = e["name"] == "MainGame";
        if (!inGame || e["event"] == "state" || e["event"] == "ad" || e["event"] == "http")
            continue;
        if (e["t"].get<double>() <= end + 1e-9) out += e.dump() + "\n";
    }
    return out;
}

std::vector<nlohmann::json> watchLines(const GameRun& run) {
    return run.events("watch");
}

std::vector<std::string> texts(const GameRun& run, const std::string& object) {
    std::vector<std::string> out;
    for (const auto& e : run.events("text"))
        if (e["object"] == object) out.push_back(e["text"]);
    return out;
}

// The messages shown to the player.
std::vector<std::string> toasts(const GameRun& run) {
    std::vector<std::string> out;
    for (const auto& e : run.events("toast")) out.push_back(e["text"]);
    return out;
}

// Whether `object` was shown after the watch ended.
bool shownAfterWatch(const GameRun& run, const std::string& object) {
    bool after = false, shown = false;
    for (const auto& e : run.trace) {
        if (e["event"] == "watch" && e["what"] == "ends") after = true;
        if (after && e["event"] == "active" && e["object"] == object) shown = e["active"];
    }
    return shown;
}

const char* const kMenu = "1.2 click tarn_dialog_yes\n";

}  // namespace

TEST(WatchReplay, TheOwnBestGameOfAModePlaysFromTheSelectionPanelToItsTrace) {
    TempDir dir;
    const auto data = dir.path() / "data";
    PlayedGame game(dir.path() / "a", data);
    ASSERT_EQ(game.run.exitCode, 0) << game.run.err;
    ASSERT_EQ(game.replay.score, 20);

    std::filesystem::create_directories(dir.path() / "b");
    writeText(dir.path() / "b" / "watch.txt",
              std::string(kMenu) +
                  "1.5 click PlayButton\n3.5 click SelectionBestButton\n"
                  "4.0 click WatchClassicButton\n4.5 click SelectionBestButton\n");
    const GameRun watched =
        runGame(dir.path() / "b",
                {"--headless", "--until", "5.5", "--pref", "rate_us_status=0", "--data-dir",
                 data.string(), "--input", (dir.path() / "b" / "watch.txt").string()});
    ASSERT_EQ(watched.exitCode, 0) << watched.err;
    // The dialog says what is kept of each mode.
    const auto kept = texts(watched, "Kept");
    ASSERT_GE(kept.size(), 3u) << watched.traceText;
    EXPECT_EQ(kept[0], "Best Score: 20");
    EXPECT_EQ(kept[1], "No game played yet");
    EXPECT_EQ(kept[2], "No game played yet");

    const auto watch = watchLines(watched);
    ASSERT_EQ(watch.size(), 2u) << watched.traceText;
    EXPECT_EQ(watch[0]["mode"], "classic");
    EXPECT_EQ(watch[0]["score"], 20);
    EXPECT_EQ(gameLines(watched, game.end(), true), gameLines(game.run, game.end(), false));
    EXPECT_NE(gameLines(game.run, game.end(), false).find("Game Over"), std::string::npos);
    // The menu goes on where it was: the panel, and the dialog opened again.
    EXPECT_TRUE(shownAfterWatch(watched, "BestGamesDialog")) << watched.traceText;
    EXPECT_EQ(watched.last()["scene"], "MainMenu");
    EXPECT_EQ(watched.last()["ModesSelection"], true);
    // The watched game's model went with it: the menu's is as the menu left it.
    EXPECT_EQ(watched.last()["_TotalScore"], 0);
    EXPECT_EQ(watched.last()["_BallLeft1"], 4);

    // A damaged file is refused with a message, and nothing plays.
    std::string damaged = game.bytes;
    damaged[damaged.size() / 2] ^= 0x20;
    writeText(data / "replays" / "classic-best.replay", damaged);
    const GameRun refused =
        runGame(dir.path() / "b",
                {"--headless", "--until", "5.5", "--pref", "rate_us_status=0", "--data-dir",
                 data.string(), "--input", (dir.path() / "b" / "watch.txt").string()});
    ASSERT_EQ(refused.exitCode, 0) << refused.err;
    EXPECT_TRUE(watchLines(refused).empty()) << refused.traceText;
    EXPECT_EQ(texts(refused, "Kept").at(0), "Replay damaged");
    // The back key closes the panel with the dialog on it: the panel opens again without it.
    writeText(dir.path() / "b" / "back.txt",
              std::string(kMenu) +
                  "1.5 click PlayButton\n3.5 click SelectionBestButton\n4.0 back\n"
                  "4.5 click PlayButton\n");
    const GameRun back = runGame(
        dir.path() / "b", {"--headless", "--until", "5", "--pref", "rate_us_status=0", "--data-dir",
                           data.string(), "--input", (dir.path() / "b" / "back.txt").string()});
    bool dialogShown = false;
    for (const auto& e : back.events("active"))
        if (e["object"] == "BestGamesDialog") dialogShown = e["active"];
    EXPECT_FALSE(dialogShown) << back.traceText;
    EXPECT_EQ(back.last()["ModesSelection"], true);
    EXPECT_EQ(toasts(refused),
              std::vector<std::string>{"This replay is damaged or from another version of the "
                                       "game: it cannot be shown."});
}

TEST(WatchReplay, TheWorldsBestGameIsDownloadedFromTheServerAndPlays) {
    TempDir dir;
    ServerProcess server{{"--db", "sqlite:" + (dir.path() / "s.sqlite").string(), "--verify",
                          "--require-verified", "--verifier", HOOPS_VERIFY_BINARY, "--verifiers",
                          "1", "--verify-memory-mb", "0", "--verify-wait-ms", "30000"}};
    PlayedGame game(dir.path() / "a", dir.path() / "played");
    ASSERT_EQ(game.replay.score, 20) << game.run.err;
    ASSERT_EQ(server
                  .get("/score/TopTenScore.aspx?mode=1&ecount=10&order=desc&Gamecode="
                       "BasketBall_classic&Name=Bo_Lee&Country=Chile&Score=20")
                  .status,
              200);
    const auto uploaded = httpRequest(server.base() +
                                          "/score/Replay.aspx?Gamecode=BasketBall_classic&"
                                          "Name=Bo_Lee&Country=Chile&Score=20",
                                      "POST", {}, &game.bytes);
    ASSERT_EQ(uploaded.body, "verified\n");

    std::filesystem::create_directories(dir.path() / "b");
    writeText(dir.path() / "b" / "settings.toml",
              serverSettings({{"score_server", server.base()}}));
    writeText(dir.path() / "b" / "watch.txt",
              std::string(kMenu) +
                  "1.5 click LeaderboardButton\n3.0 click LeaderboardWatchBestButton\n"
                  "4.0 click LeaderboardTimeAttackTab\n");
    const GameRun watched =
        runGame(dir.path() / "b", {"--headless", "--until", "5", "--pref", "rate_us_status=0",
                                   "--data-dir", (dir.path() / "data").string(), "--input",
                                   (dir.path() / "b" / "watch.txt").string(), "--settings",
                                   (dir.path() / "b" / "settings.toml").string()});
    ASSERT_EQ(watched.exitCode, 0) << watched.err;
    bool downloaded = false;
    for (const auto& e : watched.events("http"))
        downloaded |= e["url"] == server.base() +
                                      "/score/Replay.aspx?Gamecode=BasketBall_classic"
                                      "&rank=1" &&
                      e.contains("status") && e["status"] == 200;
    EXPECT_TRUE(downloaded) << watched.traceText;
    const auto watch = watchLines(watched);
    ASSERT_EQ(watch.size(), 2u) << watched.traceText;
    EXPECT_EQ(gameLines(watched, game.end(), true), gameLines(game.run, game.end(), false));
    // The leaderboard is still open after it: its tab loads the other mode's list.
    bool otherList = false;
    for (const auto& e : watched.events("http"))
        otherList |=
            e["url"].get<std::string>().find("Gamecode=BasketBall_TimeAttack") != std::string::npos;
    EXPECT_TRUE(otherList) << watched.traceText;
    EXPECT_EQ(watched.last()["LeaderBoardDlg"], true);
}

namespace {

// A score server of the test's own that lists one entry and answers the replay download as
// told.
class ReplayServer {
  public:
    ReplayServer() {
        server_.Get("/score/TopTenScore.aspx", [](const auto&, httplib::Response& res) {
            res.set_content("Bo_Lee#United_States#20<br/>Al#Peru#10<br/>", "text/plain");
        });
        server_.Get("/score/Replay.aspx", [this](const auto&, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            res.status = status_;
            res.set_content(body_, "application/octet-stream");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ReplayServer() {
        server_.stop();
        thread_.join();
    }
    std::string root() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void answer(int status, std::string body) {
        std::lock_guard lock(mutex_);
        status_ = status;
        body_ = std::move(body);
    }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    int status_ = 200;
    std::string body_;
};

}  // namespace

TEST(WatchReplay, ARefusedOversizedOrDamagedDownloadSaysSoAndPlaysNothing) {
    TempDir dir;
    PlayedGame game(dir.path() / "a", dir.path() / "played");
    ASSERT_EQ(game.replay.score, 20) << game.run.err;
    ReplayServer server;
    std::filesystem::create_directories(dir.path() / "b");
    writeText(dir.path() / "b" / "settings.toml",
              serverSettings({{"score_server", server.root()}}));
    writeText(
        dir.path() / "b" / "watch.txt",
        std::string(kMenu) + "1.5 click LeaderboardButton\n3.0 click LeaderboardWatchBestButton\n");
    std::string flipped = game.bytes;
    flipped[flipped.size() / 2] ^= 0x01;
    const std::string damaged =
        "This replay is damaged or from another version of the game: it cannot be shown.";
    const struct {
        const char* name;
        int status;
        std::string body;
        std::string message;
    } cases[] = {
        {"none on the server", 404, "", "The server has no replay of this game to show."},
        {"refused", 503, "busy", "The replay could not be downloaded. Please try again."},
        {"oversized", 200, game.bytes + std::string(Replay::MAX_BYTES, 'x'), damaged},
        {"cut short", 200, game.bytes.substr(0, game.bytes.size() / 2), damaged},
        {"a flipped bit", 200, flipped, damaged},
        {"not a replay", 200, "<html>maintenance</html>", damaged},
    };
    for (const auto& c : cases) {
        server.answer(c.status, c.body);
        const GameRun run =
            runGame(dir.path() / "b", {"--headless", "--until", "4", "--pref", "rate_us_status=0",
                                       "--data-dir", (dir.path() / c.name).string(), "--input",
                                       (dir.path() / "b" / "watch.txt").string(), "--settings",
                                       (dir.path() / "b" / "settings.toml").string()});
        EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
        EXPECT_TRUE(watchLines(run).empty()) << c.name;
        EXPECT_EQ(toasts(run), std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(run.last()["LeaderBoardDlg"], true) << c.name;
    }
}

// In a window the watched game plays in the menu's window, which takes the replay's screen
// size meanwhile, and the menu is drawn after it as it would have been without it: the same
// frame as a run that closed the dialog in its place.
TEST(WindowedWatch, TheMenuIsDrawnAfterAWatchedGameAsItWasLeft) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb)";
    TempDir dir;
    // A short game on a larger screen than the menu's window: a basket, then four misses.
    std::string play = swipeScript(1.0);
    for (double t : {2.0, 3.0, 4.0, 5.0}) play += swipeScript(t, 200);
    writeText(dir.path() / "play.txt", play);
    const auto kept = dir.path() / "kept";
    ASSERT_EQ(runGame(dir.path(),
                      {"--headless", "--play", "classic", "--screen", "720x1280", "--until", "10",
                       "--data-dir", kept.string(), "--input", (dir.path() / "play.txt").string()})
                  .exitCode,
              0);
    std::string frames[2];
    for (int watch = 0; watch < 2; ++watch) {
        const auto run = dir.path() / ("run" + std::to_string(watch));
        std::filesystem::create_directories(run);
        std::filesystem::copy(kept, run / "data", std::filesystem::copy_options::recursive);
        writeText(
            run / "menu.txt",
            std::string(kMenu) + "1.5 click PlayButton\n3.5 click SelectionBestButton\n" +
                (watch ? "4.0 click WatchClassicButton\n" : "4.0 click BestGamesCloseButton\n") +
                "4.5 click SelectionBestButton\n");
        const std::string cmd = "LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s '-screen 0 1024x1400x24' " +
                                shellQuote(HOOPS_BINARY) + " --pref rate_us_status=0 --data-dir " +
                                shellQuote((run / "data").string()) + " --input " +
                                shellQuote((run / "menu.txt").string()) + " --settings " +
                                shellQuote((dir.path() / "servers.toml").string()) +
                                " --until 5 --screenshot " +
                                shellQuote((run / "menu.png").string()) + " --trace " +
                                shellQuote((run / "trace.jsonl").string()) + " 2>/dev/null";
        ASSERT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0) << cmd;
        const std::string trace = fileBytes(run / "trace.jsonl");
        EXPECT_EQ(trace.find("\"event\":\"watch\",\"what\":\"ends\"") != std::string::npos,
                  watch == 1);
        if (watch) EXPECT_NE(trace.find("\"name\":\"MainGame\""), std::string::npos);
        frames[watch] = fileBytes(run / "menu.png");
        ASSERT_FALSE(frames[watch].empty());
    }
    EXPECT_TRUE(frames[0] == frames[1]) << "the menu's frame after the watch differs";
}
