// Reading the score server's plain-text answers, and the display texts of the leaderboard.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct TopTenRecord {
    std::string name;     // as sent: '_' stands for a space
    std::string country;  // as sent
    std::string score;    // decimal digits as sent
};

struct SubmitAnswer {
    std::string topName;
    std::string topCountry;
    std::string topScore;
    int rank = 0;  // 1 first in the world, 2 to 10 its place, 0 outside the ten
};

inline constexpr std::size_t kTopTenRecords = 10;

// Ten records of three fields, and the field after the last, which shows "<br/>" closed it.
inline constexpr std::size_t kTopTenFields = 3 * kTopTenRecords + 1;

// "<br/>" becomes '#', then the text is split at every '#', up to `maxFields` fields: the text
// after them is not looked at. An empty list gives one empty field.
std::vector<std::string> splitTopTenFields(const std::string& text,
                                           std::size_t maxFields = kTopTenFields);
// The records of a top-ten answer: record k is fields 3k-3 .. 3k-1. A record whose fields are
// not all there is not read, and at most ten are: the reading stops after kTopTenFields.
std::vector<TopTenRecord> readTopTen(const std::string& text);
// The answer to a submission: the last five characters dropped, four '#' fields, a decimal
// rank. None for anything else.
std::optional<SubmitAnswer> readSubmitAnswer(const std::string& text);

// "Not Found" for an empty text; otherwise the first letter upper-cased.
std::string FirstCharToUpper(const std::string& input);
// A downloaded name or country as it is drawn: control characters (a line break would wrap
// over the next row, an escape is no letter) and malformed UTF-8 are removed, and every '_'
// becomes a space.
std::string RemoveSpaceAndOtherSymbol(const std::string& str);
