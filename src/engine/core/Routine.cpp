#include "engine/core/Routine.h"

#include <exception>

#include "engine/core/Engine.h"
#include "engine/core/Http.h"
#include "engine/core/Log.h"

namespace eng {

void Routine::promise_type::unhandled_exception() {
    // A routine that throws ends; the game goes on without it.
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        logError("a routine ended with an exception: {}", e.what());
    } catch (...) {
        logError("a routine ended with an unknown exception");
    }
}

void WaitSeconds::await_suspend(Routine::HandleType h) const {
    // The end time is fixed now, so later passes only compare against it.
    const double end = Engine::instance().time() + seconds;
    h.promise().ready = [end] { return Engine::instance().time() >= end; };
}

void NextFrame::await_suspend(Routine::HandleType h) const {
    const long frame = Engine::instance().frameCount();
    h.promise().ready = [frame] { return Engine::instance().frameCount() > frame; };
}

void WaitUntil::await_suspend(Routine::HandleType h) const {
    h.promise().ready = condition;
}

void WaitDownload::await_suspend(Routine::HandleType h) const {
    auto req = request;
    // A null request counts as finished, so the routine does not wait forever.
    h.promise().ready = [req] { return !req || req->done(); };
}

RoutineScheduler::~RoutineScheduler() {
    for (Entry& e : entries_) e.h.destroy();
}

void RoutineScheduler::start(Handle host, Routine routine) {
    Routine::HandleType h = routine.release();
    if (!h) return;
    // Runs at once up to the first wait; a routine that never waits is freed here and gets no
    // entry.
    h.resume();
    if (h.done()) {
        h.destroy();
        return;
    }
    entries_.push_back({host, h});
}

void RoutineScheduler::resumeReady() {
    resuming_ = true;
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Copy: a resumed routine may start others, which can reallocate the vector.
        Entry e = entries_[i];
        if (!e.h || e.stopped) continue;
        if (!resolveHandle(e.host)) {
            entries_[i].stopped = true;
            continue;
        }
        auto& ready = e.h.promise().ready;
        if (ready && !ready()) continue;
        ready = nullptr;
        e.h.resume();
        if (e.h.done()) entries_[i].stopped = true;
    }
    resuming_ = false;
    for (Entry& e : entries_) {
        if (e.stopped && e.h) {
            e.h.destroy();
            e.h = {};
        }
    }
    std::erase_if(entries_, [](const Entry& e) { return !e.h; });
}

void RoutineScheduler::stopFor(Handle host) {
    for (Entry& e : entries_) {
        if (e.h && e.host == host) e.stopped = true;
    }
    // A routine may stop its own host's routines while it runs; it is freed after the pass.
    if (resuming_) return;
    for (Entry& e : entries_) {
        if (e.stopped && e.h) {
            e.h.destroy();
            e.h = {};
        }
    }
    std::erase_if(entries_, [](const Entry& e) { return !e.h; });
}

}  // namespace eng
