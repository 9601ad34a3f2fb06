// The part of a score store that both backends share: reads and verification marks on
// pooled connections, all
// submission batches on one writer connection that is replaced after a failure.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "ConnectionPool.h"
#include "ScoreStore.h"

namespace hoops::server {

// Connection needs topTen, submitBatch, hasReached, markVerified, listedReplay and healthy().
template <typename Connection>
class PooledStore : public ScoreStore {
  public:
    using Connect = std::function<std::unique_ptr<Connection>()>;
    using Watch = std::function<std::unique_ptr<ChangeWatch>()>;

    // Opens the writer at once, so that a database that cannot be used stops the start.
    PooledStore(Connect connect, Watch watch)
        : mConnect(std::move(connect)),
          mWatch(std::move(watch)),
          mWriter(mConnect()),
          mReaders(mConnect) {}

    std::unique_ptr<ChangeWatch> watchChanges() override { return mWatch(); }

    std::vector<ScoreEntry> topTen(const std::string& board) override {
        return onPooled([&](Connection& c) { return c.topTen(board); });
    }

    bool hasReached(const Submission& game) override {
        return onPooled([&](Connection& c) { return c.hasReached(game); });
    }

    Verified markVerified(const Submission& game, std::string_view replay) override {
        return onPooled([&](Connection& c) { return c.markVerified(game, replay); });
    }

    std::optional<std::string> listedReplay(const std::string& board, int place) override {
        return onPooled([&](Connection& c) { return c.listedReplay(board, place); });
    }

    std::vector<SubmitOutcome> submitBatch(const TakeBatch& take) override {
        std::lock_guard lock(mWriterMutex);
        if (!mWriter || !mWriter->healthy()) mWriter = mConnect();
        try {
            return mWriter->submitBatch(take);
        } catch (const StoreError&) {
            // After a failed transaction the connection's state is not worth reasoning
            // about: the next batch gets a fresh one.
            mWriter.reset();
            throw;
        }
    }

  private:
    // Runs `use` on a pooled connection. A connection the database has dropped (a restart,
    // an idle timeout) is replaced once; a second failure is the database's and is reported.
    template <typename Use>
    auto onPooled(const Use& use) {
        for (int attempt = 0;; ++attempt) {
            auto connection = mReaders.borrow();
            try {
                return use(*connection);
            } catch (const StoreError&) {
                if (connection->healthy() || attempt > 0) throw;
                connection.discard();
            }
        }
    }

    Connect mConnect;
    Watch mWatch;
    std::mutex mWriterMutex;
    std::unique_ptr<Connection> mWriter;
    ConnectionPool<Connection> mReaders;
};

}  // namespace hoops::server
