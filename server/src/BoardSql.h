// The SQL both storage backends run: the same statements, numbered parameters ($1...),
// so that the board rules are written once. Only the source of the "reached" order differs.
#pragma once

#include <string>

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

inline constexpr const char* CREATE_SCORES =
    "CREATE TABLE IF NOT EXISTS scores ("
    "board TEXT NOT NULL, name TEXT NOT NULL, country TEXT NOT NULL, "
    "score BIGINT NOT NULL, reached BIGINT NOT NULL, "
    "PRIMARY KEY (board, name, country))";

inline constexpr const char* CREATE_RANK_INDEX =
    "CREATE INDEX IF NOT EXISTS scores_by_rank ON scores (board, score DESC, reached)";

}  // namespace hoops::server::sql
