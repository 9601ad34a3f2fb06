// The one ad component of the run, on the kept object "TarnAdsHandler": the interstitials of
// both networks, the start-of-app interstitial, the choice of network for every later request,
// the 4-second guard after a shown interstitial, the banner entry points, and the loading icon
// while the launch waits for the start-of-app interstitial.
//
// A requester subscribes to the ad-finished event and asks; the event comes one frame after the
// attempt is over (an interstitial closed, or none was shown), and is then emptied:
//     RequestTarnAdsFull::_mClosedAd.add(this, &PlayingGame::AdClosed);
//     RequestTarnAdsFull::GetInstance()->ShowInterstitial(1);
#pragma once

#include <memory>
#include <random>
#include <string>

#include "ads/AdNetwork.h"
#include "ads/GoogleAdBanner.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/LaunchValues.h"
#include "engine/core/Ref.h"
#include "gameplay/Ports.h"

namespace eng {
class Engine;
class GameObject;
class Routine;
}  // namespace eng

class RequestTarnAdsFull : public eng::Component, public InterstitialAds {
  public:
    using AdClosedDelegate = eng::Sink<>;

    // interstitial: the first network's interstitial; the second's is per component.
    // The ad-finished event, consumed by each raise, is InterstitialAds::_mClosedAd.
    // mIsStopExit holds it back until the start-of-app attempt is over. mIsAdsShown: an
    // interstitial was shown (or chosen) less than 4 s ago. _mIsFirstAd: the start-of-app
    // attempt is over. mMainObject, mRoutineHost: the kept object and its component.
    // _GoogleBannerTopAd: the banner object, made by the first banner request.
#define REQUEST_TARN_ADS_PUBLIC_STATICS(X)          \
    X(std::shared_ptr<AdView>, interstitial, )      \
    X(bool, mIsSendCallback, false)                 \
    X(bool, mIsStopExit, true)                      \
    X(bool, mIsAdsShown, false)                     \
    X(bool, _mIsFirstAd, false)                     \
    X(bool, mIsAdmobFailed, false)                  \
    X(bool, mIsGoogleFailedForStart, false)         \
    X(bool, mISFbFailed, false)                     \
    X(bool, mIsFbFailedForStart, false)             \
    X(eng::Ref<eng::GameObject>, mMainObject, )     \
    X(eng::Ref<RequestTarnAdsFull>, mRoutineHost, ) \
    X(std::unique_ptr<GoogleAdBanner>, _GoogleBannerTopAd, )
    REQUEST_TARN_ADS_PUBLIC_STATICS(LAUNCH_STATIC)
    std::shared_ptr<AdView> interstitialAd;
    bool isFacebookAdLoaded = false;

    // Seconds the start-of-app attempt may last: it checks 2 x WAIT_TIME - 1 times, 0.5 s apart.
    int WAIT_TIME = 9;
    // The shuffle bag: digits drawn in this block of ten, and repeated draws in a row.
    std::string mUsedNumbers;
    int mCounterForRandom = 1;
    // Frame of the loading icon, 1 to 11.
    int mCounter = 1;

    static constexpr double GUARD_SECONDS = 4.0;
    static constexpr double START_TICK_SECONDS = 0.5;
    static constexpr double ICON_FRAME_SECONDS = 0.2;
    static constexpr int ICON_FRAMES = 11;

    // The kept object that carries it, as built and as found.
    static constexpr const char* HANDLER_OBJECT = InterstitialAds::OBJECT;
    // The component on "TarnAdsHandler" or one of its children; null when there is none.
    static RequestTarnAdsFull* GetInstance();

    // A request for an interstitial; the second network is only shown or loaded when the
    // argument is 1.
    void ShowInterstitial(int mIsShowFbForStart) override;
    static void SetEventToNull() {
        closedAd_.removeAll();
    }

    void LoadGoogle();
    void LoadFacebookAds();
    void ShowFacebookAds();
    bool IsGoogleAdLoaded() const;
    bool IsAdLoaded() const {
        return IsGoogleAdLoaded();
    }
    // Hides the scene object "GiftButton" when there is one.
    void ShowHideGiftButton();

    // Banner entry points.
    static void ShowBannerAds(bool aIsTop);
    static void HideBannerAd();
    static void HideLargeBannerAd() {
        HideBannerAd();
    }
    static bool IsBannerVisible();

    // Finishes an attempt: the ad-finished event comes at the next frame.
    static void HandleAdsExit();
    // 1 to 10, each once in every block of ten draws; 11 when drawing fails.
    int GetRandomNumber();
    // Seeds the shuffle bag (tests); it is seeded from the system otherwise.
    void seedRandom(unsigned seed) {
        mRandom.seed(seed);
    }

    void awake() override;
    void update() override;
    void onDestroy() override;

    // Forgets what an earlier run left in its statics (each ad component's own list resets
    // that component's).
    // exitFrame_ is private, declared below.
#define REQUEST_TARN_ADS_PRIVATE_STATICS(X) X(long, exitFrame_, -1)
#define REQUEST_TARN_ADS_STATICS(X) \
    REQUEST_TARN_ADS_PUBLIC_STATICS(X) REQUEST_TARN_ADS_PRIVATE_STATICS(X)
    LAUNCH_VALUES(REQUEST_TARN_ADS_STATICS)
    // Resets them once at the start of each run, whichever ad component wakes first.
    static void beginRunIfNew();

  private:
    void ExitFromUpdate();
    void OnSceneLoaded(const std::string& aSceneName);
    void StartGuard();
    bool IsFacebookOn() const;
    eng::Routine StartOfAppRoutine();
    eng::Routine LoadingIconRoutine();
    eng::Routine GuardRoutine();

    std::mt19937 mRandom{std::random_device{}()};
    REQUEST_TARN_ADS_PRIVATE_STATICS(LAUNCH_STATIC)
    bool mSubscribed = false;
};

inline const eng::LaunchValues kRequestTarnAdsFullLaunchValues{
    "RequestTarnAdsFull", &RequestTarnAdsFull::resetToLaunchValues,
    &RequestTarnAdsFull::listLaunchValues};

// The kept "TarnAdsHandler" object with its component, for the launch scene.
eng::GameObject& makeTarnAdsHandler(eng::Engine& engine);
