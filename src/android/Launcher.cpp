#include "android/Launcher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/core/Log.h"

extern char** environ;

namespace platform {

bool SpawnLauncher::launchWatched(const std::vector<std::string>& argv,
                                  std::function<void(bool succeeded)> ended) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // The child must not read the terminal the game may have been started from.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ENG_WARN_RETURN_IF(rc != 0, false, "cannot start {}: {}", argv[0], std::strerror(rc));
    std::thread([pid, ended = std::move(ended)] {
        int status = 0;
        int rc = 0;
        while ((rc = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (ended) ended(rc == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }).detach();
    return true;
}

}  // namespace platform
