#include "leaderboard/ScoreText.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/ui/Utf8.h"

namespace {

// Every '#' separates two fields; n separators give n + 1 fields, empty ones included. At most
// `maxFields` are taken: the reader's work ends with the fields it reads, however long the text.
std::vector<std::string> splitAtHash(std::string_view text, std::size_t maxFields) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (fields.size() < maxFields) {
        const std::size_t hash = text.find('#', start);
        fields.emplace_back(
            text.substr(start, hash == std::string_view::npos ? hash : hash - start));
        if (hash == std::string_view::npos) break;
        start = hash + 1;
    }
    return fields;
}

}  // namespace

std::vector<std::string> splitTopTenFields(const std::string& text, std::size_t maxFields) {
    std::vector<std::string> fields;
    std::string field;
    // "<br/>" ends a field as '#' does; the scan stops once the fields wanted are complete.
    for (std::size_t i = 0; i < text.size() && fields.size() < maxFields;) {
        if (text[i] == '#') {
            fields.push_back(std::move(field));
            field.clear();
            ++i;
        } else if (text.compare(i, 5, "<br/>") == 0) {
            fields.push_back(std::move(field));
            field.clear();
            i += 5;
        } else {
            field += text[i++];
        }
    }
    if (fields.size() < maxFields) fields.push_back(std::move(field));
    return fields;
}

std::vector<TopTenRecord> readTopTen(const std::string& text) {
    const auto fields = splitTopTenFields(text);
    std::vector<TopTenRecord> records;
    // A record is read only when closed by "<br/>": a field (the next name, or the empty one
    // after the last record) must follow its score.
    for (std::size_t k = 1; k <= kTopTenRecords && 3 * k < fields.size(); ++k) {
        records.push_back({fields[3 * k - 3], fields[3 * k - 2], fields[3 * k - 1]});
    }
    return records;
}

std::optional<SubmitAnswer> readSubmitAnswer(const std::string& text) {
    if (text.size() < 5) return std::nullopt;
    const std::string_view body = std::string_view(text).substr(0, text.size() - 5);
    const std::vector<std::string> fields = splitAtHash(body, 4);
    if (fields.size() < 4) return std::nullopt;
    int rank = 0;
    const std::string& r = fields[3];
    auto [p, ec] = std::from_chars(r.data(), r.data() + r.size(), rank);
    if (r.empty() || ec != std::errc() || p != r.data() + r.size()) return std::nullopt;
    return SubmitAnswer{fields[0], fields[1], fields[2], rank};
}

std::string FirstCharToUpper(const std::string& input) {
    if (input.empty()) return "Not Found";
    std::string out = input;
    out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

std::string RemoveSpaceAndOtherSymbol(const std::string& str) {
    std::string out = eng::utf8::clean(str);
    std::replace(out.begin(), out.end(), '_', ' ');
    return out;
}
