// The app's one banner object, made by the first banner request and kept for the run. It
// places the first network's banner and, when the configuration gives the second network the
// banner priority, the second network's too (reloaded every 30 s while banners show), at the
// top or the bottom; the second's shows once it has loaded, the first's comes back when it
// fails. Screens reach it only through RequestTarnAdsFull::ShowBannerAds and HideBannerAd.
#pragma once

#include <memory>

#include "ads/AdNetwork.h"

namespace eng {
class Routine;
}

class GoogleAdBanner {
  public:
    // Banner priority: the first network's unless the configuration says otherwise.
    static inline bool mIsShowOnGoogleAdmobBanner = true;
    // Banners are wanted on screen (between a show and a hide request).
    static inline bool mIsShowingAds = false;
    static inline bool mIsOnTop = false;
    static inline bool mIsFacebookLoaded = false;
    static inline bool mIsFacebookShowing = false;
    static inline bool mIsAdmobLoaded = false;
    static inline bool mIsBannerVisible = false;
    // The second network's banner height in reference pixels.
    static inline int mSizeOfbanner = 50;
    static constexpr int BANNER_HEIGHT_50 = 50;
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

    void RequesGoogleAdBanner() { RequestBanner1(); }
    void RequestBanner1();
    void SetPosition(bool aIsTop);
    void ShowGoogleBannerAdd();
    void HideGoogleBanner();
    void HideOnlyGoogleBanner();
    void HideGoogleBannerFromUpdate();
    void LoadBanner();
    // RequestTarnAdsFull is going: the second network's view goes with it.
    void Dispose();

    static void resetToLaunchValues();

  private:
    void hideBoth();
    static void disposeView(const std::shared_ptr<AdView>& view);
    static eng::Routine RefreshRoutine();
};
