// The HTTP side of hoops-server on libmicrohttpd: the routes, their answers and the limits
// that keep a misbehaving client from holding the server (connections, time, memory).
#pragma once

#include <sys/socket.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "AdNetworks.h"
#include "ContentFolder.h"
#include "CountryFlags.h"
#include "GroupCommitter.h"
#include "HeadDeadlines.h"
#include "RateLimiter.h"
#include "RepeatedErrors.h"
#include "ReplayVerifier.h"
#include "ScoreStore.h"
#include "SiteFolder.h"
#include "TopTenCache.h"

struct MHD_Daemon;

namespace hoops::server {

struct HttpSettings {
    sockaddr_storage listen{};
    // Scheme and host written before "/CountryFlag/Flag/..."; empty: the request's Host.
    std::string publicBase;
    unsigned submitRate = 30;    // submissions a minute per client address; 0: no limit
    std::size_t maxBatch = 256;  // submissions per transaction at the most
    unsigned threads = 4;
    unsigned maxConnections = 1000;
    // Connections one client address may hold at once (0: no cap), so that one address
    // cannot take the connections every other client needs.
    unsigned maxPerAddress = 64;
    unsigned idleTimeoutSeconds = 15;
    // Time a client has to send a whole request head (0: no deadline).
    unsigned headTimeoutSeconds = 10;
    std::size_t trackedClients = 100000;      // rate limiter's memory, in client addresses
    std::set<std::string> adNoFill;           // ad networks that answer no creative
    std::size_t replayMaxBytes = 512 * 1024;  // largest replay upload taken
    std::optional<VerifySettings> verify;     // set: uploads are verified by this server
    bool verifiedOnly = false;                // the boards list verified scores only
    const SiteFolder* site = nullptr;         // set: the game's page, served at "/"
};

class HttpServer {
  public:
    // Reads the boards and starts listening; throws StoreError when the boards cannot be
    // read, std::runtime_error when the address cannot be bound.
    HttpServer(const HttpSettings& settings, ScoreStore& store, const CountryFlags& flags,
               const ContentFolder& content);
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;
    // Answers the submissions still queued, then closes every connection.
    ~HttpServer();

    std::uint16_t port() const;

    struct Request;  // per-request state, kept by libmicrohttpd between calls

  private:
    friend struct Routes;

    HttpSettings mSettings;
    ScoreStore& mStore;
    const CountryFlags& mFlags;
    const ContentFolder& mContent;
    AdNetworks mAds;
    RateLimiter mLimiter;
    RateLimiter mUploadLimiter;
    std::array<std::string, GAME_CODES.size()> mTopTenUris;  // the game's exact requests
    std::unique_ptr<TopTenCache> mTopTen;
    // Before the committer, which reports to them until it has stopped.
    RepeatedErrors mStorageErrors{"storage failing", "submission refused", "submissions refused"};
    RepeatedErrors mReplayErrors{"replays unreadable", "request refused", "requests refused"};
    std::unique_ptr<GroupCommitter> mCommitter;
    std::unique_ptr<VerificationQueue> mVerifier;
    HeadDeadlines mDeadlines;
    std::atomic<int> mHeld{0};  // suspended requests not yet answered and completed
    MHD_Daemon* mDaemon = nullptr;
};

}  // namespace hoops::server
