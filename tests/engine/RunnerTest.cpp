// The headless runner, driving the real game binary on the engine's test scene.
#include <gtest/gtest.h>

#include "RunGame.h"
#include "TempDir.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Runs the real game binary headless and judges it from outside, by its exit code, its stderr text
// and the JSON events of its trace. The helpers build the argument list from a fixed part plus
// each test's extras, and pick events of one kind out of the trace. The data folder lies inside
// the test's TempDir, so runs in different folders share no preferences. Scripts and settings
// files are written there before the run starts.
std::vector<std::string> base(const TempDir& dir) {
    return {"--headless", "--start-scene", "TestScene", "--data-dir",
            (dir.path() / "data").string()};
}

// The list is taken by value, so the extras go onto a copy.
std::vector<std::string> with(std::vector<std::string> a, std::initializer_list<std::string> more) {
    a.insert(a.end(), more);
    return a;
}

std::vector<json> eventsOf(const GameRun& run, const std::string& kind) {
    std::vector<json> out;
    // Every trace line must carry an "event" key, because indexing a const JSON object requires
    // the key to exist.
    for (const auto& e : run.trace)
        if (e["event"] == kind) out.push_back(e);
    return out;
}

}  // namespace

TEST(Runner, RunsUntilTheTimeAndEndsWithAState) {
    TempDir dir;
    const GameRun run = runGame(dir.path(), with(base(dir), {"--until", "2"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_GE(run.trace.size(), 2u);
    // Parsed values are compared, so the order of keys in the trace line does not matter here.
    EXPECT_EQ(run.trace.front(), json::parse(R"({"t":0.0,"event":"scene","name":"TestScene"})"));
    const json& last = run.trace.back();
    EXPECT_EQ(last["event"], "state");
    EXPECT_DOUBLE_EQ(last["t"].get<double>(), 2.0);
    EXPECT_EQ(last["scene"], "TestScene");
    // at(0) throws when no preference was traced, which fails the test cleanly where [0] would
    // read past the end.
    EXPECT_EQ(eventsOf(run, "pref").at(0),
              json::parse(R"({"t":1.0,"event":"pref","key":"test_routine","value":1})"));
}

TEST(Runner, ScriptDrivesTouchesClicksBackAndQuit) {
    TempDir dir;
    writeText(dir.path() / "play.txt",
              "0.5 touch began 100 100\n"
              "0.6 touch ended 100 100\n"
              "1.0 click TapSquare\n"
              "1.5 back\n"
              "2.0 quit\n");
    const GameRun run = runGame(
        dir.path(),
        with(base(dir), {"--input", (dir.path() / "play.txt").string(), "--pref", "test_taps=5"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto active = eventsOf(run, "active");
    ASSERT_EQ(active.size(), 4u) << run.traceText;  // the tap shows and hides the marker too
    EXPECT_EQ(active[0],
              json::parse(R"({"t":0.5,"event":"active","object":"Marker","active":true})"));
    EXPECT_EQ(active[1],
              json::parse(R"({"t":0.6,"event":"active","object":"Marker","active":false})"));
    const auto prefs = eventsOf(run, "pref");
    bool tapped = false;
    // --pref starts the count at 5, so one tap gives 6. The click is pressed at 1.0 and released
    // one 0.02 s frame later, at 1.02. Other preference events may be in the list, so any match
    // counts.
    for (const auto& p : prefs)
        tapped |= p["key"] == "test_taps" && p["value"] == 6 && p["t"] == 1.02;
    EXPECT_TRUE(tapped) << "the click began at 1.0 and ended one frame later: " << run.traceText;
    const auto scenes = eventsOf(run, "scene");
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_DOUBLE_EQ(scenes[1]["t"].get<double>(), 1.5)
        << "the back key reloads at the end of that frame";
    EXPECT_EQ(eventsOf(run, "quit").size(), 1u);
    const json& state = run.last();
    EXPECT_EQ(state["event"], "state");
    // The first load and the reload by the back key make 2.
    EXPECT_EQ(state["loads"], 2) << "the kept counter survived the reload";
    EXPECT_EQ(state["touches"], 0) << "the reloaded scene's driver is new";
}

TEST(Runner, SameScriptGivesTheSameTraceByteForByte) {
    // Separate folders keep the second run from reading preferences that the first one stored.
    TempDir a, b;
    const std::string script =
        "0.3 touch began 10 10\n0.7 touch moved 20 30\n0.9 touch ended 20 40\n1.1 back\n";
    writeText(a.path() / "s.txt", script);
    writeText(b.path() / "s.txt", script);
    const GameRun first = runGame(
        a.path(), with(base(a), {"--input", (a.path() / "s.txt").string(), "--until", "3"}));
    const GameRun second = runGame(
        b.path(), with(base(b), {"--input", (b.path() / "s.txt").string(), "--until", "3"}));
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_FALSE(first.traceText.empty());
    // Comparing the raw text also catches changes in number format or key order that parsed JSON
    // would hide.
    EXPECT_EQ(first.traceText, second.traceText);
}

// Three exit codes are told apart: 2 for arguments, scripts or settings that are refused, 3 for a
// click that finds no target during the run, and 1 for assets that are not there.
TEST(Runner, BadInputExitsWithACodeAndAMessage) {
    TempDir dir;
    // The first line is valid, so the ":2:" expected below shows that the message counts lines
    // from 1.
    writeText(dir.path() / "bad.txt", "0.5 touch began 1 2\n0.7 touch wiggle 3 4\n");
    writeText(dir.path() / "missing.txt", "0.5 click NoSuchButton\n");
    // Marker is a real object of the scene, hidden until a touch shows it; clicking it must fail
    // just like clicking an unknown name.
    writeText(dir.path() / "hidden.txt", "0.5 click Marker\n");
    // The spelling of the key matters, since the expected message repeats it as an unknown
    // setting.
    writeText(dir.path() / "bad.toml", "score_sever = \"http://x\"\n");
    const std::string s = (dir.path() / "bad.txt").string();
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {with(base(dir), {"--input", s}), 2, s + ":2: unknown touch phase 'wiggle'"},
        {with(base(dir), {"--input", (dir.path() / "nothere.txt").string()}), 2,
         "nothere.txt: cannot be read"},
        {with(base(dir), {"--input", (dir.path() / "missing.txt").string(), "--until", "1"}), 3,
         "click 'NoSuchButton': no active element of that name"},
        {with(base(dir), {"--input", (dir.path() / "hidden.txt").string(), "--until", "1"}), 3,
         "click 'Marker': no active element of that name"},
        {with(base(dir), {"--screen", "0x800"}), 2, "--screen '0x800'"},
        {with(base(dir), {"--until", "-3"}), 2, "--until"},
        {with(base(dir), {"--until", "1", "--screenshot", "x.png"}), 2,
         "--screenshot needs a window"},
        {with(base(dir), {"--bogus"}), 2, "bogus"},
        {{"--headless", "--start-scene", "Atlantis"}, 2, "--start-scene 'Atlantis' is not a scene"},
        {with(base(dir), {"--settings", (dir.path() / "bad.toml").string()}), 2,
         "unknown setting 'score_sever'"},
        {with(base(dir), {"--assets", (dir.path() / "no-assets").string()}), 1,
         "the game's assets are not in " + (dir.path() / "no-assets").string()},
    };
    for (const Case& c : cases) {
        // Passing false leaves out --trace, so these runs are judged by exit code and stderr
        // alone.
        const GameRun run = runGame(dir.path(), c.args, false);
        EXPECT_EQ(run.exitCode, c.code) << c.message << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos)
            << "expected '" << c.message << "' in: " << run.err;
    }
}

TEST(Runner, DamagedPreferencesAreSetAsideAndTheGameStarts) {
    TempDir dir;
    fs::create_directories(dir.path() / "data");
    writeText(dir.path() / "data" / "prefs.sqlite", std::string(3000, '?'));
    // 1.2 lies just past the 1.0 at which the scene's routine stores its preference, so exactly
    // one such event is due.
    const GameRun run = runGame(dir.path(), with(base(dir), {"--until", "1.2"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("is damaged"), std::string::npos) << run.err;
    // Prefix and size must both match: the 3000 bytes written above identify the damaged file
    // itself, not some companion of it.
    int aside = 0;
    for (const auto& e : fs::directory_iterator(dir.path() / "data"))
        if (e.path().filename().string().rfind("prefs.sqlite.corrupt-", 0) == 0 &&
            fs::file_size(e.path()) == 3000)
            ++aside;
    EXPECT_EQ(aside, 1);
    EXPECT_EQ(eventsOf(run, "pref").size(), 1u) << "the fresh file takes the routine's write";
}
