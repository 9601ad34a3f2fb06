// Per-client limit on submissions: a token bucket per peer address that holds a minute's
// allowance and refills evenly. Only the most recently seen clients are tracked, so its
// memory stays bounded whatever the number of addresses.
#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace hoops::server {

class RateLimiter {
  public:
    using Clock = std::chrono::steady_clock;

    struct Verdict {
        bool admitted = true;
        int retryAfterSeconds = 0;  // when refused: whole seconds until a token is back
    };

    // perMinute 0 admits everything.
    RateLimiter(unsigned perMinute, std::size_t maxClients);

    Verdict admit(const std::string& client, Clock::time_point now);

    std::size_t trackedClients() const;

  private:
    struct Bucket {
        std::string client;
        double tokens;
        Clock::time_point updated;
    };

    unsigned mPerMinute;
    std::size_t mMaxClients;
    mutable std::mutex mMutex;
    std::list<Bucket> mRecent;  // most recently seen first; the last one is evicted first
    std::unordered_map<std::string, std::list<Bucket>::iterator> mByClient;
};

}  // namespace hoops::server
