#include "SqliteStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "BoardSql.h"
#include "PooledStore.h"
#include "TextRules.h"

namespace hoops::server {
namespace {

// Several server processes may share the file; a writer waits this long for another's
// transaction before the submission fails.
constexpr int BUSY_TIMEOUT_MS = 10000;

class FullCheck;
// What a FullCheck has found; empty while it runs and for a sound file.
std::string damageFound(const FullCheck& check);

class Statement {
  public:
    Statement() = default;
    Statement(sqlite3* db, const std::string& sql, const std::string& path) {
        if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &mStmt, nullptr) !=
            SQLITE_OK) {
            throw StoreError("database " + path + ": " + sqlite3_errmsg(db));
        }
    }
    Statement(Statement&& other) noexcept : mStmt(std::exchange(other.mStmt, nullptr)) {}
    Statement& operator=(Statement&& other) noexcept {
        std::swap(mStmt, other.mStmt);
        return *this;
    }
    ~Statement() { sqlite3_finalize(mStmt); }
    sqlite3_stmt* get() const { return mStmt; }

  private:
    sqlite3_stmt* mStmt = nullptr;
};

// Resets a statement when a use of it ends, also when it ends with an exception.
class Use {
  public:
    explicit Use(const Statement& statement) : mStmt(statement.get()) {}
    ~Use() {
        sqlite3_reset(mStmt);
        sqlite3_clear_bindings(mStmt);
    }
    sqlite3_stmt* operator*() const { return mStmt; }

  private:
    sqlite3_stmt* mStmt;
};

class SqliteConnection {
  public:
    SqliteConnection(const std::string& path, StoreOptions options = {})
        : mPath(path), mOptions(options) {
        int rc = sqlite3_open_v2(path.c_str(), &mDb,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            std::string reason = mDb ? sqlite3_errmsg(mDb) : sqlite3_errstr(rc);
            sqlite3_close(mDb);
            throw StoreError("cannot open the database " + path + ": " + reason);
        }
        sqlite3_extended_result_codes(mDb, 1);
        sqlite3_busy_timeout(mDb, BUSY_TIMEOUT_MS);
    }
    SqliteConnection(const SqliteConnection&) = delete;
    // A local file does not drop the connection; failures are the statements' own.
    bool healthy() const { return true; }
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    ~SqliteConnection() {
        mStatements = {};
        sqlite3_close(mDb);
    }

    // Runs SQL without parameters (pragmas, schema, transaction control).
    void exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(mDb, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string reason = error ? error : sqlite3_errmsg(mDb);
            sqlite3_free(error);
            throw StoreError("database " + mPath + ": " + reason);
        }
    }

    // "ok" for a sound file, else what is wrong with it (a file that is not a database at
    // all fails on the first read of its header). Reads every page: seconds on a large file.
    std::string quickCheck() {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(mDb, "PRAGMA quick_check(1)", -1, &stmt, nullptr) != SQLITE_OK) {
            return sqlite3_errmsg(mDb);
        }
        std::string result;
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            auto* text = sqlite3_column_text(stmt, 0);
            result = text ? reinterpret_cast<const char*>(text) : "";
        } else {
            result = sqlite3_errmsg(mDb);
        }
        sqlite3_finalize(stmt);
        return result;
    }

    // Stops a quickCheck() running on another thread.
    void interrupt() { sqlite3_interrupt(mDb); }

    // Whether `sql` gives a row (a schema question; no parameters).
    bool hasRow(const char* sql) {
        Statement statement(mDb, sql, mPath);
        Use use(statement);
        return step(*use) == SQLITE_ROW;
    }

    // Claims every stored replay for the entry it is stored under (sql::STORED_REPLAYS).
    void claimStoredReplays() {
        Statement stored(mDb, sql::STORED_REPLAYS, mPath);
        Statement claim(mDb, sql::CLAIM_REPLAY, mPath);
        Use rows(stored);
        while (step(*rows) == SQLITE_ROW) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(*rows, 3));
            const std::string_view replay(bytes ? bytes : "",
                                          static_cast<size_t>(sqlite3_column_bytes(*rows, 3)));
            Use use(claim);
            bindText(*use, 1, replayDigest(replay));
            for (int column = 0; column < 3; ++column) {
                sqlite3_bind_value(*use, column + 2, sqlite3_column_value(*rows, column));
            }
            step(*use);
        }
    }

    // Refuses every batch once `check` has found the file damaged: writing to damaged
    // pages can spread the damage over what is still sound.
    void refuseWritesOnDamage(std::shared_ptr<const FullCheck> check) { mCheck = std::move(check); }

    void prepare() {
        const bool verified = mOptions.verifiedOnly;
        mStatements.topTen = Statement(mDb, verified ? sql::VERIFIED_TOP_TEN : sql::TOP_TEN, mPath);
        mStatements.upsert = Statement(mDb, sql::upsert("$5"), mPath);
        mStatements.rankAndTop =
            Statement(mDb, verified ? sql::VERIFIED_RANK_AND_TOP : sql::RANK_AND_TOP, mPath);
        mStatements.hasReached = Statement(mDb, sql::HAS_REACHED, mPath);
        mStatements.markVerified = Statement(mDb, sql::markVerified("$5"), mPath);
        mStatements.saveReplay = Statement(mDb, sql::SAVE_REPLAY, mPath);
        mStatements.listedReplay = Statement(mDb, sql::listedReplay(verified), mPath);
        mStatements.claimReplay = Statement(mDb, sql::CLAIM_REPLAY, mPath);
        mStatements.replayClaimant = Statement(mDb, sql::REPLAY_CLAIMANT, mPath);
        mStatements.readReached =
            Statement(mDb, "SELECT value FROM counters WHERE name = 'reached'", mPath);
        mStatements.writeReached =
            Statement(mDb, "UPDATE counters SET value = $1 WHERE name = 'reached'", mPath);
    }

    // `body` between BEGIN IMMEDIATE and COMMIT, rolled back when it throws. IMMEDIATE takes
    // the write lock up front, so the "reached" counter read inside cannot be raced by
    // another process sharing the file.
    template <class Body>
    auto inWriteTransaction(Body body) {
        exec("BEGIN IMMEDIATE");
        try {
            auto result = body();
            exec("COMMIT");
            return result;
        } catch (...) {
            sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    std::int64_t readReached() {
        Use use(mStatements.readReached);
        if (step(*use) != SQLITE_ROW) fail("the counters table is empty");
        return sqlite3_column_int64(*use, 0);
    }

    void writeReached(std::int64_t reached) {
        Use use(mStatements.writeReached);
        sqlite3_bind_int64(*use, 1, reached);
        step(*use);
    }

    std::vector<ScoreEntry> topTen(const std::string& board) {
        Use use(mStatements.topTen);
        bindText(*use, 1, board);
        std::vector<ScoreEntry> entries;
        while (step(*use) == SQLITE_ROW) entries.push_back(entryAt(*use, 0));
        return entries;
    }

    std::vector<SubmitOutcome> submitBatch(const ScoreStore::TakeBatch& take) {
        if (mCheck) {
            if (auto damage = damageFound(*mCheck); !damage.empty()) {
                fail("the file is damaged (" + damage + "); nothing is written to it");
            }
        }
        return inWriteTransaction([&] {
            auto batch = take();
            std::int64_t reached = readReached();
            std::vector<SubmitOutcome> outcomes;
            outcomes.reserve(batch.size());
            for (const auto& submission : batch) {
                {
                    Use use(mStatements.upsert);
                    bindText(*use, 1, submission.board);
                    bindText(*use, 2, submission.name);
                    bindText(*use, 3, submission.country);
                    sqlite3_bind_int64(*use, 4, submission.score);
                    sqlite3_bind_int64(*use, 5, ++reached);
                    if (step(*use) != SQLITE_DONE) fail("upsert returned rows");
                }
                const bool changed = sqlite3_changes(mDb) > 0;
                Use use(mStatements.rankAndTop);
                // SQLite numbers "$N" parameters in the order they first appear, and this
                // statement names $4 first: bound by name.
                auto at = [&](const char* name) {
                    return sqlite3_bind_parameter_index(*use, name);
                };
                bindText(*use, at("$1"), submission.board);
                bindText(*use, at("$2"), submission.name);
                bindText(*use, at("$3"), submission.country);
                sqlite3_bind_int64(*use, at("$4"), submission.score);
                if (step(*use) != SQLITE_ROW) fail("the submitted entry is missing");
                SubmitOutcome outcome;
                auto ahead = sqlite3_column_int64(*use, 0);
                outcome.rank = ahead < BOARD_SIZE ? static_cast<int>(ahead) + 1 : 0;
                const bool hasBest = sqlite3_column_type(*use, 1) != SQLITE_NULL;
                if (hasBest) outcome.top = entryAt(*use, 1);
                if (mOptions.verifiedOnly) sql::answerAsVerified(outcome, submission, hasBest);
                outcome.changed = changed;
                outcomes.push_back(std::move(outcome));
            }
            writeReached(reached);
            return outcomes;
        });
    }

    bool hasReached(const Submission& game) {
        Use use(mStatements.hasReached);
        bindGame(*use, game);
        return step(*use) == SQLITE_ROW;
    }

    ScoreStore::Verified markVerified(const Submission& game, std::string_view replay) {
        return inWriteTransaction([&] {
            if (!claimReplay(game, replay)) return ScoreStore::Verified::BacksAnother;
            const std::int64_t reached = readReached() + 1;
            {
                Use use(mStatements.markVerified);
                bindGame(*use, game);
                sqlite3_bind_int64(*use, sqlite3_bind_parameter_index(*use, "$5"), reached);
                step(*use);
            }
            if (sqlite3_changes(mDb) == 0) {
                return hasReached(game) ? ScoreStore::Verified::Already
                                        : ScoreStore::Verified::NoSubmission;
            }
            {
                Use use(mStatements.saveReplay);
                bindGame(*use, game);
                sqlite3_bind_blob64(*use, sqlite3_bind_parameter_index(*use, "$5"), replay.data(),
                                    replay.size(), SQLITE_TRANSIENT);
                step(*use);
            }
            writeReached(reached);
            return ScoreStore::Verified::Raised;
        });
    }

    // Ties the replay to the game's entry unless it is tied to another already; answers
    // whether it backs this entry. Inside the caller's transaction.
    bool claimReplay(const Submission& game, std::string_view replay) {
        const std::string digest = replayDigest(replay);
        {
            Use use(mStatements.claimReplay);
            bindText(*use, 1, digest);
            bindText(*use, 2, game.board);
            bindText(*use, 3, game.name);
            bindText(*use, 4, game.country);
            step(*use);
        }
        Use use(mStatements.replayClaimant);
        bindText(*use, 1, digest);
        if (step(*use) != SQLITE_ROW) fail("the replay's claim is missing");
        auto text = [&](int column) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(*use, column));
            return std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(*use, column)));
        };
        return text(0) == game.board && text(1) == game.name && text(2) == game.country;
    }

    std::optional<std::string> listedReplay(const std::string& board, int place) {
        Use use(mStatements.listedReplay);
        bindText(*use, 1, board);
        sqlite3_bind_int64(*use, 2, place - 1);
        if (step(*use) != SQLITE_ROW) return std::nullopt;
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(*use, 0));
        return std::string(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(*use, 0)));
    }

    // Changes every time another connection (of this process or another) has committed.
    std::int64_t dataVersion() {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(mDb, "PRAGMA data_version", -1, &stmt, nullptr) != SQLITE_OK) {
            fail(sqlite3_errmsg(mDb));
        }
        std::int64_t version = -1;
        if (sqlite3_step(stmt) == SQLITE_ROW) version = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        if (version < 0) fail(sqlite3_errmsg(mDb));
        return version;
    }

  private:
    int step(sqlite3_stmt* stmt) {
        int rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(sqlite3_errmsg(mDb));
        return rc;
    }

    [[noreturn]] void fail(const std::string& reason) {
        throw StoreError("database " + mPath + ": " + reason);
    }

    // Board, name, country and score as $1..$4, bound by name: SQLite numbers "$N"
    // parameters in the order they first appear.
    static void bindGame(sqlite3_stmt* stmt, const Submission& game) {
        bindText(stmt, sqlite3_bind_parameter_index(stmt, "$1"), game.board);
        bindText(stmt, sqlite3_bind_parameter_index(stmt, "$2"), game.name);
        bindText(stmt, sqlite3_bind_parameter_index(stmt, "$3"), game.country);
        sqlite3_bind_int64(stmt, sqlite3_bind_parameter_index(stmt, "$4"), game.score);
    }

    static void bindText(sqlite3_stmt* stmt, int index, const std::string& text) {
        sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }

    static ScoreEntry entryAt(sqlite3_stmt* stmt, int column) {
        auto text = [&](int c) {
            return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                               static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
        };
        return {text(column), text(column + 1), sqlite3_column_int64(stmt, column + 2)};
    }

    struct Statements {
        Statement topTen, upsert, rankAndTop, readReached, writeReached, hasReached, markVerified,
            saveReplay, listedReplay, claimReplay, replayClaimant;
    };

    std::string mPath;
    StoreOptions mOptions;
    sqlite3* mDb = nullptr;
    Statements mStatements;
    std::shared_ptr<const FullCheck> mCheck;
};

// What is wrong with the first 100 bytes of a database file, which describe it, read
// without SQLite; empty for a sound header, a missing or an empty file (a new database).
// A file shorter than the pages its header counts was cut; a size that is no whole number
// of pages is no database file.
std::string headerProblem(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 100> header{};
    in.read(reinterpret_cast<char*>(header.data()), header.size());
    const auto got = in.gcount();
    if (got == 0) return {};
    constexpr std::string_view MAGIC{"SQLite format 3\0", 16};
    if (got < 100 || std::memcmp(header.data(), MAGIC.data(), MAGIC.size()) != 0) {
        return "file is not a database";
    }
    auto at = [&](size_t i) {
        return std::uint32_t{header[i]} << 24 | std::uint32_t{header[i + 1]} << 16 |
               std::uint32_t{header[i + 2]} << 8 | header[i + 3];
    };
    std::uint32_t pageSize = std::uint32_t{header[16]} << 8 | header[17];
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return "bad page size in the header";
    // A checkpoint cut short by a crash may leave the file shorter than its header says
    // until SQLite replays the log beside it: with a log, the pages are SQLite's to judge.
    std::error_code error;
    if (std::filesystem::file_size(path + "-wal", error) > 0 && !error) return {};
    const auto size = std::filesystem::file_size(path, error);
    if (error) return error.message();
    if (size % pageSize != 0) return "the file is no whole number of pages";
    // The page count is valid when it was written with the change counter it sits beside.
    if (at(24) == at(92) && std::uint64_t{at(28)} * pageSize > size) {
        return "the file is shorter than its header says (" + std::to_string(at(28)) + " pages)";
    }
    return {};
}

// The whole file's check (SQLite's quick_check, which reads every page) on a thread of its
// own, so that the start does not wait for it: on a board of a million entries it takes
// over a tenth of a second, and it grows with the file. Damage it finds is logged with the
// path, and from then on the writer refuses every batch (503); the boards already read are
// still answered.
class FullCheck {
  public:
    explicit FullCheck(std::string path) : mPath(std::move(path)), mThread([this] { run(); }) {}
    FullCheck(const FullCheck&) = delete;
    FullCheck& operator=(const FullCheck&) = delete;
    ~FullCheck() {
        {
            std::lock_guard lock(mMutex);
            mStopping = true;
            if (mConnection) mConnection->interrupt();
        }
        mThread.join();
    }

    // What the check found; empty while it runs and for a sound file.
    std::string damage() const {
        std::lock_guard lock(mMutex);
        return mDamage;
    }

  private:
    void run() {
        std::string result;
        try {
            SqliteConnection connection(mPath);
            {
                std::lock_guard lock(mMutex);
                if (mStopping) return;
                mConnection = &connection;
            }
            result = connection.quickCheck();
            std::lock_guard lock(mMutex);
            mConnection = nullptr;
            if (mStopping) return;
        } catch (const StoreError& error) {
            result = error.what();
        }
        if (result == "ok") return;
        std::fprintf(stderr,
                     "hoops-server: the database %s is damaged (%s): submissions are refused "
                     "until it is restored from a backup or moved away\n",
                     mPath.c_str(), logSafe(result).c_str());
        std::lock_guard lock(mMutex);
        mDamage = result.empty() ? "unreadable" : result;
    }

    const std::string mPath;
    mutable std::mutex mMutex;
    bool mStopping = false;
    SqliteConnection* mConnection = nullptr;
    std::string mDamage;
    std::thread mThread;  // last: it starts once the rest is there
};

std::string damageFound(const FullCheck& check) {
    return check.damage();
}

std::string damagedMessage(const std::string& path, const std::string& problem) {
    return "the database " + path + " is damaged (" + problem +
           "); it was left untouched: restore it from a backup or move it away";
}

// Refuses a damaged file and creates the schema when it is missing. Only what does not
// grow with the boards is checked here (the header, the schema); the pages are checked by
// a FullCheck while the server runs.
void prepareFile(const std::string& path) {
    // A file that is not a database, or one cut short, stops the start here, before
    // anything (even the journal mode) is written to it.
    if (auto problem = headerProblem(path); !problem.empty()) {
        throw StoreError(damagedMessage(path, problem));
    }
    SqliteConnection setup(path);
    try {
        setup.exec("SELECT count(*) FROM sqlite_schema");
    } catch (const StoreError& error) {
        throw StoreError(damagedMessage(path, error.what()));
    }
    setup.exec("PRAGMA journal_mode = WAL");
    setup.exec("BEGIN IMMEDIATE");
    setup.exec(sql::CREATE_SCORES);
    setup.exec(sql::CREATE_RANK_INDEX);
    setup.exec(
        "CREATE TABLE IF NOT EXISTS counters (name TEXT PRIMARY KEY, value BIGINT NOT NULL)");
    setup.exec("INSERT OR IGNORE INTO counters VALUES ('reached', 0)");
    // Files made before replays were verified gain the verified columns and table.
    for (const char* column : sql::VERIFIED_COLUMNS) {
        std::string name(column, std::strchr(column, ' '));
        if (!setup.hasRow(("SELECT 1 FROM pragma_table_info('scores') WHERE name = '" + name + "'")
                              .c_str())) {
            setup.exec(("ALTER TABLE scores ADD COLUMN " + std::string(column)).c_str());
        }
    }
    setup.exec(sql::CREATE_VERIFIED_INDEX);
    setup.exec(sql::createReplays("BLOB").c_str());
    const bool claimed =
        setup.hasRow("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'replay_claims'");
    setup.exec(sql::CREATE_REPLAY_CLAIMS);
    if (!claimed) setup.claimStoredReplays();
    setup.exec("COMMIT");
}

// A file has no change notices: the watch asks SQLite's data version, which moves with
// every commit of another connection, a few times a second.
class SqliteWatch : public ScoreStore::ChangeWatch {
  public:
    explicit SqliteWatch(const std::string& path) : mPath(path) {}

    BoardChanges wait(std::chrono::milliseconds timeout) override {
        if (!mConnection) {
            mConnection = std::make_unique<SqliteConnection>(mPath);
            mVersion = mConnection->dataVersion();
            return {true, {}};  // anything may have happened before
        }
        constexpr std::chrono::milliseconds STEP{50};
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            try {
                if (auto version = mConnection->dataVersion(); version != mVersion) {
                    mVersion = version;
                    return {true, {}};
                }
            } catch (const StoreError&) {
                mConnection.reset();
                throw;
            }
            auto now = std::chrono::steady_clock::now();
            if (now >= deadline) return {};
            std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(STEP, deadline - now));
        }
    }

  private:
    std::string mPath;
    std::unique_ptr<SqliteConnection> mConnection;
    std::int64_t mVersion = 0;
};

}  // namespace

std::unique_ptr<ScoreStore> openSqliteStore(const std::string& path, StoreOptions options) {
    auto parent = std::filesystem::path(path).parent_path();
    std::error_code error;
    if (!parent.empty()) std::filesystem::create_directories(parent, error);
    prepareFile(path);
    auto check = std::make_shared<const FullCheck>(path);
    return std::make_unique<PooledStore<SqliteConnection>>(
        [path, options, check] {
            auto connection = std::make_unique<SqliteConnection>(path, options);
            connection->refuseWritesOnDamage(check);
            // Per connection: a commit returns once the log is synced to disk.
            connection->exec("PRAGMA synchronous = FULL");
            connection->prepare();
            return connection;
        },
        [path] { return std::make_unique<SqliteWatch>(path); });
}

}  // namespace hoops::server
