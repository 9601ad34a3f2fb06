// A failure that repeats with every request (the database away, a full disk) is logged
// once, then once per interval with how many times it happened: one line per request would
// fill the disk the log is on, and hide everything else in it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace hoops::server {

class RepeatedErrors {
  public:
    // `what` says what failed ("storage failing"), `unit` what each report counts, in the
    // singular and plural ("submission refused", "submissions refused").
    RepeatedErrors(std::string what, std::string one, std::string many,
                   std::chrono::milliseconds interval = std::chrono::seconds(5),
                   std::FILE* out = stderr);
    RepeatedErrors(const RepeatedErrors&) = delete;
    RepeatedErrors& operator=(const RepeatedErrors&) = delete;
    // Writes the count still held.
    ~RepeatedErrors();

    // One more failure with its reason. The first after a quiet interval is written at
    // once; the others are counted, and written in one line when the interval ends.
    void report(const std::string& reason);

  private:
    void flushLocked();
    void run();

    const std::string mWhat, mOne, mMany;
    const std::chrono::milliseconds mInterval;
    std::FILE* const mOut;
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mStopping = false;
    bool mQuiet = true;  // nothing written in the current interval
    std::uint64_t mCount = 0;
    std::string mLastReason;
    std::thread mThread;
};

}  // namespace hoops::server
