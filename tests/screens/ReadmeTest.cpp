// The README's examples, run as written: the input scripts of "Running", each with the kind of
// server it is written for and with the other, and the headless runs of "Trace", with and
// without an ad server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "../engine/RunGame.h"
#include "../engine/TempDir.h"
#include "ServerProcess.h"

namespace {

namespace fs = std::filesystem;

// The README's fenced blocks, each as its lines.
std::vector<std::vector<std::string>> readmeBlocks() {
    std::ifstream in(fs::path(__FILE__).parent_path() / "../../README.md");
    std::vector<std::vector<std::string>> blocks;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) {
            inside = !inside;
            if (inside) blocks.emplace_back();
        } else if (inside) {
            blocks.back().push_back(line);
        }
    }
    return blocks;
}

// The block whose first line is `first`.
std::vector<std::string> block(const std::string& first) {
    for (const auto& b : readmeBlocks())
        if (!b.empty() && b.front() == first) return b;
    ADD_FAILURE() << "the README has no example starting " << first;
    return {};
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

struct Readme : ::testing::Test {
    TempDir dir;
    hoops::server::test::ServerProcess server{
        {"--db", "sqlite:" + (dir.path() / "s.sqlite").string(), "--submit-rate", "0"}};
    int runs = 0;

    // The real game with `args`, its scores from the server, and its ads too when `ads`.
    GameRun run(std::vector<std::string> args, bool ads, const std::string& script = "") {
        const fs::path here = dir.path() / std::to_string(++runs);
        fs::create_directories(here);
        std::map<std::string, std::string> started = {{"score_server", server.base()},
                                                      {"content_server", server.base()}};
        if (ads)
            started.insert(
                {{"ads_config_server", server.base()}, {"ad_network_server", server.base()}});
        writeText(here / "settings.toml", serverSettings(started));
        args.insert(args.end(), {"--data-dir", (here / "data").string(), "--settings",
                                 (here / "settings.toml").string()});
        if (!script.empty()) {
            writeText(here / "script.txt", script);
            args.insert(args.end(), {"--input", (here / "script.txt").string()});
        }
        return runGame(here, args);
    }
};

}  // namespace

TEST_F(Readme, TheScriptsOfRunningPlayTheirGameWithTheServerTheyAreWrittenFor) {
    const std::string plain = joined(block("1.2 click tarn_dialog_no")) +
                              joined(block("38.0 click GameOverSubmitButton"));
    const std::string withAds =
        joined(block("2.6 click AdCloseButton")) + joined(block("38.5 click AdCloseButton"));
    struct Case {
        const std::string& script;
        bool ads;
        std::string stopsAt;  // the click that finds nothing, or none: the run plays through
    };
    const Case cases[] = {
        {plain, false, ""},
        {withAds, true, ""},
        {plain, true, "click 'tarn_dialog_no'"},  // the launch's ad covers the menu
        {withAds, false, "click 'AdCloseButton'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ads ? "with an ad server" : "without an ad server");
        const GameRun r = run({"--headless", "--until", "45"}, c.ads, c.script);
        if (!c.stopsAt.empty()) {
            EXPECT_EQ(r.exitCode, 3) << r.err;
            EXPECT_NE(r.err.find(c.stopsAt), std::string::npos) << r.err;
            continue;
        }
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The game runs out, the score goes to the world list, and the next game is on.
        std::vector<std::string> banner, verdicts;
        for (const auto& e : r.events("text"))
            if (e["object"] == "MessageText") banner.push_back(e["text"]);
        for (const auto& e : r.events("alert")) verdicts.push_back(e["message"]);
        EXPECT_EQ(banner, std::vector<std::string>{"Time Over"});
        EXPECT_EQ(verdicts, std::vector<std::string>{"You got first rank in the world"});
        EXPECT_EQ(r.events("country_chosen").at(0)["country"], "Chile");
        EXPECT_EQ(r.last()["_GameState"], 1) << "playing again";
        EXPECT_EQ(r.last()["_GamePlayMode"], 2);
    }
}

TEST_F(Readme, TheTraceExamplesComeOutAsShown) {
    for (const char* command :
         {"hoops --headless --play timeattack --until 70 --trace t.jsonl",
          "hoops --headless --start-scene TestScene --until 2 --trace t.jsonl"}) {
        const std::vector<std::string> example = block(command);
        ASSERT_FALSE(example.empty());
        // The command's own arguments; the trace goes where the test reads it.
        std::vector<std::string> args;
        std::istringstream words(example.front());
        for (std::string w; words >> w;)
            if (w != "hoops" && w != "--trace" && w != "t.jsonl") args.push_back(w);
        for (const bool ads : {false, true}) {
            SCOPED_TRACE(std::string(command) + (ads ? ", with an ad server" : ""));
            const GameRun r = run(args, ads);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            // Each line shown is a line of the trace, in order; "..." in one stands for fields
            // left out.
            std::istringstream trace(r.traceText);
            std::string line;
            for (std::size_t i = 1; i < example.size(); ++i) {
                const std::string& shown = example[i];
                if (shown == "...") continue;
                const std::size_t gap = shown.find("...");
                const std::string head = shown.substr(0, gap);
                const std::string tail = gap == std::string::npos ? "" : shown.substr(gap + 3);
                bool found = false;
                while (!found && std::getline(trace, line))
                    found = gap == std::string::npos
                                ? line == shown
                                : line.size() >= head.size() + tail.size() &&
                                      line.starts_with(head) && line.ends_with(tail);
                EXPECT_TRUE(found) << "no trace line " << shown << " in order in:\n" << r.traceText;
            }
        }
    }
}
