#include "ads/TarnAdsId.h"

#include <algorithm>

#include "android/AlertHandlerPlugin.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"

namespace {

bool digits(std::string_view s, std::size_t n) {
    return s.size() == n &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool firstNetworkId(std::string_view id, char separator) {
    constexpr std::string_view kPrefix = "ca-app-pub-";
    if (!id.starts_with(kPrefix)) return false;
    id.remove_prefix(kPrefix.size());
    // After the prefix there must be 16 + 1 + 10 = 27 characters. The length is tested first,
    // which keeps the index 16 and both substr calls within the text.
    return id.size() == 27 && id[16] == separator && digits(id.substr(0, 16), 16) &&
           digits(id.substr(17), 10);
}

}  // namespace

bool TarnAdsId::isFirstNetworkAppId(std::string_view id) {
    return firstNetworkId(id, '~');
}

bool TarnAdsId::isFirstNetworkUnitId(std::string_view id) {
    return firstNetworkId(id, '/');
}

bool TarnAdsId::isSecondNetworkId(std::string_view id) {
    // 16 + 1 + 16 = 33 characters, with the underscore at index 16; again the length test guards
    // the indexing.
    return id.size() == 33 && id[16] == '_' && digits(id.substr(0, 16), 16) &&
           digits(id.substr(17), 16);
}

std::string TarnAdsId::builtIn(const char* key) {
    return eng::Settings().getString(key);
}

void TarnAdsId::configure(const eng::Settings& settings) {
    // Default-constructed settings hold the built-in ids, so they serve as the fallback for
    // whatever the running settings got wrong.
    const eng::Settings builtIn;
    // Each id is judged alone: a rejected banner id does not touch the interstitial next to it.
    // The fallback is not checked again, so a new built-in id has to be in the right form itself.
    auto take = [&](std::string& field, const char* key, bool (*form)(std::string_view)) {
        std::string id = settings.getString(key);
        if (!form(id)) {
            eng::logWarn("setting {} = '{}' is not an id of its network; the built-in id is used",
                         key, id);
            id = builtIn.getString(key);
        }
        field = std::move(id);
    };
    // App and unit ids differ only in the separator, so an app id entered as a unit, or the
    // reverse, is caught by the form passed here.
    take(APP_ID, "ad_app_id", isFirstNetworkAppId);
    take(GOOGLE_INTERESTITIAL, "ad_first_interstitial", isFirstNetworkUnitId);
    take(GOOGLE_BANNER, "ad_first_banner", isFirstNetworkUnitId);
    take(GOOGLE_INTERESTITIAL_TEST, "ad_first_interstitial_test", isFirstNetworkUnitId);
    take(GOOGLE_BANNER_TEST, "ad_first_banner_test", isFirstNetworkUnitId);
    take(FACEBOOK_ID, "ad_second_interstitial", isSecondNetworkId);
    take(FACEBOOK_BANNER_ID, "ad_second_banner", isSecondNetworkId);
}

void TarnAdsId::registerNotification() {
    AlertHandlerPlugin::RegisterNotification("Pin Rally", "Lets play pin rally",
                                             "Lets play pin rally", "1");
}
