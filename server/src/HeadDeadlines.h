// A deadline for each request head: a client must send its whole request line and headers
// within a fixed time of connecting (or of its previous answer, on a kept-alive
// connection), however it spreads the bytes. libmicrohttpd's own timeout only measures
// silence, so a client sending one byte every few seconds would hold its connection for
// ever; a watchdog thread shuts the sockets of the late ones down.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace hoops::server {

class HeadDeadlines {
  public:
    using Clock = std::chrono::steady_clock;

    // `limit` zero: no deadline (the calls below then do nothing).
    explicit HeadDeadlines(std::chrono::milliseconds limit);
    HeadDeadlines(const HeadDeadlines&) = delete;
    HeadDeadlines& operator=(const HeadDeadlines&) = delete;
    ~HeadDeadlines();

    struct Connection;

    // A connection on socket `fd` was accepted: its first head is due within the limit.
    // Null when there is no limit.
    Connection* opened(int fd);
    // Its head has arrived: no deadline while the request is answered.
    void headArrived(Connection* connection);
    // Its answer is sent: the next request's head is due within the limit.
    void awaitingHead(Connection* connection);
    // Called before the socket is closed; `connection` is gone after it.
    void closed(Connection* connection);

    // Connections shut down so far for a late head.
    std::uint64_t cutOff() const { return mCutOff.load(std::memory_order_relaxed); }

  private:
    void watch();

    const std::chrono::milliseconds mLimit;
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mStopping = false;
    std::unordered_set<Connection*> mOpen;
    std::atomic<std::uint64_t> mCutOff{0};
    std::thread mWatchdog;
};

}  // namespace hoops::server
