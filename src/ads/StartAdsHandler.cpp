#include "ads/StartAdsHandler.h"

#include <charconv>
#include <exception>
#include <stdexcept>

#include "ads/GoogleAdBanner.h"
#include "ads/RequestTarnAdsFull.h"
#include "ads/TarnAdsId.h"
#include "android/AlertHandlerPlugin.h"
#include "engine/core/Engine.h"
#include "engine/core/Http.h"
#include "engine/core/Log.h"

namespace {

eng::Prefs& prefs() {
    return eng::Engine::instance().prefs();
}

// A decimal integer, the whole text; throws otherwise (an empty value included).
int decimal(const std::string& text, const char* tag) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end)
        throw std::invalid_argument(std::string(tag) + " '" + text + "' is not an integer");
    return value;
}

std::string tagValue(const char* tag, const std::string& answer) {
    return AlertHandlerPlugin::LoadParsedXmlAndGetValue(tag, answer, false);
}

// For "\n <a> " the first kept character is at 2 and the last at 4, so 4 - 2 + 1 = 3 characters
// remain. Text made only of blanks gives an empty string.
std::string trimmed(const std::string& text) {
    constexpr const char* kSpace = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

// Test mode comes before the stored id, so an id the server sent earlier cannot replace the test
// unit. Otherwise the order is stored id, then default.
std::string StartAdsHandler::GetGoogleId() {
    if (mIsTestStatic) return TarnAdsId::GOOGLE_INTERESTITIAL_TEST;
    return prefs().getString(KEY_GOOGLE_AD, GOOGLE_INTERESTITIAL);
}

std::string StartAdsHandler::GetGoogleBannerId() {
    if (mIsTestStatic) return TarnAdsId::GOOGLE_BANNER_TEST;
    return prefs().getString(KEY_GOOGLE_BANNER_ID, GOOGLE_BANNER);
}

std::string StartAdsHandler::GetFacebookId() {
    return prefs().getString(KEY_FACEBOOK_ID, FACEBOOK_ID);
}

std::string StartAdsHandler::IsShowFacebook() {
    return prefs().getString(KEY_FACEBOOK_SHOW_STATUS, "1");
}

// Any stored text with a "1" in it means wait: "1" and "10" do, "0" does not. With nothing stored
// the answer is to wait.
bool StartAdsHandler::IsWaitForGoogleAd() {
    return prefs().getString(KEY_WAIT_FOR_GOOGLE_AD, "1").find('1') != std::string::npos;
}

int StartAdsHandler::IsShowFbOnStart() {
    return prefs().getInt(KEY_FBSTART_STATUS, 1);
}

void StartAdsHandler::awake() {
    // Must come first: a reset for a new run would otherwise undo the test ids and the test flag
    // set below.
    RequestTarnAdsFull::beginRunIfNew();
    if (mIsTestEnable) {
        GOOGLE_INTERESTITIAL = TarnAdsId::GOOGLE_INTERESTITIAL_TEST;
        GOOGLE_BANNER = TarnAdsId::GOOGLE_BANNER_TEST;
    }
    mIsTestStatic = mIsTestEnable;
    TarnAdsId::registerNotification();
    // Subscribed on every wake, whatever becomes of the configuration request, because this event
    // is what leads out of the launch scene.
    RequestTarnAdsFull::_mClosedAd.add(this, &StartAdsHandler::callBackFromGoogleAds);
    mAdsStatusEnumerator = true;
    startRoutine(ReadSeverAdsId());
}

void StartAdsHandler::callBackFromGoogleAds() {
    // An empty scene name means staying in the current scene.
    if (!mSceneName.empty()) eng::Engine::instance().loadScene(mSceneName);
}

void StartAdsHandler::adsLoaded() {
    if (mStopStartAds) return;
    // Set before the component is looked up, so the single attempt is used up even when no ad
    // component is found.
    mStopStartAds = true;
    if (RequestTarnAdsFull* ads = RequestTarnAdsFull::GetInstance()) ads->ShowInterstitial(1);
}

std::string StartAdsHandler::configUrl(const std::string& server, const std::string& packageId,
                                       const std::string& version) {
    // The id and version come from the platform: encoded, they can only be values.
    return server + CONFIG_PATH + "?urlversion=1&p=" + eng::urlEncode(packageId) +
           "&v=" + eng::urlEncode(version) + "&xml=1";
}

eng::Routine StartAdsHandler::ReadSeverAdsId() {
    eng::Engine& engine = eng::Engine::instance();
    AlertHandlerPlugin& bridge = AlertHandlerPlugin::GetInstance();
    std::string url;
    // Building the address may throw. The routine then ends without a request, and the game goes
    // on with the stored or default settings.
    try {
        url = configUrl(engine.settings().getString("ads_config_server"), bridge.GetPackageName(),
                        bridge.getApplicationVersionCode());
    } catch (const std::exception& e) {
        eng::logWarn("ad configuration: not asked for: {}", e.what());
        mAdsStatusEnumerator = false;
        co_return;
    }
    auto request = engine.http().get(url, {}, handle(), MAX_CONFIG_BYTES);
    co_await eng::WaitDownload{request};
    // Cleared as soon as the wait ends, before the result is looked at, so success and failure
    // both leave it false.
    mAdsStatusEnumerator = false;
    if (!request->ok()) {
        eng::logInfo("ad configuration: {} not loaded: {}", url, request->error());
        co_return;
    }
    applyConfiguration(request->body());
}

bool StartAdsHandler::applyConfiguration(const std::string& body) {
    ENG_WARN_RETURN_IF(body.size() > MAX_CONFIG_BYTES, false,
                       "ad configuration: an answer of {} bytes is no configuration", body.size());
    const std::string answer = trimmed(body);
    if (answer.find("ShowPerc") == std::string::npos) return false;
    try {
        if (decimal(tagValue("IsCheckUpdate", answer), "IsCheckUpdate") != 1) return false;
        const std::string googleFullAd = tagValue("GoogleFullAd", answer);
        const std::string googleBannerAd = tagValue("GoogleBannerAd", answer);
        const std::string fbUnitId = tagValue("FbUnitId", answer);
        const int isShowFb = decimal(tagValue("IsShowFB", answer), "IsShowFB");
        const int isDelayFb = decimal(tagValue("ISDelayFB", answer), "ISDelayFB");
        const int showPerc = decimal(tagValue("ShowPerc", answer), "ShowPerc");
        const int isShowFbOnStart = decimal(tagValue("IsShowFBonStart", answer), "IsShowFBonStart");
        const std::string bannerPriority = tagValue("BannerPriority", answer);

        GoogleAdBanner::mIsShowOnGoogleAdmobBanner = bannerPriority.find('a') == std::string::npos;
        eng::Prefs& p = prefs();
        if (googleFullAd.size() >= MIN_ID_LENGTH) p.setString(KEY_GOOGLE_AD, googleFullAd);
        if (fbUnitId.size() >= MIN_ID_LENGTH) p.setString(KEY_FACEBOOK_ID, fbUnitId);
        if (googleBannerAd.size() >= MIN_ID_LENGTH)
            p.setString(KEY_GOOGLE_BANNER_ID, googleBannerAd);
        p.setString(KEY_WAIT_FOR_GOOGLE_AD, std::to_string(isDelayFb));
        p.setString(KEY_FACEBOOK_SHOW_STATUS, std::to_string(isShowFb));
        mGoogleShowPercentage = showPerc;
        p.setInt(KEY_FBSTART_STATUS, isShowFbOnStart);
        return true;
    } catch (const std::exception& e) {
        eng::logWarn("ad configuration: nothing stored: {}", e.what());
        return false;
    }
}

eng::GameObject& makeStartAdsHandler(eng::Engine& engine) {
    eng::GameObject& object = engine.createObject("StartAdsHandler");
    object.addComponent<StartAdsHandler>().mIsTestEnable =
        engine.settings().getBool("ads_test_mode");
    return object;
}
