// The score requests and their plain-text answers: which query keys a request takes, the
// rules their values must meet, and how boards and submission results are written.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ScoreStore.h"

namespace hoops::server {

inline constexpr std::array<std::string_view, 3> GAME_CODES = {
    "BasketBall_classic", "BasketBall_TimeAttack", "BasketBall_goal_attack"};

inline constexpr std::int64_t MAX_SCORE = 1'000'000;
inline constexpr std::size_t MAX_URI_BYTES = 2048;

// One key=value pair of a query, decoded; a key without '=' has no value.
struct QueryArg {
    std::string key;
    std::optional<std::string> value;
};
using Query = std::vector<QueryArg>;

struct BadRequest {
    std::string reason;  // one line, for the 400 answer
};

struct TopTenRequest {
    std::string board;
};

using ScoreRequest = std::variant<TopTenRequest, Submission, BadRequest>;

// Reads the query of /score/TopTenScore.aspx: a top-ten request, or a submission when it
// carries Name, Country and Score.
ScoreRequest parseScoreRequest(const Query& query);

// Reads the query of a replay upload (Gamecode, Name, Country and Score, all four): the
// game the replay claims to be.
std::variant<Submission, BadRequest> parseReplayUpload(const Query& query);

struct ReplayRequest {
    std::string board;
    int rank = 1;  // 1..BOARD_SIZE: the place on the listed top ten
};

// Reads the query of a replay download (Gamecode and rank).
std::variant<ReplayRequest, BadRequest> parseReplayRequest(const Query& query);

// Reads the query of /CountryFlag/Getflag.aspx: the country, or why it is refused.
std::variant<std::string, BadRequest> parseFlagQuery(const Query& query);

// Why a raw request target is refused before its query is read (too long, or a '%' not
// followed by two hex digits), or empty.
std::string uriProblem(std::string_view rawUri);

// `hostHeader` when it may start a link given out: "host" or "host:port", where host is a
// DNS name, a dotted IPv4 address or a bracketed IPv6 address, and never the unspecified
// address (0.0.0.0, [::]), which no client can reach. Nothing otherwise.
std::optional<std::string> linkHost(std::string_view hostHeader);

// "name#country#score<br/>" per entry, nothing between them.
std::string formatTopTen(const std::vector<ScoreEntry>& entries);

// "topName#topCountry#topScore#rank<br/>".
std::string formatSubmitOutcome(const SubmitOutcome& outcome);

}  // namespace hoops::server
