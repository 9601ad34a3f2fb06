// Every text of every screen against its box, in each of the eleven languages, on a tall phone,
// a small phone and a landscape desktop window: the real game headless, measured with the real
// fonts. A text must lie inside its box (a line as tall as its font size), a wrapped text must
// break between words only, and none may need an ellipsis to fit.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "ServerProcess.h"
#include "engine/core/Prefs.h"
#include "engine/render/HeadlessPainter2D.h"
#include "engine/ui/RectTransform.h"

namespace {

struct Screen {
    int width, height;
};

struct FitCase {
    std::string language;
    Screen screen;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.language << " at " << c.screen.width << "x" << c.screen.height;
}

const char* const kLanguages[] = {"English",  "French",  "Dutch",   "PORTUGUESE",
                                  "SPANISH",  "POLISH",  "RUSSIAN", "GERMAN",
                                  "ROMANIAN", "TURKISH", "DANISH"};
const Screen kScreens[] = {{480, 800}, {360, 640}, {1280, 720}};

struct TextFit : ScreensFixture, ::testing::WithParamInterface<FitCase> {
    std::vector<std::string> misfits;
    std::set<std::string> reported;
    // The leaderboard's rows and the game-over dialog's world best come from it.
    hoops::server::test::ServerProcess server{
        {"--db", "sqlite:" + (dir.path() / "scores.sqlite").string(), "--submit-rate", "0"}};

    TextFit() {
        const std::string base = server.base();
        configure = [base](eng::EngineConfig& c) {
            c.settings.set("score_server", base);
            c.settings.set("content_server", base);
        };
        for (const char* entry :
             {"Ann&Country=United_States&Score=300", "Bo_Lee&Country=India&Score=200"}) {
            const auto answer = server.get(
                "/score/"
                "TopTenScore.aspx?mode=1&ecount=10&order=desc&Gamecode=BasketBall_classic&Name=" +
                std::string(entry) + "&junk=1");
            EXPECT_EQ(answer.status, 200) << answer.body;
        }
    }

    // A launch as a fresh process makes it.
    void open(const std::string& scene) {
        resetProcessState();
        const Screen s = GetParam().screen;
        launch(scene, s.width, s.height);
        graphics->headlessPainter()->setRecording(true);
    }
    // Steps with every download and picture in before the next, as headless runs do.
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            while (engine->http().inFlight() > 0) engine->http().wait(10);
            engine->worker().waitIdle();
            steps(1);
        }
    }
    // Taps `button`, lets the screen settle and measures what it draws.
    void go(const std::string& button, const std::string& screen, int frames = 40) {
        tap(button);
        settle(screen, frames);
    }
    void settle(const std::string& screen, int frames = 40) {
        run(frames);
        measure(screen);
    }

    // Every text of the frame just drawn.
    void measure(const std::string& screen) {
        eng::HeadlessPainter2D& painter = *graphics->headlessPainter();
        std::string lastWhole;
        eng::Rect lastBox;
        for (const eng::DrawCall& c : painter.calls()) {
            if (c.kind != eng::DrawCall::Kind::Text || c.label) continue;
            // The runs of one label come one after the other with its box.
            if (c.whole == lastWhole && c.rect == lastBox) continue;
            lastWhole = c.whole;
            lastBox = c.rect;
            const std::string why = misfit(painter, c);
            if (why.empty()) continue;
            const std::string line =
                fmt::format("{}: \"{}\" ({} px{}, box {}x{}) {}", screen, c.whole, c.fontSize,
                            c.wrap ? ", wrapped" : "", c.rect.w, c.rect.h, why);
            if (reported.insert(line).second) misfits.push_back(line);
        }
    }

    static std::string misfit(eng::HeadlessPainter2D& painter, const eng::DrawCall& c) {
        const eng::TextStyle style{.fontSize = c.fontSize, .wrap = c.wrap, .bold = c.bold};
        // Half a pixel for the rounding of a box's edges to pixels.
        const float slack = 0.5f;
        if (c.whole.find("\u2026") != std::string::npos) return "needs an ellipsis";
        const float margins = painter.measureText("", style).y - static_cast<float>(c.fontSize);
        const glm::vec2 size = painter.measureText(c.whole, style, c.wrap ? c.rect.w : 0.0f);
        if (size.x > c.rect.w + slack) return fmt::format("is {:.0f} px wide", size.x);
        if (size.y - margins > c.rect.h + slack)
            return fmt::format("is {:.0f} px tall", size.y - margins);
        if (c.wrap) {
            // A word may break after a hyphen ("WELT-" "TOP-10"), nowhere else.
            std::istringstream words(c.whole);
            for (std::string word; words >> word;) {
                for (std::size_t from = 0; from < word.size();) {
                    std::size_t to = word.find('-', from + 1);
                    to = to == std::string::npos ? word.size() : to + 1;
                    const std::string piece = word.substr(from, to - from);
                    if (painter.measureText(piece, style).x > c.rect.w + slack)
                        return "breaks the word \"" + word + "\"";
                    from = to;
                }
            }
        }
        return {};
    }
};

TEST_P(TextFit, EveryScreenTextLiesInsideItsBox) {
    const std::string language = GetParam().language;
    // The first launch in the built-in texts: the sound question, then the language dialog.
    open("MainMenu");
    settle("sound question");
    answerSoundQuestion();
    go("LanguageSelector", "language dialog");
    go("Language" + language + "Button", "menu");
    ASSERT_EQ(engine->prefs().getString("language_selected", ""), language);
    // A short Time Attack, so that its end comes soon.
    engine->prefs().setInt("time", 4);

    // The second launch shows everything in the language: the splash, the sound question and
    // the rate-us dialog after it.
    open("Splash");
    settle("splash", 20);
    stepsUntilScene("MainMenu");
    settle("sound question");
    go(TarnStartExitDlgHandler::NO_BUTTON, "rate-us dialog");
    if (shown(RateUsHandler::DIALOG)) go("RemindMeLetter", "menu");
    go("SettingsButton", "settings");
    go("AboutButton", "about");
    go("AboutCloseButton", "menu");
    go("LeaderboardButton", "leaderboard", 80);
    go("LeaderboardGoalAttackTab", "empty leaderboard", 80);
    go("LeaderboardCloseButton", "menu");
    play("0.02 back\n", 40);
    measure("exit question");
    go(TarnStartExitDlgHandler::NO_BUTTON, "menu");
    go("PlayButton", "selection panel");
    go("TimeButton", "time dialog");
    go("TimeCloseButton", "selection panel");
    go("MusicButton", "music dialog");
    go("MusicDoneButton", "selection panel");
    go("BallButton", "ball dialog");
    go("BallCloseButton", "selection panel");
    go("GoalAttackButton", "Goal Attack", 60);
    // The help line lies above a banner at the bottom of the screen, on two lines too.
    const std::string help = engine->prefs().getString("help_text", "");
    const Screen screen = GetParam().screen;
    const float banner =
        eng::toScreenPixels({0, 0, eng::kReferenceWidth, 50}, screen.width, screen.height).h;
    bool helpShown = false;
    for (const eng::DrawCall& c : graphics->headlessPainter()->calls()) {
        if (c.kind != eng::DrawCall::Kind::Text || c.whole != help) continue;
        helpShown = true;
        EXPECT_LE(c.rect.y + c.rect.h, static_cast<float>(screen.height) - banner + 0.5f)
            << "the help line reaches under the banner";
    }
    EXPECT_TRUE(helpShown) << help;
    play("0.02 back\n", 40);
    measure("pause dialog");
    go("MenuButton", "selection panel", 80);
    go("TimeAttackButton", "Time Attack", 30);
    for (int i = 0; i < 600 && !shown("GameOverDialog"); i += 10) {
        run(10);
        measure("end of the game");
    }
    ASSERT_TRUE(shown("GameOverDialog"));
    settle("game-over dialog");
    GameModel::_TotalScore = 30;  // a score to submit
    go("GameOverSubmitButton", "submit form");
    go("CountrySelectButton", "country list");
    go("CountryCloseButton", "submit form");
    // A submission: the progress message, then the verdict in an alert.
    tap("PlayerNameField");
    play("0.02 type Ann\n", 2);
    go("CountrySelectButton", "country list");
    go("CountryRow0", "submit form");
    tap("submit_score");
    measure("submitting");
    for (int i = 0; i < 300 && !shown("TarnAlertDialog"); ++i) run(1);
    ASSERT_TRUE(shown("TarnAlertDialog"));
    settle("verdict");

    std::string all;
    for (const auto& m : misfits) all += "\n  " + m;
    EXPECT_TRUE(misfits.empty()) << misfits.size() << " texts do not fit:" << all;
}

std::vector<FitCase> fitCases() {
    std::vector<FitCase> cases;
    for (const Screen& s : kScreens)
        for (const char* language : kLanguages) cases.push_back({language, s});
    return cases;
}

std::string fitName(const ::testing::TestParamInfo<FitCase>& info) {
    return fmt::format("{}_{}x{}", info.param.language, info.param.screen.width,
                       info.param.screen.height);
}

INSTANTIATE_TEST_SUITE_P(Screens, TextFit, ::testing::ValuesIn(fitCases()), fitName);

}  // namespace
