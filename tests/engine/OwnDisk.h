// A small disk of a test's own, to fill: a tmpfs mounted in a child process (in a private
// mount namespace, so the mount goes with the child).
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

// Runs `body` in a child process with a small tmpfs of its own mounted on `dir` (in a private
// mount namespace, so the mount goes with the child), and answers what the body wrote; an
// answer that starts with "skip:" means no such mount can be made here.
inline std::string withOwnDisk(
    const std::filesystem::path& dir, const std::string& size,
    const std::function<nlohmann::json(const std::filesystem::path&)>& body) {
    int out[2];
    if (pipe(out) != 0) return "skip: no pipe";
    const pid_t child = fork();
    if (child < 0) return "skip: no fork";
    if (child == 0) {
        close(out[0]);
        const auto answer = [&](const std::string& text) {
            std::size_t done = 0;
            while (done < text.size()) {
                const ssize_t n = ::write(out[1], text.data() + done, text.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            _exit(0);
        };
        if (unshare(CLONE_NEWNS) != 0) {
            // Not root: a user namespace of our own may still mount a tmpfs.
            const uid_t uid = getuid();
            const gid_t gid = getgid();
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) answer("skip: no mount namespace");
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        }
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
            answer(std::string("skip: no tmpfs mount: ") + std::strerror(errno));
        try {
            answer(body(dir).dump());
        } catch (const std::exception& e) {
            answer(std::string("{\"exception\":") + nlohmann::json(e.what()).dump() + "}");
        }
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return text;
}

// Fills what is left of the disk holding `dir` with the file `dir`/fill.
inline void fillDisk(const std::filesystem::path& dir) {
    std::ofstream fill(dir / "fill", std::ios::binary);
    const std::string block(4096, 'f');
    while (fill.write(block.data(), static_cast<std::streamsize>(block.size())) && fill.flush()) {
    }
}
