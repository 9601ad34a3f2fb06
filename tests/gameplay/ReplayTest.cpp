// Replays: the file and its reader against hostile input, the recording of real games through
// the real binary and watching them again to the same trace, and the verifier's protocol.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <zlib.h>

#include <algorithm>
#include <array>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "../engine/RunGame.h"
#include "../engine/TempDir.h"
#include "FileBytes.h"
#include "gameplay/Replay.h"

namespace {

// A game of each kind of event, with positions that are and are not whole sixteenths.
Replay sample() {
    Replay r;
    r.mode = GameModel::TimeAttack;
    r.zoom = true;
    r.far = 1;
    r.ball = 3;
    r.gameTime = 30;
    r.goalTime = 45;
    r.best = 120;
    r.startStep = 226;
    r.startTime = 4.519999;
    r.endStep = 1600;
    r.score = 90;
    r.events = {{1, ReplayEvent::TouchBegan, 0, 240, 200},
                {2, ReplayEvent::TouchMoved, 0, 240.5f, 300.0625f},
                {2, ReplayEvent::TouchBegan, 9, 12.3456f, 799.9f},
                {3, ReplayEvent::TouchEnded, 0, 241, 400},
                {3, ReplayEvent::TouchCancelled, 9, 0, 800},
                {40, ReplayEvent::Back, 0, 0, 0},
                {41, ReplayEvent::Screen, 0, 720, 1280},
                {42, ReplayEvent::TouchBegan, 1, 719, 1279},
                {43, ReplayEvent::TouchEnded, 1, 719, 1279},
                {500, ReplayEvent::PauseClosed, ReplayEvent::RESUMED, 0, 0},
                {700, ReplayEvent::PauseClosed, ReplayEvent::NEW_GAME, 0, 0},
                {900, ReplayEvent::Restart, 0, 0, 0}};
    return r;
}

// Puts a valid checksum on bytes changed after encoding.
std::string reseal(std::string bytes) {
    const auto body = bytes.substr(0, bytes.size() - 4);
    const auto crc = static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    for (int i = 0; i < 4; ++i) bytes[body.size() + i] = static_cast<char>(crc >> (8 * i));
    return bytes;
}

}  // namespace

TEST(ReplayFile, RoundTripsEveryKindOfEvent) {
    const Replay r = sample();
    const std::string bytes = r.encode();
    std::string reason;
    const auto back = Replay::decode(bytes, reason);
    ASSERT_TRUE(back) << reason;
    EXPECT_EQ(*back, r);
}

TEST(ReplayFile, RefusesHostileFilesWithTheirReason) {
    const std::string good = sample().encode();
    auto with = [](std::function<void(Replay&)> change) {
        Replay r = sample();
        change(r);
        return r.encode();
    };
    // The event count is the header's last field, before the events.
    std::string millionEvents = good;
    constexpr std::size_t kCountAt = 48;
    ASSERT_EQ(good.substr(kCountAt, 4), std::string("\x0c\x00\x00\x00", 4));
    millionEvents.replace(kCountAt, 4, std::string("\x40\x42\x0f\x00", 4));  // 1,000,000
    std::string format2 = good;
    format2[8] = 2;
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "not a replay file"},
        {"another file", "\x89PNG\r\n\x1a\nrest", "not a replay file"},
        {"truncated header", good.substr(0, 30), "truncated"},
        {"truncated events", good.substr(0, good.size() - 9), "checksum"},
        {"truncated and resealed", reseal(good.substr(0, good.size() - 9)), "truncated"},
        {"oversized", good + std::string(Replay::MAX_BYTES, '\0'), "too large"},
        {"bad checksum", good.substr(0, good.size() - 1) + char(good.back() ^ 1), "checksum"},
        {"flipped bit", reseal(good).replace(60, 1, 1, char(good[60] ^ 4)), "checksum"},
        {"wrong format", reseal(format2), "replay format 2"},
        {"other simulation", with([](Replay& r) { r.simulation = Replay::SIMULATION + 1; }),
         "simulation version"},
        {"a million events", reseal(millionEvents), "1000000 events"},
        {"out of order",
         with([](Replay& r) { r.events.insert(r.events.begin() + 1, r.events[1]); }),
         "two events at step"},
        {"lift before down", with([](Replay& r) { r.events[0].kind = ReplayEvent::TouchEnded; }),
         "before it is down"},
        {"outside the screen", with([](Replay& r) { r.events[0].x = 481; }), "outside"},
        {"below the screen", with([](Replay& r) { r.events[0].y = -0.5f; }), "outside"},
        {"not a number", with([](Replay& r) { r.events[2].x = std::nanf(""); }), "outside"},
        {"after the end", with([](Replay& r) { r.endStep = 899; }), "after the game's end"},
        {"longer than its mode", with([](Replay& r) {
             r.events.clear();
             r.endStep = (30 + 15 * 60) * 50 + 1;
         }),
         "longer than a timeattack game"},
        {"over an hour", with([](Replay& r) { r.endStep = Replay::MAX_STEPS + 1; }),
         "a replay holds"},
        {"no such mode", with([](Replay& r) { r.mode = static_cast<GameModel::PlayMode>(0); }),
         "unknown mode 0"},
        {"no such ball", with([](Replay& r) { r.ball = 9; }), "ball 9"},
        {"no clock", with([](Replay& r) { r.gameTime = 0; }), "game time"},
        {"no screen", with([](Replay& r) { r.width = 0; }), "screen"},
        {"no such pause choice", with([](Replay& r) { r.events[9].finger = 2; }), "unknown flags"},
        {"bytes after",
         reseal(good.substr(0, good.size() - 4) + "xx" + good.substr(good.size() - 4)),
         "after the last event"},
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_FALSE(Replay::decode(c.bytes, reason)) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos)
            << c.name << ": '" << reason << "' should say '" << c.reason << "'";
    }
}

TEST(ReplayFile, SavedWholeAndADamagedFileIsRefusedByName) {
    TempDir dir;
    const auto file = dir.path() / "replays" / "classic-best.replay";
    std::string error;
    ASSERT_TRUE(sample().save(file, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".part"));
    auto loaded = Replay::load(file, error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(*loaded, sample());

    std::string bytes = fileBytes(file);
    bytes[bytes.size() / 2] ^= 0x10;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_FALSE(Replay::load(file, error));
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_NE(error.find("checksum"), std::string::npos) << error;
}

namespace {

// A game played by script through the real binary, its replay, and the replay watched again
// headless: the trace of the game scene from its load to the game's end, of each.
struct PlayedAndWatched {
    TempDir dir;
    GameRun played, watched;
    std::optional<Replay> replay;
    std::string error;

    PlayedAndWatched(const std::string& mode, const std::string& script, double until,
                     std::vector<std::string> extra) {
        writeText(dir.path() / "script.txt", script);
        const auto data = dir.path() / "data";
        std::vector<std::string> args = {"--headless",
                                         "--until",
                                         std::to_string(until),
                                         "--data-dir",
                                         data.string(),
                                         "--input",
                                         (dir.path() / "script.txt").string()};
        if (!mode.empty()) args.insert(args.end(), {"--play", mode});
        args.insert(args.end(), extra.begin(), extra.end());
        std::filesystem::create_directories(dir.path() / "a");
        played = runGame(dir.path() / "a", args);
        const std::string name = mode.empty() ? "timeattack" : mode;
        const auto file = data / "replays" / (name + "-last.replay");
        replay = Replay::load(file, error);
        std::filesystem::create_directories(dir.path() / "b");
        watched = runGame(dir.path() / "b", {"--headless", "--replay", file.string()});
    }
    double at(std::uint32_t step) const {
        return static_cast<double>(replay->startStep + step) * 0.02;
    }
    // The lines from the game scene's load (or from a step on) to the end of the game, without
    // the final state, and without the ads and requests: a replay sends nothing.
    std::string gameScene(const GameRun& run, std::uint32_t fromStep = 0) const {
        std::string out;
        bool in = false;
        for (const auto& e : run.trace) {
            if (e["event"] == "scene") in = e["name"] == "MainGame";
            if (!in || e["event"] == "state" || e["event"] == "ad" || e["event"] == "http")
                continue;
            const double t = e["t"].get<double>();
            if (t >= at(fromStep) - 1e-9 && t <= at(replay->endStep) + 1e-9) out += e.dump() + "\n";
        }
        return out;
    }
};

std::string throws(double from, int n, double every, float dx = 0) {
    std::string s;
    for (int i = 0; i < n; ++i) s += swipeScript(from + i * every, dx);
    return s;
}

}  // namespace

TEST(Replay, WatchingAGameGivesItsGameSceneTraceByteForByte) {
    const std::string menu =
        "1.2 click tarn_dialog_yes\n1.5 click PlayButton\n3.5 click TimeButton\n"
        "4.0 click Time30Button\n4.5 click TimeAttackButton\n";
    const struct {
        const char* name;
        std::string mode, script;
        double until;
        std::vector<std::string> extra;
        int score;
    } games[] = {
        // Zoomed, the camera following each ball; two baskets, then four misses end it.
        {"classic zoomed",
         "classic",
         throws(1.0, 2, 2.5) + throws(6.0, 4, 2.5, 200),
         18.0,
         {"--pref", "zoom=1"},
         20},
        // From the menu with the sound on, paused and resumed on the way.
        {"timeattack from the menu, paused",
         "",
         menu + throws(6.0, 10, 0.5) + "12.0 back\n13.0 click ResumeButton\n" +
             throws(14.0, 30, 0.5),
         40.0,
         {},
         0},
        // Three baskets win the first stage; the second (its panel dismissed by a tap, its
        // score from nothing) has one basket and runs out.
        {"goalattack with a stage won",
         "goalattack",
         throws(1.0, 3, 2.5) + "12.0 touch began 100 100\n12.1 touch ended 100 100\n" +
             throws(14.0, 1, 1),
         50.0,
         {},
         10},
    };
    for (const auto& g : games) {
        PlayedAndWatched run(g.mode, g.script, g.until, g.extra);
        ASSERT_EQ(run.played.exitCode, 0) << g.name << ": " << run.played.err;
        ASSERT_TRUE(run.replay) << g.name << ": " << run.error;
        ASSERT_EQ(run.watched.exitCode, 0) << g.name << ": " << run.watched.err;
        if (g.score) EXPECT_EQ(run.replay->score, g.score) << g.name;
        EXPECT_GT(run.replay->score, 0) << g.name;
        EXPECT_EQ(run.watched.last()["_TotalScore"], run.replay->score) << g.name;
        EXPECT_EQ(run.watched.last()["_GameState"], GameModel::GameStateGameCompleted) << g.name;
        const std::string played = run.gameScene(run.played);
        EXPECT_GT(std::count(played.begin(), played.end(), '\n'), 10) << g.name;
        EXPECT_EQ(run.gameScene(run.watched), played) << g.name;
    }
}

// The reference game: a 60 s TimeAttack with a throw every 0.5 s, each swiped a little to one
// side or the other, the zoom on from the start and the pause used once.
std::string referenceScript() {
    std::string s;
    for (int i = 0; i < 118; ++i)
        s += swipeScript(1.0 + 0.5 * i, static_cast<float>(i % 7 - 3) * 6);
    return s + "30.02 back\n30.5 click ResumeButton\n";
}

// CRC-32 of the reference game's watched trace, pinned with the simulation version it was
// played on. A change of play shows here: when it is meant, raise Replay::SIMULATION and pin
// the new figure with it.
constexpr std::uint16_t kPinnedSimulation = 2;
constexpr std::uint32_t kPinnedTrace = 0xc5d1903e;

TEST(Replay, TheReferenceGamePlaysAsPinned) {
    PlayedAndWatched game("timeattack", referenceScript(), 66.0,
                          {"--pref", "time=60", "--pref", "zoom=1"});
    ASSERT_TRUE(game.replay) << game.error;
    ASSERT_EQ(game.watched.exitCode, 0) << game.watched.err;
    EXPECT_EQ(game.gameScene(game.watched), game.gameScene(game.played));
    // Small: the whole game in at most 8 KiB.
    EXPECT_LE(game.replay->encode().size(), 8u * 1024);
    const std::string& trace = game.watched.traceText;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(trace.data()), static_cast<uInt>(trace.size())));
    EXPECT_EQ(Replay::SIMULATION, kPinnedSimulation);
    EXPECT_EQ(crc, kPinnedTrace) << "the reference game plays differently (score "
                                 << game.replay->score << "): if play changed on purpose, raise "
                                 << "Replay::SIMULATION and pin this figure with it";
    // The same game is kept as a file, which scripts/check-determinism watches with each
    // build's binary (debug, ASan, release) against the pinned figure.
    const std::string kept = fileBytes(HOOPS_TEST_DATA "/replays/reference-timeattack.replay");
    if (game.replay->encode() != kept) {
        std::string error;
        const auto fresh = std::filesystem::current_path() / "reference-timeattack.replay";
        game.replay->save(fresh, error);
        ADD_FAILURE() << "tests/data/replays/reference-timeattack.replay is not the reference "
                      << "game as this build plays it; when play changed on purpose, put "
                      << fresh.string() << " in its place";
    }
}

namespace {

std::string frame(const std::string& bytes) {
    std::string f(4, '\0');
    for (int i = 0; i < 4; ++i) f[i] = static_cast<char>(bytes.size() >> (8 * i));
    return f + bytes;
}

}  // namespace

TEST(Verifier, AnswersEachReplayOnItsOwnLineAndEndsWithItsInput) {
    // Two games in one scene: four misses, play again from the game-over dialog, a basket
    // and four misses.
    PlayedAndWatched game("classic",
                          throws(1.0, 4, 1.5, 200) + "11.0 click GameOverReplayButton\n" +
                              throws(12.0, 1, 1) + throws(13.5, 4, 1.5, 200),
                          26.0, {});
    ASSERT_TRUE(game.replay) << game.error;
    ASSERT_EQ(game.replay->score, 10);
    const auto restart =
        std::find_if(game.replay->events.begin(), game.replay->events.end(),
                     [](const ReplayEvent& e) { return e.kind == ReplayEvent::Restart; });
    ASSERT_NE(restart, game.replay->events.end());
    // The second game as it was played; between the games the dialogs took their own time
    // (the ads), which the replay's play again does not wait for.
    const std::string second = game.gameScene(game.played, restart->step);
    EXPECT_GT(std::count(second.begin(), second.end(), '\n'), 5);
    EXPECT_EQ(game.gameScene(game.watched, restart->step), second);
    const std::string good = game.replay->encode();
    Replay forged = *game.replay;
    forged.endStep -= 50;  // a game said to end a second earlier than it does
    // A swipe between the two games, which no game sees.
    Replay longer = *game.replay;
    const std::uint32_t between = restart->step - 10;
    longer.events.insert(longer.events.begin() + (restart - game.replay->events.begin()),
                         {{between, ReplayEvent::TouchBegan, 3, 240, 200},
                          {between + 1, ReplayEvent::TouchEnded, 3, 240, 400}});
    std::string damaged = good;
    damaged[damaged.size() / 2] ^= 1;
    const struct {
        std::string bytes;
        std::string line;
    } frames[] = {
        {good, "ok BasketBall_classic 10"},
        {damaged, "refused the checksum does not match"},
        {"", "refused not a replay file"},
        {std::string(Replay::MAX_BYTES + 1, 'x'), "refused too large"},
        {forged.encode(), "refused the game does not end at step"},
        {longer.encode(), "refused the game did not see the replay's input"},
        {good, "ok BasketBall_classic 10"},
    };
    TempDir dir;
    std::string input;
    for (const auto& f : frames) input += frame(f.bytes);
    // A last frame cut short: the end of input, not an answer.
    input += frame(good).substr(0, 20);
    writeText(dir.path() / "in", input);
    const std::string cmd = shellQuote(HOOPS_VERIFY_BINARY) + " <" +
                            shellQuote((dir.path() / "in").string()) + " >" +
                            shellQuote((dir.path() / "out").string()) + " 2>/dev/null";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::istringstream out(fileBytes(dir.path() / "out"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), std::size(frames)) << fileBytes(dir.path() / "out");
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(frames[i].line, 0), 0u)
            << "frame " << i << ": '" << lines[i] << "' should begin '" << frames[i].line << "'";
}

namespace {

// The colour of one pixel of a PNG, as RGBA.
std::array<int, 4> pixelAt(const std::filesystem::path& png, int x, int y) {
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded) return {-1, -1, -1, -1};
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    const auto* p = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    std::array<int, 4> rgba{p[0], p[1], p[2], p[3]};
    SDL_FreeSurface(s);
    return rgba;
}

}  // namespace

TEST(WindowedReplay, ShowsWhereTheFingersAre) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb)";
    PlayedAndWatched game("classic", swipeScript(1.0) + throws(2.5, 4, 1.5, 200), 12.0, {});
    ASSERT_TRUE(game.replay) << game.error;
    // The swipe's finger is at (240, 300) from the bottom-left at 1.04 s; at 2 s it is up.
    std::array<int, 4> seen[2];
    const char* times[2] = {"1.04", "2.0"};
    for (int i = 0; i < 2; ++i) {
        const auto png = game.dir.path() / ("shot" + std::to_string(i) + ".png");
        const std::string cmd =
            "LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s '-screen 0 1024x1024x24' " +
            shellQuote(HOOPS_BINARY) + " --replay " +
            shellQuote((game.dir.path() / "data" / "replays" / "classic-last.replay").string()) +
            " --until " + times[i] + " --screenshot " + shellQuote(png.string()) + " 2>/dev/null";
        ASSERT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0) << cmd;
        seen[i] = pixelAt(png, 240, 800 - 300);
    }
    for (int c = 0; c < 3; ++c) EXPECT_GT(seen[0][c], 180) << "the finger's mark at 1.04 s";
    EXPECT_LT(std::min({seen[1][0], seen[1][1], seen[1][2]}), 150) << "no mark once it is up";
}
