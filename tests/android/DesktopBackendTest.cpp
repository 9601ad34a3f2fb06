// What the desktop backend shows and starts: the message and the progress dialog drawn by
// the headless painter, their trace events, and xdg-open started from an argument vector.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "../engine/TempDir.h"
#include "BridgeTestSupport.h"
#include "FileBytes.h"
#include "android/AlertHandlerPlugin.h"
#include "android/DesktopBackend.h"
#include "engine/render/Graphics.h"
#include "engine/render/HeadlessPainter2D.h"

namespace {

namespace fs = std::filesystem;
// Found from this source file's own location, so the tests can run from whatever working
// directory. One picture serves as each texture, since the checks read texture names, not pixels.
const fs::path kPicture =
    fs::path(__FILE__).parent_path() / "../ads/data/promo/com.quillpond.skyhop.png";

// One JSON object a line. A line that doesn't parse throws and so fails the test, while a file
// that can't be opened gives an empty list. The callers close the trace before reading it.
std::vector<nlohmann::json> readTrace(const fs::path& file) {
    std::vector<nlohmann::json> events;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) events.push_back(nlohmann::json::parse(line));
    return events;
}

// An engine, a headless painter that records its draw calls, and the backend under test, over a
// throwaway assets folder. The tests speak to the bridge singleton, run frames, then look at what
// was drawn and traced.
class OverlayTest : public ::testing::Test {
  protected:
    OverlayTest() {
        // The spinner frames and the message pill, and the real font so text is measured.
        for (int i = 1; i <= platform::DesktopBackend::kSpinnerFrames; ++i) {
            fs::create_directories(assets_.path() / "Progress");
            fs::copy_file(kPicture, assets_.path() / "Progress" / (std::to_string(i) + ".png"));
        }
        fs::create_directories(assets_.path() / "ui");
        fs::copy_file(kPicture, assets_.path() / "ui/toast.png");
        fs::create_directories(assets_.path() / "fonts");
        // With an error code the copy doesn't throw, so a machine without this font still gets
        // through the setup.
        std::error_code ec;
        fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                      assets_.path() / "fonts/DejaVuSans.ttf", ec);
        eng::EngineConfig config;
        config.assetsRoot = assets_.path();
        engine_ = std::make_unique<eng::Engine>(config);
        std::string error;
        // A constructor can't use the ASSERT_ macros, so a failed open is reported and the setup
        // goes on.
        EXPECT_TRUE(engine_->trace().open(assets_.path() / "trace.jsonl", error)) << error;
        graphics_ = std::make_unique<eng::Graphics>(*engine_, nullptr);
        graphics_->headlessPainter()->setRecording(true);
        // The log is handed over without keeping a pointer to it: no test here looks at launches,
        // the recorder just keeps programs from starting.
        backend_ = std::make_unique<platform::DesktopBackend>(
            *engine_, std::make_unique<RecordingLauncher>(
                          std::make_shared<std::vector<std::vector<std::string>>>()));
    }
    // Reverse order of building, because the backend and the graphics were both given a reference
    // to the engine. The assets folder is a member, so it goes after this body, when the trace in
    // it is no longer in use.
    ~OverlayTest() override {
        backend_.reset();
        graphics_.reset();
        engine_.reset();
    }

    // The texts and textures the last frame drew.
    std::vector<std::string> drawn() {
        // In drawing order, each call tagged with its kind, so one comparison checks both what was
        // drawn and what lies on top of what.
        std::vector<std::string> out;
        for (const eng::DrawCall& c : graphics_->headlessPainter()->calls())
            out.push_back(c.kind == eng::DrawCall::Kind::Text      ? "text:" + c.text
                          : c.kind == eng::DrawCall::Kind::Texture ? "texture:" + c.texture
                                                                   : "fill");
        return out;
    }
    // Null if no text call matches exactly. The pointer leads into the painter's recorded calls,
    // so use it before running another frame.
    const eng::DrawCall* drawnText(const std::string& text) {
        for (const eng::DrawCall& c : graphics_->headlessPainter()->calls())
            if (c.kind == eng::DrawCall::Kind::Text && c.text == text) return &c;
        return nullptr;
    }

    TempDir assets_;
    std::unique_ptr<eng::Engine> engine_;
    std::unique_ptr<eng::Graphics> graphics_;
    std::unique_ptr<platform::DesktopBackend> backend_;
};

TEST_F(OverlayTest, AMessageShowsForTwoSecondsAndANewOneReplacesIt) {
    auto& bridge = AlertHandlerPlugin::GetInstance();
    bridge.showMsg("Score sent");
    engine_->frame(eng::kFixedStep);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"texture:ui/toast", "text:Score sent"}));
    const eng::DrawCall* text = drawnText("Score sent");
    ASSERT_TRUE(text);
    // The text's middle is its left edge plus half its measured width, so this holds for a string
    // of whatever length.
    EXPECT_NEAR(text->rect.x + text->rect.w / 2, 240.0f, 0.5f) << "centred across";
    EXPECT_GT(text->rect.y, 600.0f) << "low on the screen, clear of the dialogs";

    runFrames(*engine_, 90);  // 1.82 s after it appeared
    EXPECT_TRUE(drawnText("Score sent"));
    bridge.showMsg("Connection failure");
    engine_->frame(eng::kFixedStep);
    EXPECT_FALSE(drawnText("Score sent"));
    EXPECT_TRUE(drawnText("Connection failure"));
    // With the frame above that makes 99 steps of 0.02 s, 1.98 s after the second message came.
    // Two more give 2.02 s, past the two seconds. The first message's time would have run out long
    // before, so the replacement must have started a new count.
    runFrames(*engine_, 98);
    EXPECT_TRUE(drawnText("Connection failure"));
    runFrames(*engine_, 2);
    EXPECT_TRUE(drawn().empty());
    EXPECT_FALSE(backend_->toastShown());

    std::vector<std::string> toasts;
    engine_->trace().close();
    for (const auto& e : readTrace(assets_.path() / "trace.jsonl"))
        if (e["event"] == "toast") toasts.push_back(e["text"]);
    EXPECT_EQ(toasts, (std::vector<std::string>{"Score sent", "Connection failure"}));
}

TEST_F(OverlayTest, TheProgressDialogTurnsItsSpinnerUntilCancelled) {
    auto& bridge = AlertHandlerPlugin::GetInstance();
    bridge.showProgressBarDialog("Submitting score");
    std::vector<std::string> frames;
    for (int i = 0; i < 115; ++i) {  // 2.3 s
        engine_->frame(eng::kFixedStep);
        const auto calls = drawn();
        ASSERT_EQ(calls.size(), 3u) << "dim, spinner, text";
        EXPECT_EQ(calls[0], "fill") << "no ui/dim here: a plain dim fill";
        EXPECT_EQ(calls[2], "text:Submitting score");
        // Keeps a texture only when it differs from the one before, so ten equal frames become one
        // entry and the list shows the order of the pictures.
        if (frames.empty() || frames.back() != calls[1]) frames.push_back(calls[1]);
    }
    // A picture lasts 0.2 s, or 10 frames, so eleven take 110 of the 115 frames. The last five
    // frames are back at the first picture, hence the twelfth entry.
    std::vector<std::string> expected;
    for (int i = 1; i <= 11; ++i) expected.push_back("texture:Progress/" + std::to_string(i));
    expected.push_back("texture:Progress/1");
    EXPECT_EQ(frames, expected) << "a frame every 0.2 s, round again after the eleventh";

    bridge.cancelProgressBar();
    engine_->frame(eng::kFixedStep);
    EXPECT_TRUE(drawn().empty());
    // The trace check below expects a single progress_cancel, so this second call must not write
    // another.
    bridge.cancelProgressBar();  // nothing shown: nothing to cancel

    std::vector<std::string> events;
    engine_->trace().close();
    // A cancel event is listed with an empty text if it carries none, which gives
    // "progress_cancel:" with nothing after the colon.
    for (const auto& e : readTrace(assets_.path() / "trace.jsonl"))
        if (e["event"] == "progress" || e["event"] == "progress_cancel")
            events.push_back(e["event"].get<std::string>() + ":" + e.value("text", ""));
    EXPECT_EQ(events, (std::vector<std::string>{"progress:Submitting score", "progress_cancel:"}));
}

// No Graphics is made here, so there is no painter to draw with. The backend must still remember
// its message and dialog and write their events.
TEST(DesktopBackendWithoutPainter, KeepsWhatItShowsAndTracesIt) {
    TempDir dir;
    eng::Engine engine;
    std::string error;
    ASSERT_TRUE(engine.trace().open(dir.path() / "trace.jsonl", error)) << error;
    platform::DesktopBackend backend(engine);
    AlertHandlerPlugin::GetInstance().showMsg("Hello");
    AlertHandlerPlugin::GetInstance().showProgressBarDialog("Wait");
    engine.frame(eng::kFixedStep);
    EXPECT_EQ(backend.toastShown(), "Hello");
    EXPECT_EQ(backend.progressShown(), "Wait");
    // The bridge is given "tarnand" where the address has an ampersand. The argument vector
    // checked below has "&" in its place.
    AlertHandlerPlugin::GetInstance().OpenUrl("https://example.com/?a=1tarnandb=2");
    engine.trace().close();
    std::map<std::string, nlohmann::json> first;
    // try_emplace keeps the first event of each kind and ignores later ones.
    for (const auto& e : readTrace(dir.path() / "trace.jsonl")) first.try_emplace(e["event"], e);
    EXPECT_EQ(first["toast"]["text"], "Hello");
    EXPECT_EQ(first["progress"]["text"], "Wait");
    EXPECT_EQ(first["open_url"]["argv"],
              (nlohmann::json{"xdg-open", "https://example.com/?a=1&b=2"}))
        << "a headless run records the link and starts nothing";
}

TEST(SpawnLauncher, HandsEachArgumentOverAsItIsWithoutAShell) {
    TempDir dir;
    const fs::path script = dir.path() / "xdg-open";
    const fs::path out = dir.path() / "args.txt";
    std::ofstream(script)
        << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$OUT.part\"\n"
           "mv \"$OUT.part\" \"$OUT\"\n";
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    ScopedEnv path("PATH", dir.path().string() + ":" + std::getenv("PATH"));
    ScopedEnv where("OUT", out.string());

    const auto argsSeen = [&]() -> std::string {
        for (int i = 0; i < 500 && !fs::exists(out); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::string text = fileBytes(out);
        fs::remove(out);
        return text;
    };

    platform::SpawnLauncher launcher;
    const std::string hostile =
        "https://example.com/a?b=1&c=$(touch " + (dir.path() / "pwned").string() + ");x|y `id` 'q'";
    ASSERT_TRUE(launcher.launch({"xdg-open", hostile, "second arg"}));
    EXPECT_EQ(argsSeen(), hostile + "\nsecond arg\n");
    EXPECT_FALSE(fs::exists(dir.path() / "pwned")) << "no shell ever read the address";

    EXPECT_FALSE(launcher.launch({"hoops-no-such-program-here"}));
    EXPECT_FALSE(launcher.launch({}));

    // The whole way from the bridge, with a window's launcher.
    eng::Engine engine;
    platform::DesktopBackend backend(engine, std::make_unique<platform::SpawnLauncher>());
    AlertHandlerPlugin::GetInstance().OpenUrl("https://example.com/list?a=1tarnandb=2#top");
    EXPECT_EQ(argsSeen(), "https://example.com/list?a=1&b=2#top\n");
}

TEST(SpawnLauncher, ALinkNoProgramCanOpenSaysSoInAToast) {
    // xdg-open that finds a browser ends with 0; with none it ends with 3; or it is missing.
    struct Case {
        const char* what;
        const char* script;  // none: no xdg-open on the PATH
        bool toast;
    };
    const Case cases[] = {{"a browser opened it", "exit 0", false},
                          {"xdg-open found no browser", "exit 3", true},
                          {"no xdg-open at all", nullptr, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path ran = dir.path() / "ran";
        if (c.script) {
            const fs::path script = dir.path() / "xdg-open";
            std::ofstream(script) << "#!/bin/sh\n: > '" << ran.string() << "'\n"
                                  << c.script << "\n";
            ASSERT_EQ(chmod(script.c_str(), 0755), 0);
        }
        ScopedEnv path("PATH", dir.path().string());
        eng::Engine engine;
        platform::DesktopBackend backend(engine, std::make_unique<platform::SpawnLauncher>());
        AlertHandlerPlugin::GetInstance().OpenUrl("https://example.com/");
        bool toast = false;
        for (int i = 0; i < 300 && !toast; ++i) {
            engine.frame(eng::kFixedStep);
            toast = backend.toastShown() == "No web browser could open the page";
            if (c.script && !c.toast && fs::exists(ran) && i > 50) break;  // ended long ago
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(toast, c.toast);
        if (c.script) {
            EXPECT_TRUE(fs::exists(ran)) << "xdg-open ran";
        }
    }
}

}  // namespace
