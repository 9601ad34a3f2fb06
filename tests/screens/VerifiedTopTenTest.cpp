// A real game played through the dialogs against a hoops-server that lists verified scores
// only: its replay goes up after the submission, is re-simulated by the game's own verifier
// and the entry is listed at once; forged submissions are not.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../engine/RunGame.h"
#include "../engine/TempDir.h"
#include "FileBytes.h"
#include "ServerProcess.h"
#include "gameplay/Replay.h"

using hoops::server::test::httpRequest;
using hoops::server::test::ServerProcess;

namespace {

// Two baskets and four misses, then the score submitted through the dialogs.
std::string playAndSubmit() {
    std::string s;
    for (double t : {1.0, 3.0}) s += swipeScript(t);
    for (double t : {5.0, 6.5, 8.0, 9.5}) s += swipeScript(t, 200);
    return s +
           "16.0 click GameOverSubmitButton\n16.5 click PlayerNameField\n16.6 type Bo Lee\n"
           "17.0 click CountrySelectButton\n17.5 type chile\n18.0 click CountryRow0\n"
           "19.0 click submit_score\n21.0 click AlertButton\n";
}

}  // namespace

TEST(VerifiedTopTen, APlayedGameIsListedAndForgedOnesAreNot) {
    TempDir dir;
    ServerProcess server{{"--db", "sqlite:" + (dir.path() / "s.sqlite").string(), "--verify",
                          "--require-verified", "--verifier", HOOPS_VERIFY_BINARY, "--verifiers",
                          "1", "--verify-memory-mb", "0",
                          // Decided before it is answered, however loaded the machine: a
                          // verifier still starting under a sanitized suite can take seconds.
                          "--verify-wait-ms", "20000"}};
    const std::string board = "/score/TopTenScore.aspx?mode=1&ecount=10&order=desc&Gamecode=";

    // A forged submission, with no replay.
    auto forged =
        server.get(board + "BasketBall_classic&Name=Cheater&Country=India&Score=1000000&junk=1");
    EXPECT_EQ(forged.status, 200) << forged.body;

    writeText(dir.path() / "script.txt", playAndSubmit());
    writeText(dir.path() / "settings.toml", serverSettings({{"score_server", server.base()}}));
    const GameRun run =
        runGame(dir.path(),
                {"--headless", "--play", "classic", "--until", "22", "--data-dir",
                 (dir.path() / "data").string(), "--input", (dir.path() / "script.txt").string(),
                 "--settings", (dir.path() / "settings.toml").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    bool uploaded = false;
    for (const auto& e : run.events("http"))
        uploaded |= e["url"].get<std::string>().find(
                        "/score/Replay.aspx?Gamecode=BasketBall_classic"
                        "&Name=Bo_Lee&Country=Chile&Score=20") != std::string::npos &&
                    e.contains("status") && e["status"] == 200;
    EXPECT_TRUE(uploaded) << run.traceText;
    const auto alerts = run.events("alert");
    ASSERT_FALSE(alerts.empty()) << run.traceText;
    EXPECT_NE(alerts.back()["message"].get<std::string>().find("verified by the server"),
              std::string::npos)
        << alerts.back();

    // A forged score with the real game's replay, which scores 20.
    EXPECT_EQ(
        server.get(board + "BasketBall_classic&Name=Liar&Country=Chile&Score=900&junk=2").status,
        200);
    const std::string replay = fileBytes(dir.path() / "data" / "replays" / "classic-last.replay");
    std::string reason;
    const auto game = Replay::decode(replay, reason);
    ASSERT_TRUE(game) << reason;
    EXPECT_EQ(game->score, 20);
    const auto refused =
        httpRequest(server.base() +
                        "/score/Replay.aspx?Gamecode=BasketBall_classic&Name=Liar&Country=Chile&"
                        "Score=900",
                    "POST", {}, &replay);
    EXPECT_EQ(refused.status, 422) << refused.body;
    EXPECT_EQ(refused.body.rfind("refused", 0), 0u) << refused.body;

    const auto top = server.get(board + "BasketBall_classic");
    EXPECT_NE(top.body.find("Bo_Lee"), std::string::npos) << top.body;
    EXPECT_EQ(top.body.find("Cheater"), std::string::npos) << top.body;
    EXPECT_EQ(top.body.find("Liar"), std::string::npos) << top.body;
    // The world's best game can be watched: the server hands the replay back as it was sent.
    const auto best = server.get("/score/Replay.aspx?Gamecode=BasketBall_classic&rank=1");
    EXPECT_EQ(best.status, 200);
    EXPECT_EQ(best.body, replay);
}
