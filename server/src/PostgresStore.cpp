#include "PostgresStore.h"

#include <libpq-fe.h>

#include <regex>

#include "BoardSql.h"
#include "PooledStore.h"

namespace hoops::server {
namespace {

constexpr Oid TEXT_OID = 25;
constexpr Oid INT8_OID = 20;

// Schema creation runs under this advisory lock so that instances starting together do not
// race on CREATE ... IF NOT EXISTS (which is not safe against a concurrent creator).
constexpr const char* SCHEMA_LOCK = "SELECT pg_advisory_xact_lock(7001001)";

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

class PgConnection {
  public:
    explicit PgConnection(const std::string& url) : mUrl(redactedUrl(url)) {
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

    // Runs SQL without parameters (schema, transaction control).
    void exec(const char* sql) {
        Result result(PQexec(mConn, sql), &PQclear);
        check(result.get(), sql);
    }

    void prepare() {
        prepareOne("top_ten", sql::TOP_TEN, 1);
        prepareOne("upsert", sql::upsert("nextval('scores_reached')"), 4);
        prepareOne("rank_and_top", sql::RANK_AND_TOP, 4);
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

    // BEGIN, an upsert and a rank query per submission and COMMIT go out as one pipeline:
    // one round trip for the whole batch instead of two per submission.
    std::vector<SubmitOutcome> submitBatch(std::span<const Submission> batch) {
        if (PQenterPipelineMode(mConn) != 1) fail("cannot enter pipeline mode");
        std::vector<std::string> scores;
        scores.reserve(batch.size());
        send(PQsendQueryParams(mConn, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0));
        for (const auto& submission : batch) {
            scores.push_back(std::to_string(submission.score));
            const char* upsert[] = {submission.board.c_str(), submission.name.c_str(),
                                    submission.country.c_str(), scores.back().c_str()};
            send(PQsendQueryPrepared(mConn, "upsert", 4, upsert, nullptr, nullptr, 0));
            send(PQsendQueryPrepared(mConn, "rank_and_top", 4, upsert, nullptr, nullptr, 0));
        }
        send(PQsendQueryParams(mConn, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0));
        send(PQpipelineSync(mConn));

        std::vector<SubmitOutcome> outcomes;
        std::string error;
        auto take = [&](bool wantRow) {
            Result result(PQgetResult(mConn), &PQclear);
            auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
            if (error.empty() && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
                error = result ? trimmed(PQresultErrorMessage(result.get())) : "no result";
                if (error.empty()) error = "statement skipped after an earlier error";
            }
            if (error.empty() && wantRow) {
                if (PQntuples(result.get()) != 1) {
                    error = "the submitted entry is missing";
                } else {
                    SubmitOutcome outcome;
                    long ahead = std::stol(PQgetvalue(result.get(), 0, 0));
                    outcome.rank = ahead < BOARD_SIZE ? static_cast<int>(ahead) + 1 : 0;
                    outcome.top = entryAt(result.get(), 0, 1);
                    outcomes.push_back(std::move(outcome));
                }
            }
            // Each result of a pipeline is followed by a null that ends it.
            if (result) Result(PQgetResult(mConn), &PQclear);
        };
        take(false);
        for (size_t i = 0; i < batch.size(); ++i) {
            take(false);
            take(true);
        }
        take(false);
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
        return outcomes;
    }

  private:
    void prepareOne(const char* name, const std::string& sql, int parameters) {
        const Oid types[] = {TEXT_OID, TEXT_OID, TEXT_OID, INT8_OID};
        Result result(PQprepare(mConn, name, sql.c_str(), parameters, types), &PQclear);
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
    PGconn* mConn = nullptr;
};

// Creates the schema when it is missing, under a lock so that instances starting
// together do not race.
void createSchema(const std::string& url) {
    PgConnection setup(url);
    setup.exec("BEGIN");
    setup.exec(SCHEMA_LOCK);
    setup.exec(sql::CREATE_SCORES);
    setup.exec(sql::CREATE_RANK_INDEX);
    setup.exec("CREATE SEQUENCE IF NOT EXISTS scores_reached");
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

std::unique_ptr<ScoreStore> openPostgresStore(const std::string& url) {
    createSchema(url);
    return std::make_unique<PooledStore<PgConnection>>([url] {
        auto connection = std::make_unique<PgConnection>(url);
        connection->prepare();
        return connection;
    });
}

}  // namespace hoops::server
