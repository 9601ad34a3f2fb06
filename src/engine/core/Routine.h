// Resumable routines: C++20 coroutines hosted by a component and resumed by the engine once
// per frame, after update(). A routine waits with
//     co_await WaitSeconds{0.5};        // scene time
//     co_await NextFrame{};
//     co_await WaitUntil{[&] { return ready; }};
//     co_await WaitDownload{request};
// Destroying the host component ends its routines without resuming them, so no routine ever
// continues on a destroyed screen.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
// The browser build's C++ library has the coroutine support types only as experimental.
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace std
#endif
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Handle.h"

namespace eng {

class HttpRequest;
class Component;

class Routine {
  public:
    struct promise_type {
        std::function<bool()> ready;  // set by the awaitable the routine is suspended on
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using HandleType = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(HandleType h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() { destroy(); }

    HandleType release() { return std::exchange(h_, {}); }

  private:
    void destroy() {
        if (h_) h_.destroy();
        h_ = {};
    }
    HandleType h_;
};

// Base of the awaitables: suspends and leaves a readiness test in the promise.
struct RoutineWait {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};

struct WaitSeconds : RoutineWait {
    double seconds;
    explicit WaitSeconds(double s) : seconds(s) {}
    void await_suspend(Routine::HandleType h) const;
};

struct NextFrame : RoutineWait {
    void await_suspend(Routine::HandleType h) const;
};

struct WaitUntil : RoutineWait {
    std::function<bool()> condition;
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    void await_suspend(Routine::HandleType h) const;
};

struct WaitDownload : RoutineWait {
    std::shared_ptr<HttpRequest> request;
    explicit WaitDownload(std::shared_ptr<HttpRequest> r) : request(std::move(r)) {}
    void await_suspend(Routine::HandleType h) const;
};

// Keeps the running routines with their hosts.
class RoutineScheduler {
  public:
    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    // Runs the routine up to its first wait, then keeps it if it is not finished.
    void start(Handle host, Routine routine);
    // Resumes every routine whose wait is over, once; routines started meanwhile wait for
    // the next pass.
    void resumeReady();
    void stopFor(Handle host);
    std::size_t count() const { return entries_.size(); }

  private:
    struct Entry {
        Handle host;
        Routine::HandleType h;
        bool stopped = false;  // stopped while the scheduler was resuming; freed after the pass
    };
    std::vector<Entry> entries_;
    bool resuming_ = false;
};

}  // namespace eng
