// hoops: the app. Parses the command line, starts the engine with the game's scenes and runs
// it headless or in a window.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include "app/Options.h"
#include "dev/DevScenes.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessRunner.h"
#include "engine/core/Log.h"
#include "engine/core/Page.h"
#include "engine/core/Resources.h"
#include "engine/render/Graphics.h"
#include "engine/render/Window.h"
#include "engine/render/WindowedRunner.h"
#include "engine/ui/UiSystem.h"
#include "gameplay/ReplayRecorder.h"
#include "gameplay/ReplayWatch.h"
#include "gameplay/TarnUrl.h"
#include "scenes/ReplayRun.h"
#include "scenes/Runtime.h"
#include "scenes/Scenes.h"
#include "screens/AudioPlayers.h"
#include "screens/GameStart.h"

namespace {

#if defined(__EMSCRIPTEN__)
// The page's own scripts (and the browser tests) find a named button where an input script's
// click taps it: "x y w h H" in the game's pixels from the bottom-left (H: the screen's
// height), empty while it is not there to tap.
extern "C" EMSCRIPTEN_KEEPALIVE const char* hoops_element_rect(const char* name) {
    static std::string text;
    text.clear();
    eng::Engine* engine = eng::Engine::tryInstance();
    std::string why;
    if (const auto rect = engine && name ? eng::tappableRect(*engine, name, why) : std::nullopt)
        text = fmt::format("{} {} {} {} {}", (*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3],
                           engine->screenHeight());
    return text.c_str();
}
#endif

// What a window's run keeps: in a browser it lives on after main() has returned.
struct WindowRun {
    std::unique_ptr<eng::Window> window;
    std::unique_ptr<eng::Graphics> graphics;
    // A focused input field turns the platform's text input (a phone's keyboard) on and off.
    struct TextInputLink {
        eng::UiSystem* ui = nullptr;
        ~TextInputLink() {
            if (ui) ui->textInputChanged.remove("window");
        }
    } link;
};

// `inPage`: the browser runs the frames from now on, and what the run needs must be kept.
int runInWindow(eng::Engine& engine, const app::LaunchOptions& o, const std::string& first,
                std::optional<eng::InputScript> script, const std::optional<Replay>& replay,
                bool& inPage) {
    std::string error;
    eng::WindowConfig window;
    // A replay is shown whole: the window has its screen's size.
    window.width = replay ? replay->width : o.screenWidth;
    window.height = replay ? replay->height : o.screenHeight;
    if (auto icon = engine.resources().locate("app/icon", {".png"})) window.icon = *icon;
    auto run = std::make_unique<WindowRun>();
    run->window = eng::Window::open(window, error);
    if (!run->window) {
        std::fprintf(stderr, "hoops: %s\n", error.c_str());
        return eng::kExitFailure;
    }
    eng::Window* w = run->window.get();
    const glm::ivec2 size = w->drawableSize();
    engine.setScreenSize(size.x, size.y);
    run->graphics = std::make_unique<eng::Graphics>(engine, w);
    eng::UiSystem* ui = engine.service<eng::UiSystem>();
    run->link.ui = ui;
    if (ui) {
        w->setTextInput(ui->textInputActive(), ui->textInputRect());
        ui->textInputChanged.add("window",
                                 [w, ui](bool on) { w->setTextInput(on, ui->textInputRect()); });
    }
    eng::WindowedLimits limits;
    limits.until = o.until;
    if (replay) {
        scenes::startReplay(engine, *replay);
        limits.script = scenes::replayScript(*replay);
        if (!limits.until) limits.until = scenes::replayEnd(*replay) + scenes::kReplayEpilogue;
        limits.windowInput = false;
    } else {
#if !defined(__EMSCRIPTEN__)
        // A replay asked for from the menu plays between two frames, in this window. A
        // browser runs the frames itself, one at a time: it offers no watching.
        ReplayWatch::mOffered = true;
#endif
        engine.loadSceneNow(first);
        limits.script = std::move(script);
#if !defined(__EMSCRIPTEN__)
        limits.afterFrame = [&engine, w] {
            std::optional<Replay> asked = ReplayWatch::take();
            if (asked) scenes::watchReplay(engine, *asked, w);
            return asked.has_value();
        };
#endif
    }
    limits.screenshot = o.screenshot;
    limits.fixedSteps = o.screenshot || o.input || replay;
#if defined(__EMSCRIPTEN__)
    auto loop = std::make_unique<eng::WindowedLoop>(engine, *w, *run->graphics, limits);
    // The window lives as long as the page: the browser ends the program by closing the tab.
    (void)run.release();
    inPage = true;
    eng::runWindowedInPage(std::move(loop), [](int code) { hoops_page_ended(code); });
    return eng::kExitOk;
#else
    inPage = false;
    return eng::runWindowed(engine, *w, *run->graphics, limits);
#endif
}

// A folder with something in it: an empty or missing one is no build of the assets.
bool assetsPresent(const std::filesystem::path& root) {
    // The error code overloads do not throw: a folder that cannot be opened yields the end
    // iterator and so counts as empty.
    std::error_code ec;
    return std::filesystem::is_directory(root, ec) &&
           std::filesystem::directory_iterator(root, ec) != std::filesystem::directory_iterator();
}

int run(const app::LaunchOptions& o) {
    std::optional<Replay> replay;
    if (o.replay) {
        std::string error;
        replay = Replay::load(*o.replay, error);
        if (!replay) {
            std::fprintf(stderr, "hoops: --replay %s\n", error.c_str());
            return eng::kExitBadInput;
        }
    }
    eng::EngineConfig config;
    config.headless = o.headless;
    config.screenWidth = replay ? replay->width : o.screenWidth;
    config.screenHeight = replay ? replay->height : o.screenHeight;
    // A watched game plays on preferences of its own: nothing the player stored changes.
    if (!replay) config.dataDir = app::dataDirectory(o);
    config.assetsRoot = o.assets ? *o.assets : eng::Resources::defaultRoot();
    if (!assetsPresent(config.assetsRoot)) {
        // One clear line, in place of a warning for every picture, sound and font.
        const std::string where = o.assets ? config.assetsRoot.string()
                                           : (eng::Resources::executableDir() / "assets").string() +
                                                 " nor in " + config.assetsRoot.string();
        std::fprintf(stderr,
                     "hoops: the game's assets are not in %s. Build them (cmake --build, target "
                     "hoops_assets), install the game (cmake --install), or name their folder "
                     "with --assets DIR\n",
                     where.c_str());
        return eng::kExitFailure;
    }
    if (o.settings) {
        std::string error;
        if (!config.settings.loadFile(*o.settings, error)) {
            std::fprintf(stderr, "hoops: %s\n", error.c_str());
            return eng::kExitBadInput;
        }
    }
    std::optional<GameModel::PlayMode> play;
    if (!o.play.empty()) {
        play = playModeByName(o.play);
        if (!play) {
            std::fprintf(
                stderr, "hoops: --play '%s' is not a mode: use classic, timeattack or goalattack\n",
                o.play.c_str());
            return eng::kExitBadInput;
        }
    }
    std::optional<eng::InputScript> script;
    if (o.input) {
        std::string error;
        script = eng::InputScript::load(*o.input, error);
        if (!script) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return eng::kExitBadInput;
        }
    }

    // On the heap: a browser keeps the game after run() has returned (see runInWindow).
    auto running = std::make_unique<eng::Engine>(config);
    eng::Engine& engine = *running;
    if (o.trace) {
        std::string error;
        if (!engine.trace().open(*o.trace, error)) {
            std::fprintf(stderr, "hoops: --trace %s\n", error.c_str());
            return eng::kExitBadInput;
        }
    }
    for (const auto& [key, value] : o.prefs) {
        if (const auto* i = std::get_if<std::int32_t>(&value))
            engine.prefs().setInt(key, *i);
        else
            engine.prefs().setString(key, std::get<std::string>(value));
    }
    TarnUrl::configure(engine.settings());
    if (!replay) ReplayRecorder::mFolder = config.dataDir / "replays";
    scenes::registerScenes(engine);
    dev::registerDevScenes(engine);
    auto services = std::make_unique<scenes::GameServices>(engine, o.headless);

    std::string first = o.startScene.empty() ? scenes::kLaunchScene : o.startScene;
    if (play) {
        // As if the player had chosen the mode on the selection panel, sound on.
        prepareGame(*play);
        BackgroundMusicHandler::mIsSoundEnabled = true;
        if (o.startScene.empty()) first = "MainGame";
    }
    if (!engine.hasScene(first)) {
        std::string known;
        for (const auto& n : engine.sceneNames()) known += (known.empty() ? "" : ", ") + n;
        std::fprintf(stderr, "hoops: --start-scene '%s' is not a scene (scenes: %s)\n",
                     first.c_str(), known.c_str());
        return eng::kExitBadInput;
    }
    if (!o.headless) {
        bool inPage = false;
        const int code = runInWindow(engine, o, first, std::move(script), replay, inPage);
        if (inPage) {
            // Kept for the page's life: the browser runs the frames now.
            (void)services.release();
            (void)running.release();
        }
        return code;
    }
    eng::Graphics graphics(engine, nullptr);
    if (replay) {
        scenes::startReplay(engine, *replay);
        return eng::runHeadless(engine, scenes::replayScript(*replay),
                                {o.until ? o.until : scenes::replayEnd(*replay)});
    }
    ReplayWatch::mOffered = true;
    engine.loadSceneNow(first);
    eng::RunLimits limits{o.until};
    limits.afterFrame = [&engine] {
        if (std::optional<Replay> asked = ReplayWatch::take())
            scenes::watchReplay(engine, *asked, nullptr);
    };
    return eng::runHeadless(engine, std::move(script), limits);
}

}  // namespace

int main(int argc, char** argv) {
    eng::returnBigBlocksAtOnce();
    const app::ParseResult parsed = app::parseOptions(argc, argv);
    if (!parsed.options) {
        // Help and version text goes to stdout, where it can be piped; errors go to stderr.
        std::fprintf(parsed.exitCode == 0 ? stdout : stderr, "%s\n", parsed.message.c_str());
        return parsed.exitCode;
    }
    // An exception out of the run is logged and becomes a failure exit code instead of terminating
    // the program.
    try {
        return run(*parsed.options);
    } catch (const std::exception& e) {
        eng::logError("{}", e.what());
        return eng::kExitFailure;
    }
}
