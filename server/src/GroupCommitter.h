// Stores submissions in groups: whatever arrived while the previous transaction was being
// committed goes into the next one, so many submissions share one sync to disk. Each is
// answered only after the transaction holding it has committed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "ScoreStore.h"

namespace hoops::server {

struct CommitResult {
    std::optional<SubmitOutcome> outcome;  // set when the submission is stored
    std::string error;                     // why it is not, otherwise
};

class GroupCommitter {
  public:
    // Called on the committing thread once the submission's transaction has ended.
    using Done = std::function<void(CommitResult)>;

    // Called on the committing thread after a batch has committed, before any of it is
    // answered.
    using Committed =
        std::function<void(std::span<const Submission>, const std::vector<SubmitOutcome>&)>;

    // maxBatch 1 turns grouping off: one transaction per submission.
    GroupCommitter(ScoreStore& store, std::size_t maxBatch, Committed committed = {});
    GroupCommitter(const GroupCommitter&) = delete;
    GroupCommitter& operator=(const GroupCommitter&) = delete;
    ~GroupCommitter();

    // Queues a submission; after stop() it is answered at once with an error.
    void submit(Submission submission, Done done);

    // Commits what is still queued and ends the committing thread.
    void stop();

  private:
    struct Pending {
        Submission submission;
        Done done;
    };

    void run();

    ScoreStore& mStore;
    std::size_t mMaxBatch;
    Committed mCommitted;
    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<Pending> mQueue;
    bool mStopping = false;
    std::thread mThread;
};

}  // namespace hoops::server
