// The ids under which the two ad networks serve this app, and the app's reminder
// notification. Every id is a setting (ad_app_id, ad_first_interstitial, ...); configure()
// takes them from the running settings, keeping the built-in id for one that is not in its
// network's form.
//
//     TarnAdsId::configure(engine.settings());
//     network.initialise(TarnAdsId::APP_ID);
#pragma once

#include <string>
#include <string_view>

namespace eng {
class Settings;
}

class TarnAdsId {
  public:
    // The built-in id of a setting. The ids start as the built-in ones, initialised here in the
    // header, so that statics defined after them (the ad handler's defaults, which copy them)
    // see them filled whatever order the program's files are initialised in.
    static std::string builtIn(const char* key);

    // The first network: "ca-app-pub-", 16 digits, "~" (the app) or "/" (a unit), 10 digits.
    static inline std::string APP_ID = builtIn("ad_app_id");
    static inline std::string GOOGLE_INTERESTITIAL = builtIn("ad_first_interstitial");
    static inline std::string GOOGLE_BANNER = builtIn("ad_first_banner");
    // The units the first network answers with its test creatives.
    static inline std::string GOOGLE_INTERESTITIAL_TEST = builtIn("ad_first_interstitial_test");
    static inline std::string GOOGLE_BANNER_TEST = builtIn("ad_first_banner_test");
    // The second network: 16 digits, "_", 16 digits.
    static inline std::string FACEBOOK_ID = builtIn("ad_second_interstitial");
    static inline std::string FACEBOOK_BANNER_ID = builtIn("ad_second_banner");

    // Fills the ids from the settings; an id not in its form is logged and the built-in kept.
    static void configure(const eng::Settings& settings);

    // The forms of the ids.
    static bool isFirstNetworkAppId(std::string_view id);
    static bool isFirstNetworkUnitId(std::string_view id);
    static bool isSecondNetworkId(std::string_view id);

    // The reminder notification, registered once a launch.
    static void registerNotification();

    TarnAdsId() = delete;
};
