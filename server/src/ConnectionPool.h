// A pool of database connections for the request threads: a thread borrows an idle one
// for the duration of one query and returns it, so there is never more than one
// connection per busy thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace hoops::server {

template <typename Connection>
class ConnectionPool {
  public:
    using Factory = std::function<std::unique_ptr<Connection>()>;

    explicit ConnectionPool(Factory factory) : mFactory(std::move(factory)) {}

    class Lease {
      public:
        Lease(ConnectionPool& pool, std::unique_ptr<Connection> connection)
            : mPool(pool), mConnection(std::move(connection)) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() {
            if (mConnection) mPool.giveBack(std::move(mConnection));
        }
        Connection& operator*() const { return *mConnection; }
        Connection* operator->() const { return mConnection.get(); }
        // A connection left in an unknown state is closed rather than handed to the next user.
        void discard() { mConnection.reset(); }

      private:
        ConnectionPool& mPool;
        std::unique_ptr<Connection> mConnection;
    };

    Lease borrow() {
        {
            std::lock_guard lock(mMutex);
            if (!mIdle.empty()) {
                auto connection = std::move(mIdle.back());
                mIdle.pop_back();
                return Lease(*this, std::move(connection));
            }
        }
        return Lease(*this, mFactory());
    }

  private:
    void giveBack(std::unique_ptr<Connection> connection) {
        std::lock_guard lock(mMutex);
        mIdle.push_back(std::move(connection));
    }

    Factory mFactory;
    std::mutex mMutex;
    std::vector<std::unique_ptr<Connection>> mIdle;
};

}  // namespace hoops::server
