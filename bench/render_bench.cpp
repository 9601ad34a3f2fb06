// Frame time of the showcase scene against a bare clear-and-swap loop in the same window, and
// the peak memory of the game with every asset loaded. Needs a display (bench/render_bench.sh
// runs it under Xvfb with Mesa's llvmpipe).
//
//     hoops_render_bench [--frames N] [--screen WxH] [--all-assets]
#include <sys/resource.h>
#include <unistd.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Fonts.h"
#include "engine/render/GlPainter2D.h"
#include "engine/render/Graphics.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"
#include "scenes/Runtime.h"
#include "scenes/Scenes.h"
#include "screens/GameStart.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Stats {
    double mean, median, p95;
};

Stats stats(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) sum += v;
    return {sum / static_cast<double>(ms.size()), ms[ms.size() / 2], ms[ms.size() * 95 / 100]};
}

// Times `frames` runs of `frame`, each ended by the swap.
template <class F>
std::vector<double> timeFrames(eng::Window& window, int frames, F frame) {
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        frame();
        window.swap();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return ms;
}

long maxRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Resident memory now, from /proc.
long rssKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Where the memory goes: resident memory after each stage of the run.
struct Stages {
    std::vector<std::pair<std::string, long>> rows;
    void mark(std::string name) { rows.emplace_back(std::move(name), rssKb()); }
};

// Every image, font and sound of the assets folder, loaded the way the game loads them; the
// images also reach the GL by being drawn once.
void loadEverything(eng::Engine& engine, eng::Graphics& graphics, int& images, int& sounds) {
    namespace fs = std::filesystem;
    const fs::path root = engine.resources().root();
    std::vector<eng::AudioClipPtr> clips;
    std::vector<eng::TexturePtr> textures;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const fs::path rel = fs::relative(entry.path(), root);
        const std::string ext = rel.extension().string();
        const std::string path = (rel.parent_path() / rel.stem()).generic_string();
        if (ext == ".png") {
            if (auto t = graphics.textures().load(path)) {
                textures.push_back(t);
                graphics.painter().drawTexture(t.get(), {0, 0, 1, 1});
                ++images;
            }
        } else if (ext == ".ogg" || ext == ".wav") {
            if (auto c = eng::audio::load(path)) {
                clips.push_back(c);
                ++sounds;
            }
        }
    }
    // The sizes the screens ask for on a 480 x 800 screen, in both faces.
    for (int size = 12; size <= 48; size += 2)
        for (bool bold : {false, true}) graphics.fonts().font(size, bold);
    graphics.finishFrame();
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 300, width = 480, height = 800;
    bool allAssets = false;
    bool game = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--frames" && i + 1 < argc)
            frames = std::max(10, std::atoi(argv[++i]));
        else if (a == "--screen" && i + 1 < argc)
            std::sscanf(argv[++i], "%dx%d", &width, &height);
        else if (a == "--all-assets")
            allAssets = true;
        else if (a == "--game")
            game = true;
        else {
            std::fprintf(stderr, "usage: %s [--frames N] [--screen WxH] [--all-assets] [--game]\n",
                         argv[0]);
            return 2;
        }
    }
    eng::setLogQuiet(true);
    eng::EngineConfig config;
    config.headless = false;
    config.screenWidth = width;
    config.screenHeight = height;
    config.assetsRoot = HOOPS_BENCH_ASSETS;
    Stages stages;
    stages.mark("start");
    eng::Engine engine(config);
    stages.mark("engine");
    std::string error;
    eng::WindowConfig wc;
    wc.width = width;
    wc.height = height;
    wc.vsync = false;  // frames as fast as they can be drawn
    auto window = eng::Window::open(wc, error);
    if (!window) {
        std::fprintf(stderr, "hoops_render_bench: %s\n", error.c_str());
        return 1;
    }
    stages.mark("window and GL context");
    const glm::ivec2 size = window->drawableSize();
    engine.setScreenSize(size.x, size.y);
    eng::Graphics graphics(engine, window.get());
    stages.mark("painter and renderer");
    // Physics, audio and the retained UI, as the app runs the scenes.
    scenes::GameServices services(engine, false);
    stages.mark("physics, audio and UI");
    scenes::registerScenes(engine);

    int images = 0, sounds = 0;
    if (allAssets) {
        loadEverything(engine, graphics, images, sounds);
        stages.mark("every asset loaded");
    }

    const std::vector<double> bare = timeFrames(*window, frames, [&] {
        window->pumpEvents(engine);
        glViewport(0, 0, size.x, size.y);
        glClearColor(0.2f, 0.3f, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    });

    // The showcase, or a TimeAttack game in play with a straight throw every 25 frames.
    long frameNo = 0;
    if (game) {
        engine.prefs().setInt("time", 120);
        prepareGame(GameModel::TimeAttack);
        engine.loadSceneNow("MainGame");
    } else {
        engine.loadSceneNow("Showcase");
    }
    stages.mark(game ? "game built" : "showcase built");
    auto showcaseFrame = [&] {
        window->pumpEvents(engine);
        if (game) {
            const glm::vec2 at[] = {{240, 200}, {240, 300}, {240, 400}, {240, 400}};
            const eng::TouchPhase phase[] = {eng::TouchPhase::Began, eng::TouchPhase::Moved,
                                             eng::TouchPhase::Moved, eng::TouchPhase::Ended};
            if (const long k = frameNo % 25; k < 4) engine.input().injectTouch(0, phase[k], at[k]);
        }
        ++frameNo;
        engine.frame(game ? eng::kFixedStep : 1.0 / 60.0);
        graphics.finishFrame();
    };
    timeFrames(*window, 30, showcaseFrame);  // textures uploaded, shaders compiled
    stages.mark(game ? "game drawn" : "showcase drawn");
    const std::vector<double> scene = timeFrames(*window, frames, showcaseFrame);

    const Stats b = stats(bare), s = stats(scene);
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    std::printf("screen: %d x %d, %d samples a pixel, %d frames each\n", size.x, size.y, samples,
                frames);
    std::printf("bare clear+swap: mean %.3f ms, median %.3f ms, p95 %.3f ms\n", b.mean, b.median,
                b.p95);
    std::printf("%s mean %.3f ms, median %.3f ms, p95 %.3f ms\n",
                game ? "game in play:   " : "showcase:       ", s.mean, s.median, s.p95);
    std::printf("%s / bare (median): %.2fx\n", game ? "game" : "showcase", s.median / b.median);
    std::printf("a frame: %d meshes, %d 2D batches\n", graphics.renderer()->meshesDrawnLastFrame(),
                static_cast<eng::GlPainter2D&>(graphics.painter()).drawCallsLastFrame());
    if (allAssets)
        std::printf("assets loaded: %d images, %d sounds, fonts at 19 sizes x 2 faces\n", images,
                    sounds);
    std::printf("resident memory after each stage:\n");
    for (const auto& [name, kb] : stages.rows)
        std::printf("  %-24s %6.1f MB\n", name.c_str(), static_cast<double>(kb) / 1024.0);
    std::printf("peak resident memory: %.1f MB\n", static_cast<double>(maxRssKb()) / 1024.0);
    return 0;
}
