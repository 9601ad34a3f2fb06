/*
 * One worker thread drains a mutex-guarded queue that callers fill through submit(). It hands the
 * store a callback instead of a ready batch, so submissions arriving while the store waits for its
 * lock still join. Outcomes are matched to submissions by position, and one error answers the
 * whole batch.
 */
#include "GroupCommitter.h"

#include <vector>

namespace hoops::server {

// The thread starts here, which is sound because mThread is declared last and the other members
// are already built. A maxBatch of 0 becomes 1, since take() would otherwise never empty the
// queue.
GroupCommitter::GroupCommitter(ScoreStore& store, std::size_t maxBatch, Committed committed)
    : mStore(store),
      mMaxBatch(maxBatch < 1 ? 1 : maxBatch),
      mCommitted(std::move(committed)),
      mThread([this] { run(); }) {}

GroupCommitter::~GroupCommitter() {
    stop();
}

void GroupCommitter::stop() {
    {
        std::lock_guard lock(mMutex);
        mStopping = true;
    }
    mWake.notify_one();
    // A second call, such as the destructor's after an explicit stop(), finds nothing to join.
    if (mThread.joinable()) mThread.join();
}

void GroupCommitter::submit(Submission submission, Done done) {
    {
        std::lock_guard lock(mMutex);
        if (!mStopping) {
            mQueue.push_back({std::move(submission), std::move(done)});
            mWake.notify_one();
            return;
        }
    }
    done({std::nullopt, "the server is shutting down"});
}

void GroupCommitter::run() {
    std::vector<Pending> batch;
    std::vector<Submission> submissions;
    // Everything queued, up to a batch; called by the store once it holds the write lock.
    auto take = [&]() -> std::span<const Submission> {
        std::lock_guard lock(mMutex);
        // A repeated call keeps what the batch already holds and only tops it up.
        while (!mQueue.empty() && batch.size() < mMaxBatch) {
            batch.push_back(std::move(mQueue.front()));
            mQueue.pop_front();
        }
        submissions.clear();
        for (auto& pending : batch) submissions.push_back(pending.submission);
        return submissions;
    };
    for (;;) {
        {
            std::unique_lock lock(mMutex);
            mWake.wait(lock, [this] { return mStopping || !mQueue.empty(); });
            // With 5 queued and mMaxBatch 2, stopping still runs batches of 2, 2 and 1.
            if (mQueue.empty()) return;  // stopping, and nothing left to store
        }
        std::vector<SubmitOutcome> outcomes;
        std::string error;
        try {
            outcomes = mStore.submitBatch(take);
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        // A failure before the batch was taken is the batch's too: it is answered now.
        if (batch.empty()) take();
        // Guards the indexing of outcomes below.
        if (error.empty() && outcomes.size() != batch.size()) {
            error = "the store answered " + std::to_string(outcomes.size()) + " of " +
                    std::to_string(batch.size()) + " submissions";
        }
        if (error.empty() && mCommitted) mCommitted(submissions, outcomes);
        for (size_t i = 0; i < batch.size(); ++i) {
            CommitResult result;
            if (error.empty()) {
                result.outcome = std::move(outcomes[i]);
            } else {
                result.error = error;
            }
            batch[i].done(std::move(result));
        }
        batch.clear();
    }
}

}  // namespace hoops::server
