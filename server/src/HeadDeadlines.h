// A deadline for each request head: a client must send its whole request line and headers
// within a fixed time of connecting (or of its previous answer, on a kept-alive
// connection), however it spreads the bytes. libmicrohttpd's own timeout only measures
// silence, so a client sending one byte every few seconds would hold its connection for
// ever; a watchdog thread shuts the sockets of the late ones down.
//
// Slow clients from many addresses can still fill every slot within the deadline. So when
// the connections open come near the server's slots, the ones still waiting for their
// head are cut at once, oldest first: a client that sends its request when it connects
// is always among the newest, and is answered.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace hoops::server {

class HeadDeadlines {
  public:
    using Clock = std::chrono::steady_clock;

    // `limit` zero: no deadline (the calls below then do nothing). `slots`: the
    // connections the server holds at once (0: no cutting for room).
    explicit HeadDeadlines(std::chrono::milliseconds limit, unsigned slots = 0);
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
    // Connections shut down so far to make room.
    std::uint64_t evicted() const { return mEvicted.load(std::memory_order_relaxed); }

  private:
    void watch();
    void makeRoom();  // under the mutex
    void cut(Connection* connection);

    const std::chrono::milliseconds mLimit;
    // Open connections (not yet cut) above which the oldest waiting for a head is cut.
    std::size_t mHighWater = 0;
    std::size_t mLive = 0;  // under the mutex: open and not cut
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mStopping = false;
    std::unordered_set<Connection*> mOpen;
    std::atomic<std::uint64_t> mCutOff{0};
    std::atomic<std::uint64_t> mEvicted{0};
    std::thread mWatchdog;
};

}  // namespace hoops::server
