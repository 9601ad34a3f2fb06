#include "RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace hoops::server {

RateLimiter::RateLimiter(unsigned perMinute, std::size_t maxClients)
    : mPerMinute(perMinute), mMaxClients(std::max<std::size_t>(maxClients, 1)) {}

RateLimiter::Verdict RateLimiter::admit(const std::string& client, Clock::time_point now) {
    if (mPerMinute == 0) return {};
    const double capacity = mPerMinute;
    const double perSecond = capacity / 60.0;

    std::lock_guard lock(mMutex);
    auto found = mByClient.find(client);
    if (found == mByClient.end()) {
        // A client seen for the first time (or again after being evicted) starts with a
        // full bucket: eviction can only make the limit more lenient, never stricter.
        mRecent.push_front({client, capacity, now});
        mByClient.emplace(client, mRecent.begin());
        if (mRecent.size() > mMaxClients) {
            mByClient.erase(mRecent.back().client);
            mRecent.pop_back();
        }
    } else {
        mRecent.splice(mRecent.begin(), mRecent, found->second);
    }
    Bucket& bucket = mRecent.front();
    double elapsed = std::chrono::duration<double>(now - bucket.updated).count();
    if (elapsed > 0) {
        bucket.tokens = std::min(capacity, bucket.tokens + elapsed * perSecond);
        bucket.updated = now;
    }
    // The epsilon keeps a bucket refilled to exactly one token (in exact arithmetic) from
    // being refused over a rounding error.
    constexpr double EPSILON = 1e-9;
    if (bucket.tokens >= 1.0 - EPSILON) {
        bucket.tokens = std::max(0.0, bucket.tokens - 1.0);
        return {};
    }
    int wait = static_cast<int>(std::ceil((1.0 - bucket.tokens) / perSecond - EPSILON));
    return {false, std::max(wait, 1)};
}

std::size_t RateLimiter::trackedClients() const {
    std::lock_guard lock(mMutex);
    return mRecent.size();
}

}  // namespace hoops::server
