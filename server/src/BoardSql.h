// The SQL both storage backends run: the same statements, numbered parameters ($1...),
// so that the board rules are written once. Only the source of the "reached" order differs.
#pragma once

#include <string>

#include "ScoreStore.h"

namespace hoops::server::sql {

// Entries are ordered by score, then by the order in which they reached it ("reached"
// grows with every stored improvement), so a tie goes to whoever got there first.
inline constexpr const char* TOP_TEN =
    "SELECT name, country, score FROM scores WHERE board = $1 "
    "ORDER BY score DESC, reached ASC LIMIT 10";

// One entry per player and board; a submission replaces it only when it beats it, so an
// equal score keeps the earlier entry and its place.
inline std::string upsert(const std::string& reachedValue) {
    return "INSERT INTO scores (board, name, country, score, reached) VALUES ($1, $2, $3, $4, " +
           reachedValue +
           ") ON CONFLICT (board, name, country) DO UPDATE "
           "SET score = excluded.score, reached = excluded.reached "
           "WHERE excluded.score > scores.score";
}

// The number of entries ahead of the submitted score ($4), and the board's best entry. "Ahead"
// is a higher score, or the same score reached earlier: a score below the player's own best
// is ranked behind that best, and a later equal score behind everyone who had it first (the
// player's own entry holds the submitted score only when it has just been reached, so
// "reached earlier" leaves it out). Counted as two index ranges, each capped at ten: only
// places inside the board matter, so the cost does not grow with the board.
inline constexpr const char* RANK_AND_TOP =
    "SELECT (SELECT count(*) FROM (SELECT 1 FROM scores o WHERE o.board = s.board "
    "AND o.score > $4 LIMIT 10) AS higher) + "
    "(SELECT count(*) FROM (SELECT 1 FROM scores o WHERE o.board = s.board "
    "AND o.score = $4 AND (s.score > $4 OR o.reached < s.reached) LIMIT 10) AS earlier), "
    "t.name, t.country, t.score FROM scores s, "
    "(SELECT name, country, score FROM scores WHERE board = $1 "
    "ORDER BY score DESC, reached ASC LIMIT 1) AS t "
    "WHERE s.board = $1 AND s.name = $2 AND s.country = $3";

// The verified board: each player's best score that a replay has shown, in the order the
// verifications were stored ("verified_reached" draws from the same counter as "reached").
inline constexpr const char* VERIFIED_TOP_TEN =
    "SELECT name, country, verified_score FROM scores "
    "WHERE board = $1 AND verified_score IS NOT NULL "
    "ORDER BY verified_score DESC, verified_reached ASC LIMIT 10";

// RANK_AND_TOP on the verified board, for the place the submitted score will take once its
// replay is verified: behind every higher verified score, every equal one (verified earlier)
// and the player's own better verified one. The best entry is missing (NULLs) while nothing
// on the board is verified.
inline constexpr const char* VERIFIED_RANK_AND_TOP =
    "SELECT (SELECT count(*) FROM (SELECT 1 FROM scores o WHERE o.board = s.board "
    "AND o.verified_score > $4 LIMIT 10) AS higher) + "
    "(SELECT count(*) FROM (SELECT 1 FROM scores o WHERE o.board = s.board "
    "AND o.verified_score = $4 AND (s.verified_score IS NULL OR s.verified_score <> $4 "
    "OR o.verified_reached < s.verified_reached) LIMIT 10) AS earlier), "
    "t.name, t.country, t.score FROM scores s LEFT JOIN "
    "(SELECT name, country, verified_score AS score FROM scores "
    "WHERE board = $1 AND verified_score IS NOT NULL "
    "ORDER BY verified_score DESC, verified_reached ASC LIMIT 1) AS t ON 1 = 1 "
    "WHERE s.board = $1 AND s.name = $2 AND s.country = $3";

// Whether the player's entry has reached the score ($4): a submission of it was stored.
inline constexpr const char* HAS_REACHED =
    "SELECT 1 FROM scores WHERE board = $1 AND name = $2 AND country = $3 AND score >= $4";

// Raises the player's verified score to $4 when a submission reached it and no better or
// equal one is verified yet.
inline std::string markVerified(const std::string& reachedValue) {
    return "UPDATE scores SET verified_score = $4, verified_reached = " + reachedValue +
           " WHERE board = $1 AND name = $2 AND country = $3 AND score >= $4 "
           "AND (verified_score IS NULL OR verified_score < $4)";
}

// The replay of each player's verified score, one per player and board.
inline constexpr const char* SAVE_REPLAY =
    "INSERT INTO replays (board, name, country, score, replay) VALUES ($1, $2, $3, $4, $5) "
    "ON CONFLICT (board, name, country) DO UPDATE "
    "SET score = excluded.score, replay = excluded.replay";

// Whom a replay backs: the entry it was first verified for, by the SHA-256 of its bytes
// ($1, in hex). The same bytes never back another player's entry.
inline constexpr const char* CLAIM_REPLAY =
    "INSERT INTO replay_claims (digest, board, name, country) VALUES ($1, $2, $3, $4) "
    "ON CONFLICT (digest) DO NOTHING";
inline constexpr const char* REPLAY_CLAIMANT =
    "SELECT board, name, country FROM replay_claims WHERE digest = $1";
// The replays stored before replays were tied to the entries they back, each with the entry it
// is stored under, the earliest verified first: claimed once, when the claims table is made, so
// that none of them can back another player's entry after it.
inline constexpr const char* STORED_REPLAYS =
    "SELECT r.board, r.name, r.country, r.replay FROM replays r LEFT JOIN scores s "
    "ON s.board = r.board AND s.name = r.name AND s.country = r.country "
    "ORDER BY s.verified_reached, r.board, r.name, r.country";
inline constexpr const char* CREATE_REPLAY_CLAIMS =
    "CREATE TABLE IF NOT EXISTS replay_claims (digest TEXT PRIMARY KEY, board TEXT NOT NULL, "
    "name TEXT NOT NULL, country TEXT NOT NULL)";

// The replay of the entry at place $2 + 1 of the listed ten, when its listed score is the
// verified one.
inline std::string listedReplay(bool verifiedOnly) {
    std::string entry = verifiedOnly ? "SELECT name, country, verified_score AS score FROM scores "
                                       "WHERE board = $1 AND verified_score IS NOT NULL "
                                       "ORDER BY verified_score DESC, verified_reached ASC"
                                     : "SELECT name, country, score FROM scores WHERE board = $1 "
                                       "ORDER BY score DESC, reached ASC";
    return "SELECT r.replay FROM (" + entry +
           " LIMIT 1 OFFSET $2) AS e JOIN replays r ON r.board = $1 AND r.name = e.name "
           "AND r.country = e.country AND r.score = e.score";
}

// The answer to a submission on the verified board: while the submitted score beats every
// verified one, the best entry is the submitter's own (as it will be once verified).
inline void answerAsVerified(SubmitOutcome& outcome, const Submission& submission,
                             bool boardHasBest) {
    if (outcome.rank == 1 && (!boardHasBest || outcome.top.score < submission.score)) {
        outcome.top = {submission.name, submission.country, submission.score};
    }
}

inline constexpr const char* CREATE_SCORES =
    "CREATE TABLE IF NOT EXISTS scores ("
    "board TEXT NOT NULL, name TEXT NOT NULL, country TEXT NOT NULL, "
    "score BIGINT NOT NULL, reached BIGINT NOT NULL, "
    "PRIMARY KEY (board, name, country))";

inline constexpr const char* CREATE_RANK_INDEX =
    "CREATE INDEX IF NOT EXISTS scores_by_rank ON scores (board, score DESC, reached)";

// Added to files made before replays were verified (ALTER TABLE ... ADD COLUMN).
inline constexpr const char* VERIFIED_COLUMNS[] = {"verified_score BIGINT",
                                                   "verified_reached BIGINT"};

inline constexpr const char* CREATE_VERIFIED_INDEX =
    "CREATE INDEX IF NOT EXISTS scores_by_verified ON scores "
    "(board, verified_score DESC, verified_reached) WHERE verified_score IS NOT NULL";

inline std::string createReplays(const std::string& bytesType) {
    return "CREATE TABLE IF NOT EXISTS replays (board TEXT NOT NULL, name TEXT NOT NULL, "
           "country TEXT NOT NULL, score BIGINT NOT NULL, replay " +
           bytesType + " NOT NULL, PRIMARY KEY (board, name, country))";
}

}  // namespace hoops::server::sql
