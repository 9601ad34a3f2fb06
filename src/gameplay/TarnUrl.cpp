#include "gameplay/TarnUrl.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/Http.h"
#include "engine/core/Settings.h"

namespace {

// "host//" becomes "host", so the paths appended below, which begin with '/', do not double it.
// Empty text stays empty.
std::string trimSlash(std::string base) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::string spacesToUnderscores(std::string s) {
    std::replace(s.begin(), s.end(), ' ', '_');
    return s;
}

// Filled once from the built-in defaults, so the addresses are usable before configure().
const bool gDefaults = [] {
    // The header's inline strings are defined above this constant, so they are constructed before
    // the lambda assigns to them.
    TarnUrl::configure(eng::Settings());
    return true;
}();

}  // namespace

void TarnUrl::configure(const eng::Settings& settings) {
    const std::string score = trimSlash(settings.getString("score_server"));
    const std::string content = trimSlash(settings.getString("content_server"));
    TARN_TOP_TEN_SCORER = score + "/score/TopTenScore.aspx?mode=1&ecount=10&order=desc&Gamecode=";
    TARN_SUBMIT_SCORE_LINK = TARN_TOP_TEN_SCORER;
    TARN_REPLAY_LINK = score + "/score/Replay.aspx?Gamecode=";
    TARN_URL_FLAG1 = score + "/CountryFlag/Getflag.aspx?country=";
    TARN_URL_FLAG = content + "/CountryFlag/Flag/";
    TARN_BASE_ADS_IMAGE_URL =
        content + "/quillpond_app_content_v4/promotion/appsdialog/LargeAdsPromo/";
    TARN_PROMO_XML_URL = TARN_BASE_ADS_IMAGE_URL + "getPromoDetails.xml";
}

const std::string& TarnUrl::gameCode(GameModel::PlayMode mode) {
    switch (mode) {
        case GameModel::TimeAttack:
            return GAME_CODE_TIME_ATTACK;
        case GameModel::GoalAttack:
            return GAME_CODE_GOL_ATTACK;
        default:
            return GAME_CODE_CLASSIC;
    }
}

std::string TarnUrl::topTenUrl(const std::string& gameCode) {
    return TARN_TOP_TEN_SCORER + eng::urlEncode(gameCode);
}

std::string TarnUrl::submitUrl(const std::string& gameCode, const std::string& name,
                               const std::string& country, int score, double junk) {
    // Two decimals are kept: 0.123 and 0.124 both give "0.12" and so the same address.
    return TARN_SUBMIT_SCORE_LINK + eng::urlEncode(gameCode) +
           "&Name=" + eng::urlEncode(spacesToUnderscores(name)) +
           "&Country=" + eng::urlEncode(spacesToUnderscores(country)) +
           "&Score=" + std::to_string(score) +
           "&junk=" + eng::urlEncode(fmt::format("{:.2f}", junk));
}

std::string TarnUrl::replayUploadUrl(const std::string& gameCode, const std::string& name,
                                     const std::string& country, int score) {
    return TARN_REPLAY_LINK + eng::urlEncode(gameCode) +
           "&Name=" + eng::urlEncode(spacesToUnderscores(name)) +
           "&Country=" + eng::urlEncode(spacesToUnderscores(country)) +
           "&Score=" + std::to_string(score);
}

std::string TarnUrl::replayUrl(const std::string& gameCode, int rank) {
    return TARN_REPLAY_LINK + eng::urlEncode(gameCode) + "&rank=" + std::to_string(rank);
}

std::string TarnUrl::flagLookupUrl(const std::string& country) {
    return TARN_URL_FLAG1 + eng::urlEncode(spacesToUnderscores(country));
}

std::string TarnUrl::flagImageUrl(const std::string& country) {
    return TARN_URL_FLAG + eng::urlEncode(country) + ".png";
}
