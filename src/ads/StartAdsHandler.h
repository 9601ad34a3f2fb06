// The launch scene's ad component and the ad settings. At creation it registers the reminder
// notification, asks the ad configuration server how this app is to advertise, stores the
// answer as the settings below, and loads "MainMenu" once the start-of-app interstitial
// attempt is over.
//
// The settings: built-in defaults (TarnAdsId and the statics here) until the server's first
// answer is stored; each accessor reads its stored key at every call.
//     RequestTarnAdsFull: StartAdsHandler::GetGoogleId(), IsShowFacebook(), ...
#pragma once

#include <cstddef>
#include <string>

#include "ads/TarnAdsId.h"
#include "engine/core/Component.h"
#include "engine/core/LaunchValues.h"

namespace eng {
class Engine;
class GameObject;
class Routine;
}  // namespace eng

class StartAdsHandler : public eng::Component {
  public:
    // Test mode, set on the scene object; the accessors see it once the component exists.
    bool mIsTestEnable = false;
    // FACEBOOK_ID, GOOGLE_INTERESTITIAL, GOOGLE_BANNER: defaults of the stored ids; in test
    // mode the first network's become its test ids. mGoogleShowPercentage: numbers of the
    // shuffle bag up to this + 1 prefer the first network; not stored.
#define START_ADS_HANDLER_STATICS(X)                                      \
    X(bool, mIsTestStatic, false)                                         \
    X(std::string, FACEBOOK_ID, TarnAdsId::FACEBOOK_ID)                   \
    X(std::string, GOOGLE_INTERESTITIAL, TarnAdsId::GOOGLE_INTERESTITIAL) \
    X(std::string, GOOGLE_BANNER, TarnAdsId::GOOGLE_BANNER)               \
    X(int, mGoogleShowPercentage, 11)                                     \
    X(std::string, mSceneName, "MainMenu")                                \
    X(bool, mStopStartAds, false)
    START_ADS_HANDLER_STATICS(LAUNCH_STATIC)

    // The stored keys.
    static inline const std::string KEY_GOOGLE_AD = "GOOGLE_AD";
    static inline const std::string KEY_GOOGLE_BANNER_ID = "GOOGLE_BANNER_ID";
    static inline const std::string KEY_FACEBOOK_ID = "FACEBOOK_ID";
    static inline const std::string KEY_FACEBOOK_SHOW_STATUS = "FACEBOOK_SHOW_STATUS";
    static inline const std::string KEY_WAIT_FOR_GOOGLE_AD = "WAIT_FOR_GOOGLE_AD";
    static inline const std::string KEY_FBSTART_STATUS = "FBSTART_STATUS";

    // Where the configuration is asked for on the ad configuration server.
    static inline const std::string CONFIG_PATH =
        "/admin/status_files/get_ads_visibility_status.php";
    // An answer longer than this is no configuration and is not read.
    static constexpr std::size_t MAX_CONFIG_BYTES = 16 * 1024;
    // Ids this long or shorter are not taken.
    static constexpr std::size_t MIN_ID_LENGTH = 11;

    static std::string GetGoogleId();
    static std::string GetGoogleBannerId();
    static std::string GetFacebookId();
    // Callers treat it as on when it contains "1".
    static std::string IsShowFacebook();
    static bool IsWaitForGoogleAd();
    static int IsShowFbOnStart();
    static int GetGoogleShowPercentage() {
        return mGoogleShowPercentage;
    }

    // Loads mSceneName: the ad-finished event's receiver.
    void callBackFromGoogleAds();
    // Asks for an interstitial the first time only.
    void adsLoaded();

    // The configuration request: the server's address with this app's id and version.
    static std::string configUrl(const std::string& server, const std::string& packageId,
                                 const std::string& version);
    // Stores what a configuration answer says; false when it stores nothing.
    static bool applyConfiguration(const std::string& answer);

    void awake() override;

    // The built-in defaults again (a new run, tests).
    LAUNCH_VALUES(START_ADS_HANDLER_STATICS)

  private:
    eng::Routine ReadSeverAdsId();
    bool mAdsStatusEnumerator = false;  // the request routine is running
};

inline const eng::LaunchValues kStartAdsHandlerLaunchValues{
    "StartAdsHandler", &StartAdsHandler::resetToLaunchValues, &StartAdsHandler::listLaunchValues};

// The launch scene's "StartAdsHandler" object; test mode from the setting ads_test_mode.
eng::GameObject& makeStartAdsHandler(eng::Engine& engine);
