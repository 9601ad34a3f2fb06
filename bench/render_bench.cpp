// The renderer's three figures, each beside its bare figure from the same run (needs a display:
// bench/render_bench.sh runs it under Xvfb with Mesa's llvmpipe):
//  - start-up: from exec to the first presented frame of the launch scene, `hoops` against a
//    bare SDL + GL program (hoops_bare_gl), the median of several starts each;
//  - memory: the peak resident memory of a windowed run from the launch through the menu into
//    a game, against the same process's peak with only the window and its GL context, after a
//    bare clear-and-swap loop;
//  - frame cost: a frame of that game in play (a throw every 0.5 s) against the bare loop, and
//    the slowest frame of the launch, the menu and the scene loads on the way.
//
//     hoops_render_bench [--frames N] [--screen WxH] [--starts N] [--showcase] [--all-assets]
//                        [--fragments] [--breakdown]
// --showcase times the showcase instead of the game; --all-assets loads every asset first;
// --fragments counts the fragments each draw of a game frame writes (drawn whole, without the
// backdrop of what stands still); --breakdown times the game's frame again with the big draws
// changed one at a time (the floor and the back wall without their highlight, light or texture,
// or not drawn; everything drawn each frame; no 3D at all), to show what each costs.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../tests/engine/ServerAddresses.h"
#include "dev/DevScenes.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessRunner.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Fonts.h"
#include "engine/render/Gl.h"
#include "engine/render/GlPainter2D.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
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
// Processor time of the whole process (every rasterising thread), in milliseconds.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Times `frames` runs of `frame`, each ended by the swap; `cpuMs` gets the processor time a
// frame took on average, which other processes on the machine disturb far less than the clock.
template <class F>
std::vector<double> timeFrames(eng::Window& window, int frames, F frame, double& cpuMs) {
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(frames));
    const double cpuStart = processCpuMs();
    for (int i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        frame();
        window.swap();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    cpuMs = (processCpuMs() - cpuStart) / frames;
    return ms;
}

long maxRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Resident memory now, from /proc: all of it, and the part that is file pages (the code of the
// libraries, LLVM's among them, as far as it has been run).
struct Rss {
    long kb = 0, fileKb = 0;
    // Shared libraries mapped: each costs its loading and linking, and makes every later
    // library's linking (the GL driver's) look through one more.
    int libraries = 0;
};
Rss rssNow() {
    Rss r;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            std::sscanf(line, "VmRSS: %ld", &r.kb);
            std::sscanf(line, "RssFile: %ld", &r.fileKb);
        }
        std::fclose(f);
    }
    if (FILE* f = std::fopen("/proc/self/maps", "r")) {
        std::set<std::string> files;
        char line[4096];
        while (std::fgets(line, sizeof line, f)) {
            const char* path = std::strchr(line, '/');
            if (path && std::strstr(path, ".so")) files.insert(path);
        }
        std::fclose(f);
        r.libraries = static_cast<int>(files.size());
    }
    return r;
}

// Where the memory and the time go: resident memory and milliseconds since the previous stage,
// after each stage of the run.
struct Stages {
    struct Row {
        std::string name;
        Rss rss;
        double ms;
    };
    std::vector<Row> rows;
    Clock::time_point last = Clock::now();
    void mark(std::string name) {
        const auto now = Clock::now();
        rows.push_back({std::move(name), rssNow(),
                        std::chrono::duration<double, std::milli>(now - last).count()});
        last = now;
    }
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

// From exec until the child writes a line containing `marker` to its file descriptor 3: the
// wall-clock milliseconds (negative when it fails or takes more than 20 s), and the processor
// milliseconds the child spent in all (it exits right after the marker).
struct Start {
    double ms = -1, cpuMs = -1;
    // The child's peak resident memory (it exits right after its first frame).
    double peakMb = -1;
};
Start timeToMarker(const std::vector<std::string>& argv, const char* marker) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 3);
        if (fds[0] != 3) close(fds[0]);
        if (fds[1] != 3) close(fds[1]);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 2);  // the game's "no server" notes
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    double ms = -1;
    std::string seen;
    char buf[4096];
    while (pid > 0) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0) break;
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, static_cast<std::size_t>(n));
        if (seen.find(marker) != std::string::npos) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    rusage usage{};
    if (pid > 0) wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ms = -1;
    const auto toMs = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return {ms, toMs(usage.ru_utime) + toMs(usage.ru_stime),
            static_cast<double>(usage.ru_maxrss) / 1024.0};
}

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One frame of a frame loop, as the windowed runner does a scripted run: one fixed step.
struct FrameTimes {
    struct Slow {
        double ms;
        double time;
        std::string scene;
    };
    std::vector<Slow> all;
    void add(double ms, const eng::Engine& e) { all.push_back({ms, e.fixedTime(), e.sceneName()}); }
    std::vector<Slow> slowest(std::size_t n) const {
        std::vector<Slow> v = all;
        std::sort(v.begin(), v.end(), [](const Slow& a, const Slow& b) { return a.ms > b.ms; });
        v.resize(std::min(n, v.size()));
        return v;
    }
};

}  // namespace

int main(int argc, char** argv) {
    int frames = 600, width = 480, height = 800, starts = 7;
    bool allAssets = false, showcase = false, fragments = false, breakdown = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--frames" && i + 1 < argc)
            frames = std::max(10, std::atoi(argv[++i]));
        else if (a == "--screen" && i + 1 < argc)
            std::sscanf(argv[++i], "%dx%d", &width, &height);
        else if (a == "--starts" && i + 1 < argc)
            starts = std::max(0, std::atoi(argv[++i]));
        else if (a == "--all-assets")
            allAssets = true;
        else if (a == "--showcase")
            showcase = true;
        else if (a == "--fragments")
            fragments = true;
        else if (a == "--breakdown")
            breakdown = true;
        else {
            std::fprintf(stderr,
                         "usage: %s [--frames N] [--screen WxH] [--starts N] [--showcase] "
                         "[--all-assets] [--fragments] [--breakdown]\n",
                         argv[0]);
            return 2;
        }
    }

    // Every figure, as name=value on one line at the end for render_bench.sh to take medians.
    std::vector<std::pair<std::string, double>> figures;

    // Start-up, in child processes before this one opens its own window. The first start of
    // each warms the disk cache and is not counted.
    if (starts > 0) {
        namespace fs = std::filesystem;
        const fs::path dir =
            fs::temp_directory_path() / ("hoops_render_bench." + std::to_string(getpid()));
        fs::create_directories(dir);
        const std::string script = (dir / "none.txt").string();
        std::FILE* f = std::fopen(script.c_str(), "w");
        if (f) std::fclose(f);
        // No server: every address is the closed port, whatever runs on the built-in one.
        const std::string servers = (dir / "servers.toml").string();
        if (std::FILE* s = std::fopen(servers.c_str(), "w")) {
            std::fputs(serverSettings().c_str(), s);
            std::fclose(s);
        }
        const std::string screen = std::to_string(width) + "x" + std::to_string(height);
        // --until 0 with a script: one fixed step, its frame presented, the state written.
        const std::vector<std::string> game = {HOOPS_BENCH_GAME,
                                               "--screen",
                                               screen,
                                               "--until",
                                               "0",
                                               "--input",
                                               script,
                                               "--trace",
                                               "/dev/fd/3",
                                               "--data-dir",
                                               (dir / "data").string(),
                                               "--settings",
                                               servers};
        const std::vector<std::string> bare = {HOOPS_BENCH_BARE};
        std::vector<double> gameMs, bareMs, gameCpu, bareCpu, gamePeak, barePeak;
        for (int i = 0; i <= starts; ++i) {
            const Start b = timeToMarker(bare, "presented");
            const Start g = timeToMarker(game, "\"event\":\"state\"");
            if (b.ms < 0 || g.ms < 0) {
                std::fprintf(stderr, "hoops_render_bench: a start failed (%s)\n",
                             b.ms < 0 ? HOOPS_BENCH_BARE : HOOPS_BENCH_GAME);
                return 1;
            }
            if (i == 0) continue;
            bareMs.push_back(b.ms);
            gameMs.push_back(g.ms);
            bareCpu.push_back(b.cpuMs);
            gameCpu.push_back(g.cpuMs);
            barePeak.push_back(b.peakMb);
            gamePeak.push_back(g.peakMb);
        }
        std::error_code ec;
        fs::remove_all(dir, ec);
        const double bm = median(bareMs), gm = median(gameMs);
        std::printf("start-up, exec to the first presented frame, median of %d:\n", starts);
        std::printf("  bare SDL + GL context:        %7.1f ms (processor %.1f ms)\n", bm,
                    median(bareCpu));
        std::printf("  hoops, the launch scene:      %7.1f ms (processor %.1f ms): %.1f ms more\n",
                    gm, median(gameCpu), gm - bm);
        std::printf("  peak resident memory of each start: bare %.1f MB, hoops %.1f MB\n",
                    median(barePeak), median(gamePeak));
        figures.push_back({"start_bare_ms", bm});
        figures.push_back({"start_ms", gm});
        figures.push_back({"start_bare_cpu_ms", median(bareCpu)});
        figures.push_back({"start_cpu_ms", median(gameCpu)});
        figures.push_back({"start_bare_peak_mb", median(barePeak)});
        figures.push_back({"start_peak_mb", median(gamePeak)});
    }

    eng::returnBigBlocksAtOnce();  // as the game does
    eng::setLogQuiet(true);
    eng::EngineConfig config;
    config.headless = false;
    config.screenWidth = width;
    config.screenHeight = height;
    config.assetsRoot = HOOPS_BENCH_ASSETS;
    pointServers(config.settings);
    config.dataDir = std::filesystem::temp_directory_path() /
                     ("hoops_render_bench.data." + std::to_string(getpid()));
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
    const glm::ivec2 size = window->drawableSize();
    engine.setScreenSize(size.x, size.y);
    double bareCpu = 0, sceneCpu = 0;
    const std::vector<double> bare = timeFrames(
        *window, frames,
        [&] {
            window->pumpEvents(engine);
            glViewport(0, 0, size.x, size.y);
            glClearColor(0.2f, 0.3f, 0.5f, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        },
        bareCpu);
    stages.mark("window, GL, bare loop");
    const long barePeakKb = maxRssKb();
    // What any GL program pays before it draws its first triangle on this driver: the shader
    // compiler and, on llvmpipe, LLVM's code generator (its code pages count as resident).
    {
        const GLuint program = eng::gl::buildProgram(
            "void main() { gl_Position = vec4(vec2(gl_VertexID == 1 ? 3.0 : -1.0, "
            "gl_VertexID == 2 ? 3.0 : -1.0), 0.0, 1.0); }\n",
            "out vec4 fragColor;\nvoid main() { fragColor = vec4(0.2, 0.3, 0.5, 1.0); }\n",
            "bench");
        GLuint vao = 0;
        glGenVertexArrays(1, &vao);
        for (int i = 0; i < 3; ++i) {
            glUseProgram(program);
            glBindVertexArray(vao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            window->swap();
        }
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
        glUseProgram(0);
    }
    stages.mark("one bare shader drawn");
    const long shaderPeakKb = maxRssKb();

    eng::Graphics graphics(engine, window.get());
    stages.mark("painter and renderer");
    // Physics, audio and the retained UI, as the app runs the scenes.
    scenes::GameServices services(engine, false);
    stages.mark("physics, audio and UI");
    scenes::registerScenes(engine);
    dev::registerDevScenes(engine);

    int images = 0, sounds = 0;
    if (allAssets) {
        loadEverything(engine, graphics, images, sounds);
        stages.mark("every asset loaded");
    }

    // The launch, the menu and a TimeAttack game chosen on it, one fixed step a frame as a
    // scripted windowed run; in the game a straight throw every 25 frames.
    FrameTimes path;
    long frameNo = 0;
    std::optional<eng::ScriptPlayer> player;
    int code = 0;
    auto frame = [&] {
        window->pumpEvents(engine);
        if (player) player->advance(engine, engine.fixedTime() + eng::kFixedStep, code);
        if (!showcase && engine.sceneName() == "MainGame") {
            const glm::vec2 at[] = {{240, 200}, {240, 300}, {240, 400}, {240, 400}};
            const eng::TouchPhase phase[] = {eng::TouchPhase::Began, eng::TouchPhase::Moved,
                                             eng::TouchPhase::Moved, eng::TouchPhase::Ended};
            if (const long k = frameNo % 25; k < 4) engine.input().injectTouch(0, phase[k], at[k]);
            ++frameNo;
        }
        engine.frame(eng::kFixedStep);
        graphics.finishFrame();
    };
    auto timedFrame = [&] {
        const auto start = Clock::now();
        frame();
        window->swap();
        path.add(std::chrono::duration<double, std::milli>(Clock::now() - start).count(), engine);
    };
    if (showcase) {
        engine.loadSceneNow("Showcase");
        stages.mark("showcase built");
    } else {
        auto script = eng::InputScript::parse(
            "1.2 click tarn_dialog_no\n1.5 click PlayButton\n3.5 click TimeAttackButton\n", "bench",
            error);
        player.emplace(std::move(*script));
        engine.loadSceneNow(scenes::kLaunchScene);
        stages.mark("launch scene built");
        timedFrame();
        stages.mark("launch's first frame");
        while (engine.sceneName() != "MainGame" && engine.fixedTime() < 10) {
            timedFrame();
            if (engine.sceneName() == "MainMenu" && stages.rows.back().name != "menu")
                stages.mark("menu");
        }
        if (engine.sceneName() != "MainGame") {
            std::fprintf(stderr, "hoops_render_bench: the menu did not start the game\n");
            return 1;
        }
        stages.mark("game built");
    }
    // Textures uploaded, shaders compiled, the game's first throws.
    for (int i = 0; i < 60; ++i) timedFrame();
    stages.mark(showcase ? "showcase drawn" : "game drawn");
    const std::vector<double> scene = timeFrames(*window, frames, frame, sceneCpu);

    const Stats b = stats(bare), s = stats(scene);
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    std::printf("screen: %d x %d, %d samples a pixel, %d frames each\n", size.x, size.y, samples,
                frames);
    std::printf("frame cost:\n");
    std::printf("  bare clear+swap: mean %.3f ms, median %.3f ms, p95 %.3f ms\n", b.mean, b.median,
                b.p95);
    std::printf("  %s mean %.3f ms, median %.3f ms, p95 %.3f ms: %.2fx the bare loop\n",
                showcase ? "showcase:       " : "game in play:   ", s.mean, s.median, s.p95,
                s.median / b.median);
    std::printf("  processor time a frame (all threads): bare %.3f ms, %s %.3f ms: %.2fx\n",
                bareCpu, showcase ? "showcase" : "game", sceneCpu, sceneCpu / bareCpu);
    std::printf("  a frame: %d meshes, %d 2D batches\n",
                graphics.renderer()->meshesDrawnLastFrame(),
                static_cast<eng::GlPainter2D&>(graphics.painter()).drawCallsLastFrame());
    if (!showcase) {
        std::printf("  slowest frames from the launch's second frame to the game's 60th:\n");
        FrameTimes rest = path;
        rest.all.erase(rest.all.begin());
        for (const auto& f : rest.slowest(3))
            std::printf("    %6.2f ms at %5.2f s in %s\n", f.ms, f.time, f.scene.c_str());
        std::printf("  the launch's first frame: %.2f ms\n", path.all.front().ms);
        figures.push_back({"first_frame_ms", path.all.front().ms});
        figures.push_back({"slowest_later_ms", rest.slowest(1).front().ms});
    }
    figures.push_back({"frame_bare_ms", b.median});
    figures.push_back({"frame_ms", s.median});
    figures.push_back({"frame_bare_cpu_ms", bareCpu});
    figures.push_back({"frame_cpu_ms", sceneCpu});
    figures.push_back({"frame_ratio", s.median / b.median});
    figures.push_back({"frame_cpu_ratio", sceneCpu / bareCpu});
    if (allAssets)
        std::printf("assets loaded: %d images, %d sounds, fonts at 19 sizes x 2 faces\n", images,
                    sounds);
    std::printf(
        "memory, resident after each stage (of it file pages: library code), the shared "
        "libraries mapped, and the stage's time:\n");
    for (const auto& r : stages.rows)
        std::printf("  %-24s %6.1f MB (%5.1f MB) %4d libraries %8.1f ms\n", r.name.c_str(),
                    static_cast<double>(r.rss.kb) / 1024.0,
                    static_cast<double>(r.rss.fileKb) / 1024.0, r.rss.libraries, r.ms);
    const long peakKb = maxRssKb();
    std::printf("  peak with the bare context and loop: %6.1f MB\n",
                static_cast<double>(barePeakKb) / 1024.0);
    std::printf("  peak after one bare shader drawn:    %6.1f MB\n",
                static_cast<double>(shaderPeakKb) / 1024.0);
    std::printf(
        "  peak of the whole run:               %6.1f MB (%.1f MB above the bare peak, "
        "%.1f MB above the one shader's)\n",
        static_cast<double>(peakKb) / 1024.0, static_cast<double>(peakKb - barePeakKb) / 1024.0,
        static_cast<double>(peakKb - shaderPeakKb) / 1024.0);
    figures.push_back({"peak_bare_mb", static_cast<double>(barePeakKb) / 1024.0});
    figures.push_back({"peak_shader_mb", static_cast<double>(shaderPeakKb) / 1024.0});
    figures.push_back({"peak_mb", static_cast<double>(peakKb) / 1024.0});
    figures.push_back({"peak_above_bare_mb", static_cast<double>(peakKb - barePeakKb) / 1024.0});
    if (fragments) {
        // One more frame, each draw counted.
        auto& painter = static_cast<eng::GlPainter2D&>(graphics.painter());
        graphics.renderer()->setCountFragments(true);
        painter.setCountFragments(true);
        frame();
        window->swap();
        frame();  // the painter hands over its counts when the next frame begins
        window->swap();
        const double screen = static_cast<double>(size.x) * static_cast<double>(size.y);
        long long total3d = 0, total2d = 0;
        std::printf("fragments written by each draw of a frame (%% of the screen's pixels):\n");
        for (const auto& c : graphics.renderer()->fragmentsLastFrame()) {
            total3d += c.fragments;
            std::printf("  3D %-22s %8lld %6.1f%%\n", c.what.c_str(), c.fragments,
                        100.0 * static_cast<double>(c.fragments) / screen);
        }
        for (const auto& c : painter.batchesLastFrame()) {
            total2d += c.fragments;
            std::printf("  2D %-22s %8lld %6.1f%% (%d quads)\n", c.what.c_str(), c.fragments,
                        100.0 * static_cast<double>(c.fragments) / screen, c.quads);
        }
        std::printf("  3D in all %lld (%.2f screens), 2D in all %lld (%.2f screens)\n", total3d,
                    static_cast<double>(total3d) / screen, total2d,
                    static_cast<double>(total2d) / screen);
    }
    if (breakdown && !showcase) {
        // Each change made, a third of the frames timed, the change undone. What a change saves
        // is what that part of the frame costs (a mesh not drawn leaves its pixels to the sky).
        struct Change {
            const char* what;
            std::function<void()> apply;
        };
        // Looked up by name each time: balls come and go, the court stays.
        auto renderer = [&](const char* name) {
            eng::GameObject* o = engine.find(name);
            return o ? o->getComponent<eng::MeshRenderer>() : nullptr;
        };
        std::vector<std::pair<const char*, eng::Material>> saved;
        for (const char* name : {"Floor", "BackWall"})
            if (auto* r = renderer(name)) saved.push_back({name, *r->material});
        auto named = [&](const char* name, auto edit) {
            return [&renderer, name, edit] {
                if (auto* r = renderer(name)) edit(*r);
            };
        };
        std::set<eng::MeshRenderer*> switchedOff;
        eng::GameObject* cameraObject = engine.findWithTag("MainCamera");
        auto* camera = cameraObject ? cameraObject->getComponent<eng::Camera>() : nullptr;
        const std::vector<Change> changes = {
            {"as it is", [] {}},
            {"floor without its highlight",
             named("Floor", [](eng::MeshRenderer& r) { r.material->specular = 0; })},
            {"floor unlit", named("Floor", [](eng::MeshRenderer& r) { r.material->lit = false; })},
            {"floor unlit, untextured", named("Floor",
                                              [](eng::MeshRenderer& r) {
                                                  r.material->lit = false;
                                                  r.material->texture = nullptr;
                                              })},
            {"floor not drawn", named("Floor", [](eng::MeshRenderer& r) { r.setEnabled(false); })},
            {"back wall unlit",
             named("BackWall", [](eng::MeshRenderer& r) { r.material->lit = false; })},
            {"back wall unlit, untextured", named("BackWall",
                                                  [](eng::MeshRenderer& r) {
                                                      r.material->lit = false;
                                                      r.material->texture = nullptr;
                                                  })},
            {"back wall not drawn",
             named("BackWall", [](eng::MeshRenderer& r) { r.setEnabled(false); })},
            {"only the floor and the back wall",
             [&] {
                 for (const auto& o : engine.objects())
                     if (auto* r = o->getComponent<eng::MeshRenderer>();
                         r && r->isActiveAndEnabled() && o->name() != "Floor" &&
                         o->name() != "BackWall") {
                         r->setEnabled(false);
                         switchedOff.insert(r);
                     }
             }},
            {"all drawn each frame (no backdrop)",
             [&] { graphics.renderer()->setKeepBackdrop(false); }},
            {"no 3D (no camera: the 2D alone)",
             [&] {
                 if (camera) camera->setEnabled(false);
             }},
        };
        const bool keptBackdrop = graphics.renderer()->keepsBackdrop();
        std::printf("where a game frame goes (%d frames each; processor time of all threads):\n",
                    std::max(10, frames / 3));
        double whole = 0;
        for (const Change& c : changes) {
            c.apply();
            double cpu = 0;
            for (int i = 0; i < 10; ++i) frame(), window->swap();  // new shaders, uploads
            const Stats st = stats(timeFrames(*window, std::max(10, frames / 3), frame, cpu));
            if (whole == 0) whole = cpu;
            std::printf("  %-30s median %6.3f ms, processor %6.3f ms (%+6.3f ms)\n", c.what,
                        st.median, cpu, cpu - whole);
            for (auto& [name, m] : saved)
                if (auto* r = renderer(name)) {
                    *r->material = m;
                    r->setEnabled(true);
                }
            if (camera) camera->setEnabled(true);
            graphics.renderer()->setKeepBackdrop(keptBackdrop);
            // Only those still there are touched.
            for (const auto& o : engine.objects())
                if (auto* r = o->getComponent<eng::MeshRenderer>(); r && switchedOff.count(r))
                    r->setEnabled(true);
            switchedOff.clear();
        }
    }
    std::printf("figures:");
    for (const auto& [name, value] : figures) std::printf(" %s=%.3f", name.c_str(), value);
    std::printf("\n");
    std::error_code ec;
    std::filesystem::remove_all(config.dataDir, ec);
    return 0;
}
