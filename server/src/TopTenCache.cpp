#include "TopTenCache.h"

#include <algorithm>

namespace hoops::server {
namespace {

std::size_t boardIndex(const std::string& board) {
    return static_cast<std::size_t>(std::find(GAME_CODES.begin(), GAME_CODES.end(), board) -
                                    GAME_CODES.begin());
}

// How long the follower waits for a change report before it looks at the stop flag.
constexpr std::chrono::milliseconds WATCH_PERIOD{200};

}  // namespace

TopTenCache::TopTenCache(ScoreStore& store) : mStore(store) {
    for (std::size_t i = 0; i < GAME_CODES.size(); ++i) {
        // A StoreError here ends the construction, so refresh can rely on every answer being set.
        mAnswers[i].store(std::make_shared<const std::string>(
            formatTopTen(mStore.topTen(std::string(GAME_CODES[i])))));
    }
    mWatch = mStore.watchChanges();
    if (mWatch) mFollower = std::thread([this] { follow(); });
}

// Joins before the members go, since the follower uses the watch and the answers.
TopTenCache::~TopTenCache() {
    mStopping = true;
    if (mFollower.joinable()) mFollower.join();
}

void TopTenCache::refresh(const std::vector<std::string>& boards) {
    std::lock_guard lock(mRefreshMutex);
    for (const auto& board : boards) {
        auto index = boardIndex(board);
        if (index >= GAME_CODES.size()) continue;
        try {
            auto body = formatTopTen(mStore.topTen(board));
            if (body == *mAnswers[index].load()) continue;
            mAnswers[index].store(std::make_shared<const std::string>(std::move(body)),
                                  std::memory_order_release);
            mVersions[index].fetch_add(1, std::memory_order_release);
        } catch (const StoreError& error) {
            mReadErrors.report("the top ten of " + board + " stays as it was: " + error.what());
        }
    }
}

void TopTenCache::refreshAll() {
    refresh(std::vector<std::string>(GAME_CODES.begin(), GAME_CODES.end()));
}

void TopTenCache::follow() {
    while (!mStopping) {
        try {
            auto changes = mWatch->wait(WATCH_PERIOD);
            if (changes.all) {
                refreshAll();
            } else if (!changes.boards.empty()) {
                refresh(changes.boards);
            }
        } catch (const StoreError& error) {
            // The watch reconnects on its next wait; what was missed meanwhile is read now.
            mReadErrors.report(error.what());
            std::this_thread::sleep_for(std::chrono::seconds(1));
            refreshAll();
        }
    }
}

}  // namespace hoops::server
