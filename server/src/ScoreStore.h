// The storage of the score boards: one interface, a SQLite and a PostgreSQL backend.
// A store is shared by all request threads; it keeps nothing in memory between calls,
// so several server processes may share one database.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace hoops::server {

struct ScoreEntry {
    std::string name;
    std::string country;
    std::int64_t score = 0;

    bool operator==(const ScoreEntry&) const = default;
};

struct Submission {
    std::string board;  // one of the game codes
    std::string name;
    std::string country;
    std::int64_t score = 0;
};

struct SubmitOutcome {
    ScoreEntry top;        // the board's best entry once the submission is in
    int rank = 0;          // 1..10: place of the submitter's entry; 0: outside the ten
    bool changed = false;  // the submission made a new entry or raised the player's
};

// Boards that another writer of the same database may have changed.
struct BoardChanges {
    bool all = false;                 // any board may have changed
    std::vector<std::string> boards;  // otherwise these (none: nothing seen)
};

// A failure of the database: the message names the database and what went wrong.
class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ScoreStore {
  public:
    virtual ~ScoreStore() = default;

    // The ten best entries of a board, best first; ties in the order they were reached.
    virtual std::vector<ScoreEntry> topTen(const std::string& board) = 0;

    // Gives the submissions of one transaction; called once its write lock is held.
    using TakeBatch = std::function<std::span<const Submission>()>;

    // Opens a transaction, takes the database's write lock (other writers of the same
    // database, in this process or another, commit one after another), then takes the
    // batch, so that it holds everything that arrived while the lock was awaited; applies
    // it in order and returns once the commit is durable. Throws StoreError when the
    // transaction did not commit (then none of it is stored; `take` may not have been
    // called).
    virtual std::vector<SubmitOutcome> submitBatch(const TakeBatch& take) = 0;

    // Reports of commits by other servers sharing the database, for one reader thread.
    class ChangeWatch {
      public:
        virtual ~ChangeWatch() = default;
        // Waits at most `timeout` and says which boards may have changed since the last
        // call. Throws StoreError when the database cannot be watched now (the next call
        // tries again; the caller then reads every board).
        virtual BoardChanges wait(std::chrono::milliseconds timeout) = 0;
    };

    virtual std::unique_ptr<ChangeWatch> watchChanges() = 0;

    // Whether the player's entry on the board has reached the game's score: a submission
    // of it was stored.
    virtual bool hasReached(const Submission& game) = 0;

    enum class Verified {
        Raised,        // the player's verified score is now the game's, its replay kept
        Already,       // an equal or better score of the player was verified before
        NoSubmission,  // the player's entry never reached the score
        BacksAnother   // the same replay was verified for another player's entry
    };
    // Stores that the game was re-simulated to its score, and its replay, in one durable
    // transaction; other servers on the database hear of it as of a submission. The replay
    // is tied to the first entry it is verified for: the same bytes raise no other player's
    // entry after.
    virtual Verified markVerified(const Submission& game, std::string_view replay) = 0;

    // The replay of the entry at `place` (1..10) of the board's listed ten, when the score
    // listed there is the verified one; nothing otherwise.
    virtual std::optional<std::string> listedReplay(const std::string& board, int place) = 0;
};

// The SHA-256 of a replay's bytes in lower-case hex: the key that ties it to one entry.
std::string replayDigest(std::string_view replay);

struct StoreOptions {
    // The boards list only verified scores, and submissions are answered with the place
    // they will take once verified.
    bool verifiedOnly = false;
};

// Opens "sqlite:PATH" or "postgresql://..." (also "postgres://..."), creating the schema
// when it is missing. Throws StoreError for an unknown scheme, an unreachable or damaged
// database.
std::unique_ptr<ScoreStore> openScoreStore(const std::string& url, StoreOptions options = {});

// Boards hold ten visible places; a rank past them is reported as 0.
inline constexpr int BOARD_SIZE = 10;

}  // namespace hoops::server
