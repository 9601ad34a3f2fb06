#include "RepeatedErrors.h"

#include "TextRules.h"

namespace hoops::server {
namespace {

// 16500 as "16,500".
std::string grouped(std::uint64_t n) {
    auto digits = std::to_string(n);
    for (auto at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

}  // namespace

RepeatedErrors::RepeatedErrors(std::string what, std::string one, std::string many,
                               std::chrono::milliseconds interval, std::FILE* out)
    : mWhat(std::move(what)),
      mOne(std::move(one)),
      mMany(std::move(many)),
      mInterval(interval),
      mOut(out),
      mThread([this] { run(); }) {}

RepeatedErrors::~RepeatedErrors() {
    {
        std::lock_guard lock(mMutex);
        mStopping = true;
        flushLocked();
    }
    mWake.notify_one();
    mThread.join();
}

void RepeatedErrors::report(const std::string& reason) {
    std::lock_guard lock(mMutex);
    if (mQuiet) {
        mQuiet = false;
        std::fprintf(mOut, "hoops-server: %s: a %s: %s\n", mWhat.c_str(), mOne.c_str(),
                     logSafe(reason).c_str());
        std::fflush(mOut);
        return;
    }
    ++mCount;
    mLastReason = reason;
}

void RepeatedErrors::flushLocked() {
    if (mCount == 0) return;
    const auto seconds = std::chrono::duration<double>(mInterval).count();
    std::fprintf(mOut, "hoops-server: %s: %s more %s in the last %g s (the last: %s)\n",
                 mWhat.c_str(), grouped(mCount).c_str(), (mCount == 1 ? mOne : mMany).c_str(),
                 seconds, logSafe(mLastReason).c_str());
    std::fflush(mOut);
    mCount = 0;
}

void RepeatedErrors::run() {
    std::unique_lock lock(mMutex);
    while (!mStopping) {
        mWake.wait_for(lock, mInterval, [this] { return mStopping; });
        if (mStopping) break;
        // An interval with failures ends with their count; one without makes the next
        // failure the first again.
        if (mCount == 0) mQuiet = true;
        flushLocked();
    }
}

}  // namespace hoops::server
