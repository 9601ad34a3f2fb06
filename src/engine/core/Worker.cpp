#include "engine/core/Worker.h"

#include <chrono>
#include <exception>

#include "engine/core/Log.h"

namespace eng {

Worker::~Worker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    // Both kinds of waiter must see the flag: run leaves its loop, and waitIdle returns although
    // dropped jobs never ran.
    wake_.notify_all();
    idle_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Worker::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (kThreaded && !thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

void Worker::waitIdle() {
    if (!kThreaded) {
        while (runQueued(0.0) > 0) {
        }
        return;
    }
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return stopping_ || (jobs_.empty() && running_ == 0); });
}

int Worker::runQueued(double budgetSeconds) {
    if (kThreaded) return 0;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    int ran = 0;
    // A job may post others: they join the queue behind it.
    while (
        !jobs_.empty() &&
        (ran == 0 || std::chrono::duration<double>(Clock::now() - start).count() < budgetSeconds)) {
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        runJob(job);
        ++ran;
    }
    return ran;
}

void Worker::runJob(const std::function<void()>& job) {
    try {
        job();
    } catch (const std::exception& e) {
        logError("a background job ended with an exception: {}", e.what());
    }
}

void Worker::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            ++running_;
        }
        runJob(job);
        {
            std::lock_guard lock(mutex_);
            --running_;
        }
        idle_.notify_all();
    }
}

}  // namespace eng
