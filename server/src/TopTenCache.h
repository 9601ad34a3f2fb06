// The top ten of every board, held in memory and answered from there: the list changes
// only when a submission improves an entry in it, but it is asked for far more often.
// Each board's answer is read again from the store after a commit of this server that
// changed it (before that commit's submissions are answered, so a player sees their own
// entry), and when the store reports that another server may have changed it.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ScoreProtocol.h"
#include "ScoreStore.h"

namespace hoops::server {

class TopTenCache {
  public:
    // One board's answer as sent: the body, and whatever the HTTP side made of it once
    // (a ready response), kept alive as long as a reader holds the answer.
    struct Answer {
        std::string body;
        std::shared_ptr<void> prepared;
    };
    using Prepare = std::function<std::shared_ptr<void>(const std::string& body)>;

    // Reads every board at once (throws StoreError when the store cannot be read) and then
    // follows the store's change reports on a thread of its own.
    TopTenCache(ScoreStore& store, Prepare prepare);
    TopTenCache(const TopTenCache&) = delete;
    TopTenCache& operator=(const TopTenCache&) = delete;
    ~TopTenCache();

    // The current answer of board `index` (into GAME_CODES); never null.
    std::shared_ptr<const Answer> answer(std::size_t index) const {
        return mAnswers[index].load(std::memory_order_acquire);
    }

    // Reads the named boards again; a board that cannot be read keeps its last answer
    // (the failure is reported on stderr) and is read again at the next change report.
    void refresh(const std::vector<std::string>& boards);

  private:
    void refreshAll();
    void follow();

    ScoreStore& mStore;
    Prepare mPrepare;
    std::mutex
        mRefreshMutex;  // one refresh at a time, so a newer read is never replaced by an older
    std::array<std::atomic<std::shared_ptr<const Answer>>, GAME_CODES.size()> mAnswers;
    std::unique_ptr<ScoreStore::ChangeWatch> mWatch;
    std::atomic<bool> mStopping{false};
    std::thread mFollower;
};

}  // namespace hoops::server
