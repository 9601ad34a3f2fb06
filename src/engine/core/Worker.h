// One background thread for work that must not hold up a frame (decoding downloaded pictures).
// Jobs run one after the other in the order posted. A job owns what it works on and hands its
// result back through state it shares with a routine, which waits for it on the main loop:
//     auto job = std::make_shared<Job>();
//     engine.worker().post([job] { job->run(); });
//     const Job* waited = job.get();
//     WaitUntil done{[waited] { return waited->done(); }};
//     co_await done;
// The wait is a named local holding a plain pointer: GCC 12 freed a shared pointer copied
// into a temporary awaited condition too early.
//
// A page that is not cross-origin isolated may start no threads: there (a browser build without
// threads) the jobs wait in the queue and the main loop runs them between frames, a few
// milliseconds' worth each time (runQueued), in the same order.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define HOOPS_WORKER_THREAD 0
#else
#define HOOPS_WORKER_THREAD 1
#endif

namespace eng {

class Worker {
  public:
    Worker() = default;
    // Ends after the job running now; jobs not started yet are dropped.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // The thread starts with the first job.
    void post(std::function<void()> job);
    // Blocks until every job posted so far has run (the headless runner, between frames).
    void waitIdle();
    // Without a thread: runs queued jobs, the first at once and more while less than
    // `budgetSeconds` has passed; answers how many ran. With a thread it runs none.
    int runQueued(double budgetSeconds);
    static constexpr bool kThreaded = HOOPS_WORKER_THREAD != 0;

  private:
    void run();
    // Runs one job on this thread, logging what it throws.
    static void runJob(const std::function<void()>& job);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    int running_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace eng
