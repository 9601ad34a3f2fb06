// The app's one banner object, made by the first banner request and kept for the run. It
// places the first network's banner and, when the configuration gives the second network the
// banner priority, the second network's too (reloaded every 30 s while banners show), at the
// top or the bottom; the second's shows once it has loaded, the first's comes back when it
// fails. Screens reach it only through RequestTarnAdsFull::ShowBannerAds and HideBannerAd.
#pragma once

#include <memory>

#include "ads/AdNetwork.h"
#include "engine/core/LaunchValues.h"

namespace eng {
class Routine;
}

class GoogleAdBanner {
  public:
    static constexpr int BANNER_HEIGHT_50 = 50;
    // mIsShowOnGoogleAdmobBanner: banner priority, the first network's unless the
    // configuration says otherwise. mIsShowingAds: banners are wanted on screen (between a
    // show and a hide request). mSizeOfbanner: the second network's banner height in
    // reference pixels.
#define GOOGLE_AD_BANNER_STATICS(X)           \
    X(bool, mIsShowOnGoogleAdmobBanner, true) \
    X(bool, mIsShowingAds, false)             \
    X(bool, mIsOnTop, false)                  \
    X(bool, mIsFacebookLoaded, false)         \
    X(bool, mIsFacebookShowing, false)        \
    X(bool, mIsAdmobLoaded, false)            \
    X(bool, mIsBannerVisible, false)          \
    X(int, mSizeOfbanner, BANNER_HEIGHT_50)
    GOOGLE_AD_BANNER_STATICS(LAUNCH_STATIC)
    static constexpr double REFRESH_SECONDS = 30.0;
    // Where a hidden second-network banner goes: far below the screen.
    static constexpr float OFF_SCREEN_OFFSET = 10000.0f;

    std::shared_ptr<AdView> bannerView;
    AdPosition _GooleAdPosition = AdPosition::Bottom;
    bool isShowing = false;
    std::shared_ptr<AdView> adViewAudience;

    explicit GoogleAdBanner(bool isTop);
    ~GoogleAdBanner();
    GoogleAdBanner(const GoogleAdBanner&) = delete;
    GoogleAdBanner& operator=(const GoogleAdBanner&) = delete;

    void RequesGoogleAdBanner() {
        RequestBanner1();
    }
    void RequestBanner1();
    void SetPosition(bool aIsTop);
    void ShowGoogleBannerAdd();
    void HideGoogleBanner();
    void HideOnlyGoogleBanner();
    void HideGoogleBannerFromUpdate();
    void LoadBanner();
    // RequestTarnAdsFull is going: the second network's view goes with it.
    void Dispose();

    LAUNCH_VALUES(GOOGLE_AD_BANNER_STATICS)

  private:
    void hideBoth();
    static void disposeView(const std::shared_ptr<AdView>& view);
    static eng::Routine RefreshRoutine();
};

inline const eng::LaunchValues kGoogleAdBannerLaunchValues{
    "GoogleAdBanner", &GoogleAdBanner::resetToLaunchValues, &GoogleAdBanner::listLaunchValues};
