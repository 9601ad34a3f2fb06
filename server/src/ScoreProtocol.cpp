#include "ScoreProtocol.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <map>

#include "TextRules.h"

namespace hoops::server {
namespace {

using Values = std::map<std::string, std::string, std::less<>>;

// The query as key → value, refusing keys outside `allowed`, keys given twice and keys
// without a value: a request is either exactly understood or not answered.
std::variant<Values, BadRequest> readQuery(const Query& query,
                                           std::initializer_list<std::string_view> allowed) {
    Values values;
    for (const auto& arg : query) {
        if (std::find(allowed.begin(), allowed.end(), arg.key) == allowed.end()) {
            return BadRequest{"unknown parameter '" + arg.key + "'"};
        }
        // A bare key ("Name") and one with nothing after the '=' are refused alike, so callers
        // need not test for empty values.
        if (!arg.value || arg.value->empty()) {
            return BadRequest{"parameter '" + arg.key + "' has no value"};
        }
        // emplace keeps the first value and reports false for a second one, which is how a
        // repeated key shows.
        if (!values.emplace(arg.key, *arg.value).second) {
            return BadRequest{"parameter '" + arg.key + "' is given more than once"};
        }
    }
    return values;
}

// Returns the problem, so an empty optional means the value is as expected.
std::optional<std::string> expectFixed(const Values& values, const std::string& key,
                                       std::string_view expected) {
    auto found = values.find(key);
    if (found == values.end()) return "parameter '" + key + "' is missing";
    if (found->second != expected) {
        return "parameter '" + key + "' must be " + std::string(expected);
    }
    return std::nullopt;
}

// Decimal digits without sign or leading zero, 1 to MAX_SCORE: what is stored is then
// written back exactly as it was sent.
std::optional<std::int64_t> parseScore(std::string_view text) {
    // Seven digits at the most keep the sum below at 9999999 or less, far from overflow. A
    // MAX_SCORE with more digits would need this length raised too. "0" and "007" both fail on
    // their first digit.
    if (text.empty() || text.size() > 7 || text[0] == '0') return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > MAX_SCORE) return std::nullopt;
    return value;
}

// The game's changing value is its clock in seconds; nothing reads it, but it is held to
// the shape of a number so that the key cannot carry anything else.
bool isJunkValue(std::string_view text) {
    // Tests the characters, not the grammar: "12,5" and "1.5e+3" both pass.
    return text.size() <= 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-' || c == '+' ||
                      c == 'e' || c == 'E';
           });
}

constexpr std::array<std::string_view, 3> PLAYER_KEYS = {"Name", "Country", "Score"};

// The Gamecode value when it names a board.
std::variant<std::string, BadRequest> boardOf(const Values& values) {
    auto code = values.find("Gamecode");
    if (code == values.end()) return BadRequest{"parameter 'Gamecode' is missing"};
    if (std::find(GAME_CODES.begin(), GAME_CODES.end(), code->second) == GAME_CODES.end()) {
        return BadRequest{"unknown game code '" + code->second + "'"};
    }
    return code->second;
}

// A player's game on `board` from Name, Country and Score, all three present.
std::variant<Submission, BadRequest> playerGame(const Values& values, const std::string& board) {
    const auto& name = values.find("Name")->second;
    const auto& country = values.find("Country")->second;
    if (auto problem = textProblem("Name", name, MAX_NAME_CODE_POINTS); !problem.empty()) {
        return BadRequest{problem};
    }
    if (auto problem = textProblem("Country", country, MAX_COUNTRY_CODE_POINTS); !problem.empty()) {
        return BadRequest{problem};
    }
    auto points = parseScore(values.find("Score")->second);
    if (!points) {
        return BadRequest{"Score must be a whole number from 1 to " + std::to_string(MAX_SCORE)};
    }
    return Submission{board, name, country, *points};
}

// Leaves the record open, without "<br/>", so that a submission's answer can add the rank as a
// fourth field.
void appendRecordFields(std::string& out, const ScoreEntry& entry) {
    out += entry.name;
    out += '#';
    out += entry.country;
    out += '#';
    out += std::to_string(entry.score);
}

}  // namespace

ScoreRequest parseScoreRequest(const Query& query) {
    auto read = readQuery(
        query, {"mode", "ecount", "order", "Gamecode", "Name", "Country", "Score", "junk"});
    if (auto* bad = std::get_if<BadRequest>(&read)) return *bad;
    const auto& values = std::get<Values>(read);

    for (auto [key, expected] : {std::pair{"mode", "1"}, {"ecount", "10"}, {"order", "desc"}}) {
        if (auto problem = expectFixed(values, key, expected)) return BadRequest{*problem};
    }
    auto code = boardOf(values);
    if (auto* bad = std::get_if<BadRequest>(&code)) return *bad;
    if (auto junk = values.find("junk"); junk != values.end() && !isJunkValue(junk->second)) {
        return BadRequest{"parameter 'junk' is not a number"};
    }
    auto given = std::count_if(PLAYER_KEYS.begin(), PLAYER_KEYS.end(),
                               [&](auto key) { return values.contains(key); });
    if (given == 0) return TopTenRequest{std::get<std::string>(code)};
    if (given < 3) return BadRequest{"a submission needs Name, Country and Score"};
    auto game = playerGame(values, std::get<std::string>(code));
    if (auto* bad = std::get_if<BadRequest>(&game)) return *bad;
    return std::get<Submission>(game);
}

std::variant<Submission, BadRequest> parseReplayUpload(const Query& query) {
    auto read = readQuery(query, {"Gamecode", "Name", "Country", "Score"});
    if (auto* bad = std::get_if<BadRequest>(&read)) return *bad;
    const auto& values = std::get<Values>(read);
    auto code = boardOf(values);
    if (auto* bad = std::get_if<BadRequest>(&code)) return *bad;
    for (auto key : PLAYER_KEYS) {
        if (!values.contains(key))
            return BadRequest{"parameter '" + std::string(key) + "' is missing"};
    }
    return playerGame(values, std::get<std::string>(code));
}

std::variant<ReplayRequest, BadRequest> parseReplayRequest(const Query& query) {
    auto read = readQuery(query, {"Gamecode", "rank"});
    if (auto* bad = std::get_if<BadRequest>(&read)) return *bad;
    const auto& values = std::get<Values>(read);
    auto code = boardOf(values);
    if (auto* bad = std::get_if<BadRequest>(&code)) return *bad;
    auto rank = values.find("rank");
    if (rank == values.end()) return BadRequest{"parameter 'rank' is missing"};
    auto place = parseScore(rank->second);
    if (!place || *place > BOARD_SIZE) {
        return BadRequest{"rank must be a whole number from 1 to " + std::to_string(BOARD_SIZE)};
    }
    return ReplayRequest{std::get<std::string>(code), static_cast<int>(*place)};
}

// Holds the country to the same length limit as a submission's Country.
std::variant<std::string, BadRequest> parseFlagQuery(const Query& query) {
    auto read = readQuery(query, {"country"});
    if (auto* bad = std::get_if<BadRequest>(&read)) return *bad;
    const auto& values = std::get<Values>(read);
    auto country = values.find("country");
    if (country == values.end()) return BadRequest{"parameter 'country' is missing"};
    if (auto problem = textProblem("country", country->second, MAX_COUNTRY_CODE_POINTS);
        !problem.empty()) {
        return BadRequest{problem};
    }
    return country->second;
}

// An empty result means the URL is acceptable. It has to see the URL before percent-decoding,
// since the escapes are gone afterwards.
std::string uriProblem(std::string_view rawUri) {
    if (rawUri.size() > MAX_URI_BYTES) {
        return "the request URL is longer than " + std::to_string(MAX_URI_BYTES) + " bytes";
    }
    auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    for (size_t i = 0; i < rawUri.size(); ++i) {
        if (rawUri[i] != '%') continue;
        // The length test comes first so that the two reads stay in range: in "/a%4" the '%' is at
        // 2, and 2 + 2 reaches the size of 4.
        if (i + 2 >= rawUri.size() || !isHex(rawUri[i + 1]) || !isHex(rawUri[i + 2])) {
            return "the request URL has a '%' that is not followed by two hex digits";
        }
        // Decoded, this would be a NUL, which ends a C string early. "%2500" passes, as it decodes
        // to the text "%00".
        if (rawUri[i + 1] == '0' && rawUri[i + 2] == '0') return "the request URL contains %00";
    }
    return {};
}

// Returns the header unchanged, port included, when it is a bracketed IPv6 address, a dotted quad
// or a DNS name; otherwise nothing.
std::optional<std::string> linkHost(std::string_view hostHeader) {
    constexpr std::size_t MAX_HOST_BYTES = 255;
    if (hostHeader.empty() || hostHeader.size() > MAX_HOST_BYTES) return std::nullopt;
    // `port` keeps its leading ':', so empty means no port was given, while a lone ":" is caught
    // below as a port without digits.
    std::string_view host = hostHeader, port;
    if (host.front() == '[') {
        auto close = host.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // The port must be cut before `host` is narrowed. "[::1]:8080" gives ":8080" and then
        // "::1".
        port = host.substr(close + 1);
        host = host.substr(1, close - 1);
        if (!port.empty() && port.front() != ':') return std::nullopt;
        in6_addr address{};
        if (inet_pton(AF_INET6, std::string(host).c_str(), &address) != 1) return std::nullopt;
        // The unspecified address names no host a link could lead to; the next test refuses its
        // IPv4-mapped form, ::ffff:0.0.0.0.
        if (IN6_IS_ADDR_UNSPECIFIED(&address)) return std::nullopt;
        if (IN6_IS_ADDR_V4MAPPED(&address) &&
            std::all_of(address.s6_addr + 12, address.s6_addr + 16, [](auto b) { return b == 0; }))
            return std::nullopt;
    } else {
        // An IPv6 address without brackets fails later: "::1" splits into ":" and ":1", and ":" is
        // no valid label.
        if (auto colon = host.rfind(':'); colon != std::string_view::npos) {
            port = host.substr(colon);
            host = host.substr(0, colon);
        }
        auto isDigitOrDot = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
        // An empty host, as in ":80", also lands here, because all_of holds for an empty range;
        // inet_pton then refuses it.
        if (std::all_of(host.begin(), host.end(), isDigitOrDot)) {
            // Numbers only: a dotted quad, exactly ("0" or "127.1" would be read as
            // addresses by some clients, but no name is all digits).
            in_addr address{};
            if (inet_pton(AF_INET, std::string(host).c_str(), &address) != 1) return std::nullopt;
            if (address.s_addr == htonl(INADDR_ANY)) return std::nullopt;
        } else {
            // DNS labels of letters, digits and inner '-', between single dots; one
            // trailing dot (the root) is allowed.
            std::string_view name = host;
            // Only one dot comes off, so "a.." still ends in an empty label and is refused.
            if (name.size() > 1 && name.back() == '.') name.remove_suffix(1);
            for (;;) {
                auto dot = name.find('.');
                // For the last label `dot` is npos, and substr then takes all that remains.
                auto label = name.substr(0, dot);
                auto isLabelChar = [](char c) {
                    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                           (c >= 'A' && c <= 'Z') || c == '-';
                };
                if (label.empty() || label.front() == '-' || label.back() == '-' ||
                    !std::all_of(label.begin(), label.end(), isLabelChar))
                    return std::nullopt;
                if (dot == std::string_view::npos) break;
                name.remove_prefix(dot + 1);
            }
        }
    }
    if (!port.empty()) {
        auto digits = port.substr(1);
        auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
        // Five digits at the most keep stoul from overflowing; the range check then refuses 0 and
        // 65536 to 99999.
        if (digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(), isDigit))
            return std::nullopt;
        auto number = std::stoul(std::string(digits));
        if (number == 0 || number > 65535) return std::nullopt;
    }
    return std::string(hostHeader);
}

// A board without entries gives an empty string.
std::string formatTopTen(const std::vector<ScoreEntry>& entries) {
    std::string out;
    for (const auto& entry : entries) {
        appendRecordFields(out, entry);
        out += "<br/>";
    }
    return out;
}

// The rank comes last, for example "abc#Norway#1200#3<br/>"; the PostgreSQL store sets it to 0 for
// an entry outside the top ten.
std::string formatSubmitOutcome(const SubmitOutcome& outcome) {
    std::string out;
    appendRecordFields(out, outcome.top);
    out += '#';
    out += std::to_string(outcome.rank);
    out += "<br/>";
    return out;
}

}  // namespace hoops::server
