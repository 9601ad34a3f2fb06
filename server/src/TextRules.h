// UTF-8 handling shared by the request rules and the flag lookup: decoding with strict
// validation, the rule for player names and countries, and percent-encoding for links.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hoops::server {

// The code points of `text`, or nothing when it is not well-formed UTF-8 (overlong forms,
// surrogates, code points past U+10FFFF and truncated sequences are all refused).
std::optional<std::u32string> decodeUtf8(std::string_view text);

std::string encodeUtf8(std::u32string_view text);

inline constexpr std::size_t MAX_NAME_CODE_POINTS = 32;
// The longest ISO 3166 name is 52 ("United Kingdom of Great Britain and Northern Ireland").
inline constexpr std::size_t MAX_COUNTRY_CODE_POINTS = 64;

// Empty when `value` may be stored as a name or a country (1 to `maxCodePoints` code points
// of valid UTF-8 without '#', '<', '>' or control characters); otherwise the reason,
// naming `field`.
std::string textProblem(std::string_view field, std::string_view value, std::size_t maxCodePoints);

// `text` made safe for a log line: control characters (C0, DEL, C1) and bytes that are no
// UTF-8 become \xNN (\u00NN for C1), so that what a client sent can
// neither end the line nor move a terminal's cursor.
std::string logSafe(std::string_view text);

// Percent-encodes everything but letters, digits and "-._~", for a path segment.
std::string percentEncode(std::string_view text);

}  // namespace hoops::server
