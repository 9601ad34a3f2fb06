// Engine costs: a fixed step of a busy scene, an event raise, a durable preference write.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"

using namespace eng;

namespace {

class Idle : public Component {
  public:
    int steps = 0;
    void fixedUpdate() override { ++steps; }
};

class Receiver : public Component {
  public:
    int sum = 0;
    void onValue(int v) { sum += v; }
};

// Preferences and the bare write go to the same folder, so both hit the same disk.
std::filesystem::path benchDir() {
    const char* env = std::getenv("HOOPS_BENCH_DIR");
    std::filesystem::path dir = env ? env : std::filesystem::current_path() / "bench-data";
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

// One headless frame: input, one fixed step over every component, the frame and GUI passes.
static void BM_FrameWith1000Components(benchmark::State& state) {
    setLogQuiet(true);
    Engine engine;
    for (int i = 0; i < 1000; ++i)
        engine.createObject("o" + std::to_string(i)).addComponent<Idle>();
    engine.frame(kFixedStep);
    for (auto _ : state) engine.frame(kFixedStep);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FrameWith1000Components);

static void BM_EventRaise10Receivers(benchmark::State& state) {
    Engine engine;
    Signal<int> event;
    for (int i = 0; i < 10; ++i)
        event.add(&engine.createObject("r").addComponent<Receiver>(), &Receiver::onValue);
    for (auto _ : state) event.raise(1);
}
BENCHMARK(BM_EventRaise10Receivers);

static void BM_PrefWrite(benchmark::State& state) {
    const auto file = benchDir() / "bench-prefs.sqlite";
    std::filesystem::remove(file);
    auto prefs = Prefs::open(file);
    int i = 0;
    for (auto _ : state) prefs->setInt("top_player_classic", ++i);
    prefs.reset();
    for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + s);
}
BENCHMARK(BM_PrefWrite)->UseRealTime()->MinTime(2.0);

// The floor a durable write cannot beat: 4 KiB written and fsync'ed.
static void BM_BareWriteFsync4K(benchmark::State& state) {
    const auto file = benchDir() / "bench-bare.bin";
    const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    const std::string page(4096, 'p');
    for (auto _ : state) {
        if (pwrite(fd, page.data(), page.size(), 0) != static_cast<ssize_t>(page.size()))
            state.SkipWithError("write failed");
        fsync(fd);
    }
    ::close(fd);
    std::filesystem::remove(file);
}
BENCHMARK(BM_BareWriteFsync4K)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
