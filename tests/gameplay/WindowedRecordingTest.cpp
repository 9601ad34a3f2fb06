// A game played in the real windowed loop, its input arriving as window events between frames
// of uneven length, records a replay that the headless replay plays to the same game.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>

#include "../engine/RunGame.h"
#include "../engine/TempDir.h"
#include "../engine/WindowedLoop.h"
#include "FileBytes.h"
#include "engine/core/HeadlessRunner.h"
#include "engine/core/LaunchValues.h"
#include "gameplay/GameModel.h"
#include "gameplay/Replay.h"
#include "gameplay/ReplayRecorder.h"
#include "gameplay/TarnUrl.h"
#include "scenes/ReplayRun.h"
#include "scenes/Runtime.h"
#include "scenes/Scenes.h"
#include "screens/AudioPlayers.h"
#include "screens/GameStart.h"
#include "screens/LanguageLoader.h"

namespace {

constexpr int kW = 240, kH = 400;

// A game's trace lines from the game scene's load to `end` seconds, without the final state
// and without the ads and requests (a replay sends nothing), each stamped with the fixed step
// it came at or after: a window's frames stamp the steps' clock and the part of a step since.
std::string gameScene(const std::vector<nlohmann::json>& trace, double end) {
    std::string out;
    bool in = false;
    for (nlohmann::json e : trace) {
        if (e["event"] == "scene") in = e["name"] == "MainGame";
        if (!in || e["event"] == "state" || e["event"] == "ad" || e["event"] == "http") continue;
        const double t = e["t"].get<double>();
        if (t > end + 1e-9) continue;
        e["t"] = static_cast<long>(std::floor(t / eng::kFixedStep + 1e-6));
        out += e.dump() + "\n";
    }
    return out;
}

std::vector<nlohmann::json> readTrace(const std::filesystem::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

// The verifier's answer to one replay.
std::string verified(const Replay& replay, const std::filesystem::path& dir) {
    const std::string bytes = replay.encode();
    std::string frame(4, '\0');
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>(bytes.size() >> (8 * i));
    writeText(dir / "frames", frame + bytes);
    const std::string cmd = shellQuote(HOOPS_VERIFY_BINARY) + " <" +
                            shellQuote((dir / "frames").string()) + " >" +
                            shellQuote((dir / "answer").string()) + " 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return "the verifier failed";
    std::string answer = fileBytes(dir / "answer");
    while (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
}

// The real game in an offscreen window, as the app runs it: its trace, its data folder (the
// replays), every server the closed port.
struct WindowedRun {
    TempDir dir;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<windowed::OffscreenWindow> window;
    std::unique_ptr<scenes::GameServices> services;
    windowed::EventPlan plan;

    WindowedRun() {
        eng::LaunchValues::resetAll();
        eng::EngineConfig config;
        config.headless = false;
        config.screenWidth = kW;
        config.screenHeight = kH;
        config.assetsRoot = HOOPS_ASSETS_DIR;
        config.dataDir = dir.path() / "data";
        pointServers(config.settings);
        engine = std::make_unique<eng::Engine>(config);
        std::string error;
        EXPECT_TRUE(engine->trace().open(dir.path() / "window.jsonl", error)) << error;
        TarnUrl::configure(engine->settings());
        ReplayRecorder::mFolder = config.dataDir / "replays";
        window = std::make_unique<windowed::OffscreenWindow>(*engine, kW, kH);
        if (!window->window) return;
        scenes::registerScenes(*engine);
        services = std::make_unique<scenes::GameServices>(*engine, true);
    }
    ~WindowedRun() {
        services.reset();
        window.reset();
        engine.reset();
        eng::LaunchValues::resetAll();
    }

    // A swipe up from the bottom, `dx` points to the side at its end (0: a basket).
    void swipe(double t, int dx) { plan.swipe(t, 0.1, kW / 2, kH - 100, kW / 2 + dx, kH - 200); }
    // A tap on a UI element, found where it is when the tap begins.
    void tapOn(double t, const std::string& name) {
        auto at = std::make_shared<std::pair<int, int>>();
        plan.call(t, [this, name, at] {
            std::string why;
            const auto rect = eng::tappableRect(*engine, name, why);
            ASSERT_TRUE(rect) << name << ": " << why;
            *at = {static_cast<int>((*rect)[0] + (*rect)[2] / 2),
                   kH - static_cast<int>((*rect)[1] + (*rect)[3] / 2)};
            SDL_Event down = windowed::mouseEvent(SDL_MOUSEBUTTONDOWN, at->first, at->second);
            SDL_PushEvent(&down);
        });
        plan.call(t + 0.05, [at] {
            SDL_Event up = windowed::mouseEvent(SDL_MOUSEBUTTONUP, at->first, at->second);
            SDL_PushEvent(&up);
        });
    }
    // Runs the window's loop to `until` seconds of game time on frames of these lengths.
    int run(const std::vector<double>& frames, double until) {
        const int code = window->run(*engine, plan.clock(frames), until);
        plan = {};
        return code;
    }
};

const struct {
    const char* name;
    std::vector<double> frames;
} kRates[] = {
    {"30 fps", {1.0 / 30}},
    {"60 fps", {1.0 / 60}},
    {"144 fps", {1.0 / 144}},
    // Quick frames, slow ones and a stall longer than the steps one frame may run.
    {"uneven", {0.007, 0.031, 0.016, 0.0021, 0.045, 0.013, 0.19, 0.011}},
};

}  // namespace

// An 8 s TimeAttack, paused with a ball in the air and resumed from the pause dialog more than
// a second later (so that the step it resumes at sets the clock's ticks), paused again and
// begun anew from the dialog; its replay, watched headless, is the window's game step for step
// and the verifier scores it as the window did. Then, at the keyboard, Tab goes from field to
// field of the score form, Shift+Tab back, and Enter submits it.
TEST(WindowedGame, ItsReplayPlaysTheSameGameAndTheFormTakesTheKeysAtEveryFrameRate) {
    for (const auto& rate : kRates) {
        SCOPED_TRACE(rate.name);
        WindowedRun w;
        if (!w.window->window)
            GTEST_SKIP() << "no offscreen GL here (Mesa's EGL): " << w.window->error;
        eng::Engine& engine = *w.engine;
        engine.prefs().setInt("time", 8);
        prepareGame(GameModel::TimeAttack);
        BackgroundMusicHandler::mIsSoundEnabled = true;
        engine.loadSceneNow("MainGame");
        w.swipe(1.0, 0);
        w.swipe(2.5, 0);
        w.plan.back(2.8);
        w.tapOn(4.6, "ResumeButton");
        w.swipe(5.0, 0);
        w.plan.back(6.2);
        w.tapOn(7.0, "NewGameButton");
        w.swipe(8.0, 0);
        w.swipe(9.5, 0);
        w.swipe(11.0, 60);
        ASSERT_EQ(w.run(rate.frames, 19.0), eng::kExitOk);

        const auto& replay = ReplayRecorder::lastGame();
        ASSERT_TRUE(replay) << "the game did not end";
        const int closed = static_cast<int>(
            std::count_if(replay->events.begin(), replay->events.end(),
                          [](const ReplayEvent& e) { return e.kind == ReplayEvent::PauseClosed; }));
        EXPECT_EQ(closed, 2) << "the pause dialog's two choices";
        std::filesystem::create_directories(w.dir.path() / "watched");
        const GameRun watched =
            runGame(w.dir.path() / "watched",
                    {"--headless", "--replay", ReplayRecorder::lastFile(GameModel::TimeAttack)});
        ASSERT_EQ(watched.exitCode, 0) << watched.err;
        std::cout << fmt::format("{:>8}: score {} in {} steps, {} frames\n", rate.name,
                                 replay->score, replay->endStep, engine.frameCount());
        EXPECT_GT(replay->score, 0);
        EXPECT_EQ(watched.last()["_TotalScore"], replay->score);
        EXPECT_EQ(verified(*replay, w.dir.path()),
                  "ok BasketBall_TimeAttack " + std::to_string(replay->score));
        const double end = (replay->startStep + replay->endStep) * eng::kFixedStep;
        const std::string played = gameScene(readTrace(w.dir.path() / "window.jsonl"), end);
        EXPECT_GT(std::count(played.begin(), played.end(), '\n'), 20);
        EXPECT_EQ(gameScene(watched.trace, end), played);

        // The game-over dialog is up by now; its Submit opens the score form.
        ASSERT_TRUE(engine.findPath("GameOverSubmitButton")) << "no game-over dialog";
        w.tapOn(0.1, "GameOverSubmitButton");
        w.plan.key(0.5, SDL_SCANCODE_TAB);
        w.plan.text(0.6, "Bo");
        w.plan.key(0.7, SDL_SCANCODE_TAB);
        w.plan.text(0.8, "Peru");
        w.plan.key(0.9, SDL_SCANCODE_TAB, true);
        w.plan.text(1.0, "b");
        w.plan.key(1.2, SDL_SCANCODE_RETURN);
        ASSERT_EQ(w.run(rate.frames, engine.fixedTime() + 2.0), eng::kExitOk);
        std::vector<std::string> sent;
        for (const auto& e : readTrace(w.dir.path() / "window.jsonl"))
            if (e["event"] == "http" &&
                e["url"].get<std::string>().find("Name=") != std::string::npos)
                sent.push_back(e["url"]);
        ASSERT_FALSE(sent.empty()) << "Enter sent nothing";
        EXPECT_NE(sent.back().find("&Name=Bob&Country=Peru&Score=" + std::to_string(replay->score)),
                  std::string::npos)
            << sent.back();
    }
}

// The real game in a real window on the real clock (a virtual display), the X server dragging
// its mouse: the frames fall as the machine runs them, and the replay the game kept still
// plays, headless, to the window's own game, step for step.
TEST(WindowedGame, ARealWindowsDraggedSwipesReplayAsTheyWerePlayed) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") !=
        0)
        GTEST_SKIP() << "xvfb-run or xdotool is not installed (Debian packages xvfb, xdotool)";
    TempDir dir;
    writeText(dir.path() / "servers.toml", serverSettings());
    const std::string cmd = "LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s '-screen 0 1024x1024x24' " +
                            shellQuote(HOOPS_TEST_DATA "/../gameplay/drag-swipes.sh") + " " +
                            shellQuote(HOOPS_BINARY) + " " + shellQuote(dir.path().string());
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << cmd << ": " << fileBytes(dir.path() / "err");
    std::string error;
    const auto replay = Replay::load(dir.path() / "data/replays/timeattack-last.replay", error);
    ASSERT_TRUE(replay) << error;
    EXPECT_FALSE(replay->events.empty()) << "no drag reached the game";
    std::filesystem::create_directories(dir.path() / "watched");
    const GameRun watched =
        runGame(dir.path() / "watched",
                {"--headless", "--replay", (dir.path() / "data/replays/timeattack-last.replay")});
    ASSERT_EQ(watched.exitCode, 0) << watched.err;
    const auto window = readTrace(dir.path() / "window.jsonl");
    ASSERT_FALSE(window.empty());
    std::cout << fmt::format("a real window: score {}, {} input events, {} steps\n", replay->score,
                             replay->events.size(), replay->endStep);
    EXPECT_EQ(window.back()["_TotalScore"], replay->score);
    EXPECT_EQ(watched.last()["_TotalScore"], replay->score);
    const double end = (replay->startStep + replay->endStep) * eng::kFixedStep;
    EXPECT_EQ(gameScene(watched.trace, end), gameScene(window, end));
    EXPECT_EQ(verified(*replay, dir.path()),
              "ok BasketBall_TimeAttack " + std::to_string(replay->score));
}

// A game watched from the game is shown in the player's language, not in the one it was played
// in: a short TimeAttack played in English, German chosen since, and the watch's game-over
// dialog, up in its epilogue, reads in German.
TEST(WindowedGame, AWatchedGameIsShownInThePlayersLanguage) {
    WindowedRun w;
    if (!w.window->window) GTEST_SKIP() << "no offscreen GL here (Mesa's EGL): " << w.window->error;
    eng::Engine& engine = *w.engine;
    engine.prefs().setInt("time", 5);
    prepareGame(GameModel::TimeAttack);
    engine.loadSceneNow("MainGame");
    w.swipe(1.0, 0);
    ASSERT_EQ(w.run({1.0 / 60}, 10.0), eng::kExitOk);
    const std::optional<Replay> replay = ReplayRecorder::lastGame();
    ASSERT_TRUE(replay) << "the game did not end";

    engine.prefs().setString(LanguageLoader::LANGUAGE_SELECTED, LanguageLoader::GERMAN_text);
    LanguageLoader::LoadInternationalizationLanguage2();
    ASSERT_EQ(w.run({1.0 / 60}, 10.5), eng::kExitOk);
    ASSERT_EQ(engine.prefs().getString(LanguageLoader::best_score), "Rekord");
    scenes::watchReplay(engine, *replay, w.window->window.get());

    engine.trace().close();
    std::vector<std::string> watchedTexts;
    bool inWatch = false;
    for (const auto& e : readTrace(w.dir.path() / "window.jsonl")) {
        if (e["event"] == "watch") inWatch = e["what"] == "begins";
        if (inWatch && e["event"] == "text" && e["object"] == "local_top_score")
            watchedTexts.push_back(e["text"]);
    }
    EXPECT_EQ(watchedTexts, std::vector<std::string>{"Rekord : " + std::to_string(replay->score)});
}
