// The score server's answers as the game reads them: a top-ten list and a submission answer.
// However long the answer, the readers return at most the fields and records they use.
#include "FuzzCheck.h"
#include "leaderboard/ScoreText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzzText(data, size);
    const auto fields = splitTopTenFields(text);
    FUZZ_CHECK(!fields.empty() && fields.size() <= kTopTenFields);
    const auto records = readTopTen(text);
    FUZZ_CHECK(records.size() <= kTopTenRecords);
    // A record is read only when a field follows its score.
    FUZZ_CHECK(records.size() * 3 < fields.size() || records.empty());
    for (const TopTenRecord& r : records)
        FUZZ_CHECK(r.name.find('#') == std::string::npos && r.score.find('#') == std::string::npos);
    if (auto answer = readSubmitAnswer(text)) {
        FUZZ_CHECK(text.size() >= 5);
        FUZZ_CHECK(answer->topName.find('#') == std::string::npos);
    }
    return 0;
}
