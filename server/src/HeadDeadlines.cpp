#include "HeadDeadlines.h"

#include <sys/socket.h>

#include <algorithm>
#include <limits>

namespace hoops::server {

struct HeadDeadlines::Connection {
    int fd = -1;
    // Clock ticks since its epoch; NONE while a request is being answered.
    std::atomic<Clock::rep> due{0};
    bool cut = false;  // under the mutex
};

namespace {
constexpr auto NONE = std::numeric_limits<HeadDeadlines::Clock::rep>::max();

HeadDeadlines::Clock::rep ticksAfter(std::chrono::milliseconds limit) {
    return (HeadDeadlines::Clock::now() + limit).time_since_epoch().count();
}
}  // namespace

HeadDeadlines::HeadDeadlines(std::chrono::milliseconds limit, unsigned slots)
    : mLimit(limit), mHighWater(slots - slots / 10) {
    if (mLimit.count() > 0) mWatchdog = std::thread([this] { watch(); });
}

HeadDeadlines::~HeadDeadlines() {
    {
        std::lock_guard lock(mMutex);
        mStopping = true;
    }
    mWake.notify_one();
    if (mWatchdog.joinable()) mWatchdog.join();
    for (auto* connection : mOpen) delete connection;
}

HeadDeadlines::Connection* HeadDeadlines::opened(int fd) {
    if (mLimit.count() <= 0) return nullptr;
    auto* connection = new Connection;
    connection->fd = fd;
    connection->due.store(ticksAfter(mLimit), std::memory_order_relaxed);
    std::lock_guard lock(mMutex);
    mOpen.insert(connection);
    ++mLive;
    makeRoom();
    return connection;
}

void HeadDeadlines::headArrived(Connection* connection) {
    if (connection) connection->due.store(NONE, std::memory_order_relaxed);
}

void HeadDeadlines::awaitingHead(Connection* connection) {
    if (connection) connection->due.store(ticksAfter(mLimit), std::memory_order_relaxed);
}

void HeadDeadlines::closed(Connection* connection) {
    if (!connection) return;
    {
        // Under the lock: the watchdog never touches a socket that has been closed (and
        // whose number may already belong to another). libmicrohttpd reports a closed
        // connection before it closes the socket.
        std::lock_guard lock(mMutex);
        mOpen.erase(connection);
        if (!connection->cut) --mLive;
    }
    delete connection;
}

void HeadDeadlines::watch() {
    // A late head is cut within a tenth of the limit (at least every 50 ms, at most 1 s).
    const auto period = std::clamp<std::chrono::milliseconds>(
        mLimit / 10, std::chrono::milliseconds(50), std::chrono::milliseconds(1000));
    std::unique_lock lock(mMutex);
    while (!mStopping) {
        mWake.wait_for(lock, period, [this] { return mStopping; });
        const auto now = Clock::now().time_since_epoch().count();
        for (auto* connection : mOpen) {
            if (connection->cut || connection->due.load(std::memory_order_relaxed) > now) continue;
            cut(connection);
            mCutOff.fetch_add(1, std::memory_order_relaxed);
        }
    }
}

void HeadDeadlines::cut(Connection* connection) {
    // The server's event loop sees the end of the stream and closes the connection as it
    // does for any client that went away.
    shutdown(connection->fd, SHUT_RDWR);
    connection->cut = true;
    --mLive;
}

void HeadDeadlines::makeRoom() {
    if (mHighWater == 0) return;
    while (mLive > mHighWater) {
        // The oldest is the one due first: every head has the same time.
        Connection* oldest = nullptr;
        Clock::rep oldestDue = NONE;
        for (auto* connection : mOpen) {
            auto due = connection->due.load(std::memory_order_relaxed);
            if (!connection->cut && due < oldestDue) {
                oldest = connection;
                oldestDue = due;
            }
        }
        if (!oldest) return;  // every connection is being answered
        cut(oldest);
        mEvicted.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace hoops::server
