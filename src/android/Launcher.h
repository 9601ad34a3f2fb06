// Starts a desktop program from an argument vector, never through a shell: the desktop
// backend hands links to xdg-open this way. Tests put a recording launcher in its place.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

class Launcher {
  public:
    virtual ~Launcher() = default;
    // argv[0] is the program, looked up in PATH. Answers whether it started; it is not waited
    // for.
    virtual bool launch(const std::vector<std::string>& argv) = 0;
    // The same, and `ended` is called once the program has ended, with whether it succeeded
    // (exit status 0): on another thread, or at once by a launcher that cannot tell, as a
    // success when the program started.
    virtual bool launchWatched(const std::vector<std::string>& argv,
                               std::function<void(bool succeeded)> ended) {
        const bool started = launch(argv);
        if (started && ended) ended(true);
        return started;
    }
};

// posix_spawnp with the game's environment and stdin from /dev/null. The child is reaped by a
// detached thread, so none is left as a zombie however long it runs.
class SpawnLauncher : public Launcher {
  public:
    bool launch(const std::vector<std::string>& argv) override { return launchWatched(argv, {}); }
    bool launchWatched(const std::vector<std::string>& argv,
                       std::function<void(bool succeeded)> ended) override;
};

}  // namespace platform
