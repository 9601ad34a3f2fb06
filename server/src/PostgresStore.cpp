#include "PostgresStore.h"

#include <libpq-fe.h>

#include <poll.h>

#include <algorithm>
#include <random>
#include <regex>

#include "BoardSql.h"
#include "PooledStore.h"

namespace hoops::server {
namespace {

constexpr Oid TEXT_OID = 25;
constexpr Oid INT8_OID = 20;
constexpr Oid BYTEA_OID = 17;

// Schema creation runs under this advisory lock so that instances starting together do not
// race on CREATE ... IF NOT EXISTS (which is not safe against a concurrent creator).
constexpr const char* SCHEMA_LOCK = "SELECT pg_advisory_xact_lock(7001001)";

// Each batch holds this lock from before its submissions are taken until it commits, so
// that the "reached" numbers entries draw from the sequence follow the order in which
// their transactions commit, on however many servers: a tie goes to whoever was stored
// first, and a rank counted under the lock sees every earlier commit. Taking the batch
// only once the lock is held puts everything that arrived meanwhile into it.
//
// The batch commits without waiting for the disk, so that the lock is held only while its
// statements run, not through a sync: otherwise the servers' batches would each wait for
// the others' syncs in turn. Durability comes after, from SYNC_MARK: a one-row update with
// the database's synced commit, whose commit flushes the log up to its own commit record
// and so past the batch's (a transaction that writes nothing would commit without a
// sync). Each server updates a row of its own (one of SYNC_SLOTS), so the servers' marks
// do not wait for each other and PostgreSQL syncs them together. Submissions are answered
// only after the mark; until then (a few milliseconds) other readers may see entries a
// crash of the database would still lose, but nothing answered can be lost.
constexpr const char* WRITE_LOCK =
    "BEGIN; SET LOCAL synchronous_commit = off; SELECT pg_advisory_xact_lock(7001002)";
constexpr const char* SYNC_MARK = "UPDATE sync_marks SET marks = marks + 1 WHERE slot = $1";
constexpr int SYNC_SLOTS = 1024;

// Other servers on the database hear of a change that may show in a board's top ten on
// this channel; the payload is the board and the server's own mark, so that a server
// skips its own notices. PostgreSQL delivers them at commit, one per payload.
constexpr const char* CHANNEL = "hoops_boards";

// The upsert, and a notice when it stored something that fewer than ten entries beat
// (an entry that ties may still be outside the ten: a notice too many costs one read).
// Its row: whether the entry changed.
std::string notifyingUpsert() {
    return std::string("WITH up AS (") + sql::upsert("nextval('scores_reached')") +
           " RETURNING 1), notice AS (SELECT pg_notify('" + CHANNEL +
           "', $5) FROM up WHERE (SELECT count(*) FROM (SELECT 1 FROM scores o "
           "WHERE o.board = $1 AND o.score > $4 LIMIT 10) AS higher) < 10) "
           "SELECT (SELECT count(*) FROM up), (SELECT count(*) FROM notice)";
}

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

class PgConnection {
  public:
    explicit PgConnection(const std::string& url, StoreOptions options = {})
        : mUrl(redactedUrl(url)), mOptions(options) {
        mConn = PQconnectdb(url.c_str());
        if (PQstatus(mConn) != CONNECTION_OK) {
            std::string reason = PQerrorMessage(mConn);
            PQfinish(mConn);
            throw StoreError("cannot connect to the database " + mUrl + ": " + trimmed(reason));
        }
        // A stuck statement must not hold a request (or the submission writer) for ever.
        exec("SET statement_timeout = '10s'");
    }
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;
    ~PgConnection() { PQfinish(mConn); }

    bool healthy() const { return PQstatus(mConn) == CONNECTION_OK; }

    PGconn* raw() const { return mConn; }

    // The mark written into this server's notices, and its row of sync_marks.
    void setNoticeMark(std::string mark, int syncSlot) {
        mNoticeMark = std::move(mark);
        mSyncSlot = std::to_string(syncSlot);
    }

    // Runs SQL without parameters (schema, transaction control).
    void exec(const char* sql) {
        Result result(PQexec(mConn, sql), &PQclear);
        check(result.get(), sql);
    }

    // Whether `sql` gives a row (a schema question; no parameters).
    bool hasRow(const char* sql) {
        Result result(PQexec(mConn, sql), &PQclear);
        check(result.get(), sql);
        return PQntuples(result.get()) > 0;
    }

    // Claims every stored replay for the entry it is stored under (sql::STORED_REPLAYS), in
    // one statement: the database hashes the bytes (as replayDigest does), so none of them
    // comes to this process, however many are stored.
    void claimStoredReplays() {
        exec(("INSERT INTO replay_claims (digest, board, name, country) "
              "SELECT encode(sha256(q.replay), 'hex'), q.board, q.name, q.country FROM (" +
              std::string(sql::STORED_REPLAYS) + ") AS q ON CONFLICT (digest) DO NOTHING")
                 .c_str());
    }

    void prepare() {
        const bool verified = mOptions.verifiedOnly;
        prepareOne("top_ten", verified ? sql::VERIFIED_TOP_TEN : sql::TOP_TEN, 1);
        prepareOne("upsert", notifyingUpsert(), 5);
        prepareOne("rank_and_top", verified ? sql::VERIFIED_RANK_AND_TOP : sql::RANK_AND_TOP, 4);
        prepareOne("sync_mark", SYNC_MARK, 1, INT8_OID);
        prepareOne("has_reached", sql::HAS_REACHED, 4);
        prepareOne("mark_verified", sql::markVerified("nextval('scores_reached')"), 4);
        prepareTyped("save_replay", sql::SAVE_REPLAY,
                     {TEXT_OID, TEXT_OID, TEXT_OID, INT8_OID, BYTEA_OID});
        prepareTyped("listed_replay", sql::listedReplay(verified), {TEXT_OID, INT8_OID});
        prepareOne("claim_replay", sql::CLAIM_REPLAY, 4, TEXT_OID);
        prepareOne("replay_claimant", sql::REPLAY_CLAIMANT, 1, TEXT_OID);
        prepareOne("notify", std::string("SELECT pg_notify('") + CHANNEL + "', $1)", 1, TEXT_OID);
    }

    bool hasReached(const Submission& game) {
        auto score = std::to_string(game.score);
        const char* values[] = {game.board.c_str(), game.name.c_str(), game.country.c_str(),
                                score.c_str()};
        Result result(PQexecPrepared(mConn, "has_reached", 4, values, nullptr, nullptr, 0),
                      &PQclear);
        check(result.get(), "has reached");
        return PQntuples(result.get()) > 0;
    }

    // One synced transaction: the verified score, the replay, and a notice to the others.
    ScoreStore::Verified markVerified(const Submission& game, std::string_view replay) {
        auto score = std::to_string(game.score);
        const char* values[] = {game.board.c_str(), game.name.c_str(), game.country.c_str(),
                                score.c_str(), replay.data()};
        exec("BEGIN");
        try {
            if (!claimReplay(game, replay)) {
                exec("ROLLBACK");
                return ScoreStore::Verified::BacksAnother;
            }
            Result marked(PQexecPrepared(mConn, "mark_verified", 4, values, nullptr, nullptr, 0),
                          &PQclear);
            check(marked.get(), "mark verified");
            if (std::string_view(PQcmdTuples(marked.get())) == "0") {
                // Nothing raised; the replay's tie to this entry stays, as it does in SQLite.
                exec("COMMIT");
                return hasReached(game) ? ScoreStore::Verified::Already
                                        : ScoreStore::Verified::NoSubmission;
            }
            const int lengths[] = {0, 0, 0, 0, static_cast<int>(replay.size())};
            const int formats[] = {0, 0, 0, 0, 1};
            Result saved(PQexecPrepared(mConn, "save_replay", 5, values, lengths, formats, 0),
                         &PQclear);
            check(saved.get(), "save replay");
            auto notice = game.board + "\t" + mNoticeMark;
            const char* payload[] = {notice.c_str()};
            Result told(PQexecPrepared(mConn, "notify", 1, payload, nullptr, nullptr, 0), &PQclear);
            check(told.get(), "notify");
            exec("COMMIT");
            return ScoreStore::Verified::Raised;
        } catch (const StoreError&) {
            Result(PQexec(mConn, "ROLLBACK"), &PQclear);
            throw;
        }
    }

    // Ties the replay to the game's entry unless it is tied to another already (a claim
    // of another transaction waits for that one's end); answers whether it backs this entry.
    bool claimReplay(const Submission& game, std::string_view replay) {
        const std::string digest = replayDigest(replay);
        const char* claim[] = {digest.c_str(), game.board.c_str(), game.name.c_str(),
                               game.country.c_str()};
        Result claimed(PQexecPrepared(mConn, "claim_replay", 4, claim, nullptr, nullptr, 0),
                       &PQclear);
        check(claimed.get(), "claim replay");
        const char* key[] = {digest.c_str()};
        Result owner(PQexecPrepared(mConn, "replay_claimant", 1, key, nullptr, nullptr, 0),
                     &PQclear);
        check(owner.get(), "replay claimant");
        if (PQntuples(owner.get()) == 0) throw StoreError("the replay's claim is missing");
        return game.board == PQgetvalue(owner.get(), 0, 0) &&
               game.name == PQgetvalue(owner.get(), 0, 1) &&
               game.country == PQgetvalue(owner.get(), 0, 2);
    }

    std::optional<std::string> listedReplay(const std::string& board, int place) {
        auto offset = std::to_string(place - 1);
        const char* values[] = {board.c_str(), offset.c_str()};
        // The bytes come back in binary form, as stored.
        Result result(PQexecPrepared(mConn, "listed_replay", 2, values, nullptr, nullptr, 1),
                      &PQclear);
        check(result.get(), "listed replay");
        if (PQntuples(result.get()) == 0) return std::nullopt;
        return std::string(PQgetvalue(result.get(), 0, 0),
                           static_cast<size_t>(PQgetlength(result.get(), 0, 0)));
    }

    std::vector<ScoreEntry> topTen(const std::string& board) {
        const char* values[] = {board.c_str()};
        Result result(PQexecPrepared(mConn, "top_ten", 1, values, nullptr, nullptr, 0), &PQclear);
        check(result.get(), "top ten");
        std::vector<ScoreEntry> entries;
        for (int row = 0; row < PQntuples(result.get()); ++row) {
            entries.push_back(entryAt(result.get(), row, 0));
        }
        return entries;
    }

    // BEGIN and the write lock first (waiting for other servers' batches to commit); then
    // an upsert and a rank query per submission and COMMIT go out as one pipeline: one
    // round trip for the whole batch instead of two per submission.
    std::vector<SubmitOutcome> submitBatch(const ScoreStore::TakeBatch& take) {
        {
            Result locked(PQexec(mConn, WRITE_LOCK), &PQclear);
            auto status = locked ? PQresultStatus(locked.get()) : PGRES_FATAL_ERROR;
            if (status != PGRES_TUPLES_OK) {
                std::string reason =
                    trimmed(locked ? PQresultErrorMessage(locked.get()) : PQerrorMessage(mConn));
                Result(PQexec(mConn, "ROLLBACK"), &PQclear);
                fail("write lock: " + reason);
            }
        }
        auto batch = take();
        if (PQenterPipelineMode(mConn) != 1) {
            Result(PQexec(mConn, "ROLLBACK"), &PQclear);
            fail("cannot enter pipeline mode");
        }
        std::vector<std::string> scores, notices;
        scores.reserve(batch.size());
        notices.reserve(batch.size());
        for (const auto& submission : batch) {
            scores.push_back(std::to_string(submission.score));
            notices.push_back(submission.board + "\t" + mNoticeMark);
            const char* upsert[] = {submission.board.c_str(), submission.name.c_str(),
                                    submission.country.c_str(), scores.back().c_str(),
                                    notices.back().c_str()};
            send(PQsendQueryPrepared(mConn, "upsert", 5, upsert, nullptr, nullptr, 0));
            // The first four: board, name, country, score.
            send(PQsendQueryPrepared(mConn, "rank_and_top", 4, upsert, nullptr, nullptr, 0));
        }
        send(PQsendQueryParams(mConn, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0));
        send(PQpipelineSync(mConn));

        std::vector<SubmitOutcome> outcomes;
        std::string error;
        bool changed = false;
        enum class Kind { Plain, Upsert, Rank };
        auto read = [&](Kind kind) {
            Result result(PQgetResult(mConn), &PQclear);
            auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
            if (error.empty() && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
                error = result ? trimmed(PQresultErrorMessage(result.get())) : "no result";
                if (error.empty()) error = "statement skipped after an earlier error";
            }
            if (error.empty() && kind == Kind::Upsert) {
                changed = PQntuples(result.get()) == 1 &&
                          std::string_view(PQgetvalue(result.get(), 0, 0)) == "1";
            }
            if (error.empty() && kind == Kind::Rank) {
                if (PQntuples(result.get()) != 1) {
                    error = "the submitted entry is missing";
                } else {
                    SubmitOutcome outcome;
                    long ahead = std::stol(PQgetvalue(result.get(), 0, 0));
                    outcome.rank = ahead < BOARD_SIZE ? static_cast<int>(ahead) + 1 : 0;
                    const bool hasBest = !PQgetisnull(result.get(), 0, 1);
                    if (hasBest) outcome.top = entryAt(result.get(), 0, 1);
                    if (mOptions.verifiedOnly) {
                        sql::answerAsVerified(outcome, batch[outcomes.size()], hasBest);
                    }
                    outcome.changed = changed;
                    outcomes.push_back(std::move(outcome));
                }
            }
            // Each result of a pipeline is followed by a null that ends it.
            if (result) Result(PQgetResult(mConn), &PQclear);
        };
        for (size_t i = 0; i < batch.size(); ++i) {
            read(Kind::Upsert);
            read(Kind::Rank);
        }
        read(Kind::Plain);
        Result sync(PQgetResult(mConn), &PQclear);
        if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC) {
            if (error.empty()) error = "the pipeline did not end with its sync";
        }
        PQexitPipelineMode(mConn);
        if (!error.empty()) {
            // The failed transaction block is still open on the server.
            Result(PQexec(mConn, "ROLLBACK"), &PQclear);
            fail(error);
        }
        const char* slot[] = {mSyncSlot.c_str()};
        Result marked(PQexecPrepared(mConn, "sync_mark", 1, slot, nullptr, nullptr, 0), &PQclear);
        check(marked.get(), "sync mark");
        return outcomes;
    }

  private:
    // The parameters are text (board, name, country), then a score and a notice; or all of
    // type `only`.
    void prepareOne(const char* name, const std::string& sql, int parameters, Oid only = 0) {
        const Oid board[] = {TEXT_OID, TEXT_OID, TEXT_OID, INT8_OID, TEXT_OID};
        const Oid same[] = {only, only, only, only, only};
        Result result(PQprepare(mConn, name, sql.c_str(), parameters, only ? same : board),
                      &PQclear);
        check(result.get(), name);
    }

    void prepareTyped(const char* name, const std::string& sql, std::vector<Oid> types) {
        Result result(
            PQprepare(mConn, name, sql.c_str(), static_cast<int>(types.size()), types.data()),
            &PQclear);
        check(result.get(), name);
    }

    void check(PGresult* result, const std::string& what) {
        auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            fail(what + ": " +
                 trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(mConn)));
        }
    }

    void send(int ok) {
        if (ok != 1) {
            std::string reason = trimmed(PQerrorMessage(mConn));
            PQexitPipelineMode(mConn);
            fail(reason);
        }
    }

    [[noreturn]] void fail(const std::string& reason) {
        throw StoreError("database " + mUrl + ": " + reason);
    }

    static std::string trimmed(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return text;
    }

    static ScoreEntry entryAt(PGresult* result, int row, int column) {
        auto text = [&](int c) {
            return std::string(PQgetvalue(result, row, c),
                               static_cast<size_t>(PQgetlength(result, row, c)));
        };
        return {text(column), text(column + 1), std::stoll(PQgetvalue(result, row, column + 2))};
    }

    std::string mUrl;
    StoreOptions mOptions;
    PGconn* mConn = nullptr;
    std::string mNoticeMark;
    std::string mSyncSlot = "0";
};

// Follows the notices of the other servers on a connection of its own.
class PgWatch : public ScoreStore::ChangeWatch {
  public:
    PgWatch(std::string url, std::string mark) : mUrl(std::move(url)), mMark(std::move(mark)) {}

    BoardChanges wait(std::chrono::milliseconds timeout) override {
        if (!mConnection || !mConnection->healthy()) {
            mConnection.reset();
            auto connection = std::make_unique<PgConnection>(mUrl);
            connection->exec((std::string("LISTEN ") + CHANNEL).c_str());
            mConnection = std::move(connection);
            return {true, {}};  // notices sent while nobody listened are lost
        }
        PGconn* conn = mConnection->raw();
        BoardChanges changes;
        auto collect = [&] {
            if (PQconsumeInput(conn) != 1) {
                std::string reason = PQerrorMessage(conn);
                mConnection.reset();
                throw StoreError("the database's change notices stopped: " + reason);
            }
            while (PGnotify* notice = PQnotifies(conn)) {
                std::string_view payload(notice->extra);
                auto tab = payload.find('\t');
                if (tab != std::string_view::npos && payload.substr(tab + 1) != mMark) {
                    std::string board(payload.substr(0, tab));
                    if (std::find(changes.boards.begin(), changes.boards.end(), board) ==
                        changes.boards.end()) {
                        changes.boards.push_back(std::move(board));
                    }
                }
                PQfreemem(notice);
            }
        };
        collect();
        if (changes.boards.empty()) {
            pollfd socket{PQsocket(conn), POLLIN, 0};
            if (poll(&socket, 1, static_cast<int>(timeout.count())) > 0) collect();
        }
        return changes;
    }

  private:
    std::string mUrl;
    std::string mMark;
    std::unique_ptr<PgConnection> mConnection;
};

// A mark no other server will draw.
std::string newNoticeMark() {
    std::random_device random;
    return std::to_string(random()) + "-" + std::to_string(random());
}

// Creates the schema when it is missing, under a lock so that instances starting
// together do not race.
void createSchema(const std::string& url) {
    PgConnection setup(url);
    setup.exec("BEGIN");
    setup.exec(SCHEMA_LOCK);
    setup.exec(sql::CREATE_SCORES);
    setup.exec(sql::CREATE_RANK_INDEX);
    setup.exec("CREATE SEQUENCE IF NOT EXISTS scores_reached");
    // Databases made before replays were verified gain the verified columns and table.
    for (const char* column : sql::VERIFIED_COLUMNS) {
        setup.exec(("ALTER TABLE scores ADD COLUMN IF NOT EXISTS " + std::string(column)).c_str());
    }
    setup.exec(sql::CREATE_VERIFIED_INDEX);
    setup.exec(sql::createReplays("BYTEA").c_str());
    const bool claimed = setup.hasRow("SELECT 1 WHERE to_regclass('replay_claims') IS NOT NULL");
    setup.exec(sql::CREATE_REPLAY_CLAIMS);
    if (!claimed) setup.claimStoredReplays();
    setup.exec(
        "CREATE TABLE IF NOT EXISTS sync_marks (slot INT PRIMARY KEY, marks BIGINT NOT NULL)");
    setup.exec(("INSERT INTO sync_marks SELECT slot, 0 FROM generate_series(0, " +
                std::to_string(SYNC_SLOTS - 1) + ") AS slot ON CONFLICT DO NOTHING")
                   .c_str());
    setup.exec("COMMIT");
}

}  // namespace

std::string redactedUrl(const std::string& url) {
    // user:password@ in the authority, and password=... among the query parameters.
    static const std::regex AUTHORITY(R"(^([a-z]+://[^/:@]*):[^@/]*@)");
    static const std::regex PARAMETER(R"(([?&]password=)[^&]*)");
    auto result = std::regex_replace(url, AUTHORITY, "$1:***@");
    return std::regex_replace(result, PARAMETER, "$1***");
}

std::unique_ptr<ScoreStore> openPostgresStore(const std::string& url, StoreOptions options) {
    createSchema(url);
    auto mark = newNoticeMark();
    const int syncSlot = static_cast<int>(std::hash<std::string>{}(mark) % SYNC_SLOTS);
    return std::make_unique<PooledStore<PgConnection>>(
        [url, mark, syncSlot, options] {
            auto connection = std::make_unique<PgConnection>(url, options);
            connection->setNoticeMark(mark, syncSlot);
            connection->prepare();
            return connection;
        },
        [url, mark] { return std::make_unique<PgWatch>(url, mark); });
}

}  // namespace hoops::server
