/*
 * Runs queued jobs on one thread that sleeps between them; a single mutex guards the queue, the
 * running count and the stop flag.
 */
#include "engine/core/Worker.h"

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
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

void Worker::waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return stopping_ || (jobs_.empty() && running_ == 0); });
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
            // Counted under the same lock as the removal, so waitIdle cannot find the queue empty
            // while a job is still in hand.
            ++running_;
        }
        try {
            job();
        } catch (const std::exception& e) {
            logError("a background job ended with an exception: {}", e.what());
        }
        {
            std::lock_guard lock(mutex_);
            --running_;
        }
        idle_.notify_all();
    }
}

}  // namespace eng
