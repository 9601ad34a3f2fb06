// The top ten of every board, held in memory and answered from there: the list changes
// only when a submission improves an entry in it, but it is asked for far more often.
// Each board's answer is read again from the store after a commit of this server that
// changed it (before that commit's submissions are answered, so a player sees their own
// entry), and when the store reports that another server may have changed it.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "RepeatedErrors.h"
#include "ScoreProtocol.h"
#include "ScoreStore.h"

namespace hoops::server {

class TopTenCache {
  public:
    // Reads every board at once (throws StoreError when the store cannot be read) and then
    // follows the store's change reports on a thread of its own.
    explicit TopTenCache(ScoreStore& store);
    TopTenCache(const TopTenCache&) = delete;
    TopTenCache& operator=(const TopTenCache&) = delete;
    ~TopTenCache();

    // Board `index` (into GAME_CODES): a number that changes whenever its answer does, and
    // the answer (never null). Read the version first: the answer is then at least as new.
    std::uint64_t version(std::size_t index) const {
        return mVersions[index].load(std::memory_order_acquire);
    }
    std::shared_ptr<const std::string> answer(std::size_t index) const {
        return mAnswers[index].load(std::memory_order_acquire);
    }

    // Reads the named boards again; a board that cannot be read keeps its last answer
    // (the failure is reported on stderr) and is read again at the next change report.
    void refresh(const std::vector<std::string>& boards);

  private:
    // Before the follower, which reports to it until it has stopped.
    RepeatedErrors mReadErrors{"boards unreadable", "read failed", "reads failed"};
    void refreshAll();
    void follow();

    ScoreStore& mStore;
    std::mutex mRefreshMutex;  // one refresh at a time: a newer read is never replaced by an older
    std::array<std::atomic<std::shared_ptr<const std::string>>, GAME_CODES.size()> mAnswers;
    std::array<std::atomic<std::uint64_t>, GAME_CODES.size()> mVersions{};
    std::unique_ptr<ScoreStore::ChangeWatch> mWatch;
    std::atomic<bool> mStopping{false};
    std::thread mFollower;
};

}  // namespace hoops::server
