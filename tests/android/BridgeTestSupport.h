// Helpers of the platform bridge and house promotion tests: environment variables for one
// test, a launcher that records what it would start, frames run until something happens, and
// a real HTTP server on 127.0.0.1 over a folder of files.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "android/Launcher.h"
#include "engine/core/Engine.h"

// Sets (or unsets) a variable and puts the old value back at the end of the scope.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        if (value)
            setenv(name_.c_str(), value->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// Keeps every argument vector instead of starting a program.
class RecordingLauncher : public platform::Launcher {
  public:
    explicit RecordingLauncher(std::shared_ptr<std::vector<std::vector<std::string>>> log)
        : log_(std::move(log)) {}
    bool launch(const std::vector<std::string>& argv) override {
        log_->push_back(argv);
        return true;
    }

  private:
    std::shared_ptr<std::vector<std::vector<std::string>>> log_;
};

// Runs engine frames until `done` holds; waits on the network, or for the worker thread a
// routine may wait on (a picture being decoded), between frames rather than spinning.
// Answers `done()` at the end.
inline bool runFramesUntil(eng::Engine& engine, const std::function<bool()>& done,
                           int maxFrames = 500) {
    for (int i = 0; i < maxFrames && !done(); ++i) {
        engine.frame(eng::kFixedStep);
        if (engine.http().inFlight() > 0)
            engine.http().wait(10);
        else if (engine.routines().count() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

inline void runFrames(eng::Engine& engine, int frames) {
    runFramesUntil(
        engine, [] { return false; }, frames);
}

// Serves the files of `folder` under `base` ("/some/path/") and remembers every path asked
// for. Destroying it closes the port, so its address then reaches no server at all.
class FolderServer {
  public:
    FolderServer(const std::string& base, const std::filesystem::path& folder) {
        server_.set_mount_point(base, folder.string());
        // One request a connection: the server stops at once, with no idle connection to wait out.
        server_.set_keep_alive_max_count(1);
        // Noted before the answer goes out: a logger runs only after it was sent, so a client
        // that already holds its answer could look before the path was noted.
        server_.set_pre_routing_handler(
            [this](const httplib::Request& request, httplib::Response&) {
                std::lock_guard lock(mutex_);
                requested_.push_back(request.path);
                return httplib::Server::HandlerResponse::Unhandled;
            });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FolderServer() {
        server_.stop();
        thread_.join();
    }
    FolderServer(const FolderServer&) = delete;
    FolderServer& operator=(const FolderServer&) = delete;

    std::string root() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> requested() const {
        std::lock_guard lock(mutex_);
        return requested_;
    }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> requested_;
};
