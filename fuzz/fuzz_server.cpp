// The score server's request handling, as HttpServer.cpp drives it: the raw target's check, the
// query as libmicrohttpd decodes it ('&' and '=' split, %XX and '+' decoded), the score and flag
// requests' rules, and the Host a link may start with (the input's second line). A submission
// the server accepts must be one the game reads back exactly from a top-ten list.
#include "FuzzCheck.h"
#include "ScoreProtocol.h"
#include "TextRules.h"
#include "leaderboard/ScoreText.h"

using namespace hoops::server;

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string decoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i] == '+' ? ' ' : s[i];
        }
    }
    return out;
}

Query queryOf(std::string_view target) {
    Query query;
    const auto mark = target.find('?');
    if (mark == std::string_view::npos) return query;
    std::string_view rest = target.substr(mark + 1);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        const auto eq = pair.find('=');
        QueryArg arg{decoded(pair.substr(0, eq)), std::nullopt};
        if (eq != std::string_view::npos) arg.value = decoded(pair.substr(eq + 1));
        query.push_back(std::move(arg));
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
    }
    return query;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = fuzzText(data, size);
    const auto newline = input.find('\n');
    const std::string target = input.substr(0, newline);
    // libmicrohttpd hands both over as C strings: neither holds a NUL.
    std::string host = newline == std::string::npos ? "" : input.substr(newline + 1);
    host = host.substr(0, host.find('\0'));
    if (target.find('\0') != std::string::npos) return 0;

    if (auto link = linkHost(host)) {
        FUZZ_CHECK(!link->empty() && link->find('/') == std::string::npos);
        // Never the unspecified address, with or without a port.
        const std::string address =
            link->substr(0, link->starts_with("[") ? link->find(']') + 1 : link->find(':'));
        FUZZ_CHECK(address != "0.0.0.0" && address != "[::]");
    }
    if (!uriProblem(target).empty()) return 0;
    const Query query = queryOf(target);

    const ScoreRequest request = parseScoreRequest(query);
    if (const auto* submission = std::get_if<Submission>(&request)) {
        FUZZ_CHECK(textProblem("name", submission->name, MAX_NAME_CODE_POINTS).empty());
        FUZZ_CHECK(textProblem("country", submission->country, MAX_COUNTRY_CODE_POINTS).empty());
        FUZZ_CHECK(submission->score >= 0 && submission->score <= MAX_SCORE);
        const ScoreEntry entry{submission->name, submission->country, submission->score};
        const auto read = readTopTen(formatTopTen({entry, entry}));
        FUZZ_CHECK(read.size() == 2);
        FUZZ_CHECK(read[1].name == entry.name && read[1].country == entry.country);
        FUZZ_CHECK(read[1].score == std::to_string(entry.score));
        const auto answer = readSubmitAnswer(formatSubmitOutcome({entry, 3}));
        FUZZ_CHECK(answer && answer->rank == 3 && answer->topName == entry.name);
    }
    const auto flag = parseFlagQuery(query);
    if (const auto* country = std::get_if<std::string>(&flag)) {
        const std::string encoded = percentEncode(*country);
        FUZZ_CHECK(decoded(encoded) == *country);
    }
    if (auto codePoints = decodeUtf8(target)) FUZZ_CHECK(encodeUtf8(*codePoints) == target);
    return 0;
}
