// The submission limiter on its own, with a clock the test moves: refill timing and the
// bound on the number of clients it remembers.
#include <gtest/gtest.h>

#include "RateLimiter.h"

namespace hoops::server {
namespace {

using namespace std::chrono_literals;

TEST(RateLimiter, RefusesPastTheMinuteAllowanceAndSaysWhenToComeBack) {
    RateLimiter limiter(6, 10);  // one token every 10 s
    auto t0 = RateLimiter::Clock::time_point{} + 1h;
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(limiter.admit("a", t0).admitted) << i;
    auto refused = limiter.admit("a", t0);
    EXPECT_FALSE(refused.admitted);
    EXPECT_EQ(refused.retryAfterSeconds, 10);
    EXPECT_EQ(limiter.admit("a", t0 + 4s).retryAfterSeconds, 6);
    EXPECT_TRUE(limiter.admit("a", t0 + 10s).admitted);
    EXPECT_FALSE(limiter.admit("a", t0 + 10s).admitted);
    EXPECT_TRUE(limiter.admit("b", t0).admitted) << "another client has its own allowance";
}

TEST(RateLimiter, RemembersOnlyTheMostRecentClients) {
    RateLimiter limiter(1, 3);
    auto t0 = RateLimiter::Clock::time_point{} + 1h;
    for (const char* client : {"a", "b", "c"}) EXPECT_TRUE(limiter.admit(client, t0).admitted);
    EXPECT_FALSE(limiter.admit("a", t0).admitted);  // "a" is now the most recent
    EXPECT_TRUE(limiter.admit("d", t0).admitted);   // evicts "b", the oldest
    EXPECT_EQ(limiter.trackedClients(), 3u);
    EXPECT_FALSE(limiter.admit("a", t0).admitted) << "a recent client must not be evicted";
    EXPECT_TRUE(limiter.admit("b", t0).admitted) << "an evicted client starts afresh";
    for (int i = 0; i < 1000; ++i) limiter.admit("x" + std::to_string(i), t0);
    EXPECT_EQ(limiter.trackedClients(), 3u);
}

}  // namespace
}  // namespace hoops::server
