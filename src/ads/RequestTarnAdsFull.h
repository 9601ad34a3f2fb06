// The app's one interstitial and banner component, on the persistent object "TarnAdsHandler"
// made by the launch scene. A requester subscribes to the ad-finished event and asks for an
// interstitial; whether one was shown or not, the event comes one frame after the attempt is
// over, on the main loop, and forgets its subscribers once raised:
//
//     RequestTarnAdsFull::_mClosedAd.addUnique(this, &PlayingGame::AdClosed);
//     if (auto* ads = RequestTarnAdsFull::GetInstance()) ads->ShowInterstitial(1);
//
// No ad network runs on the desktop: an attempt shows nothing and is over at once.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/LaunchValues.h"

namespace eng {
class Engine;
class GameObject;
}  // namespace eng

class RequestTarnAdsFull : public eng::Component {
  public:
    using AdClosedDelegate = eng::Sink<>;

  private:
    static inline eng::Signal<> closedAd_;

  public:
    // The ad-finished event. Raised one frame after an attempt ends, then emptied.
    static inline AdClosedDelegate _mClosedAd{closedAd_};
    // An attempt ended and the event is due at the next frame.
    static inline bool mIsSendCallback = false;

    // The component on "TarnAdsHandler" or its children; none when the object is missing.
    static RequestTarnAdsFull* GetInstance();

    void awake() override;
    void update() override;

    // Asks for an interstitial; 1 lets the second ad network take part.
    void ShowInterstitial(int mIsShowFbForStart);
    // Removes every subscriber of the ad-finished event.
    static void SetEventToNull() { closedAd_.removeAll(); }

    // Banner entry points: a banner at the top or the bottom of the screen, and none.
    void ShowBannerAds(bool aIsTop);
    void HideBannerAd();

    // Resets the statics to what a fresh process has.
    static void resetToLaunchValues();

  private:
    // Ends the attempt: the event goes out at the first frame after this one.
    void HandleAdsExit();
    void ExitFromUpdate();
    long exitFrame_ = -1;
};

inline const eng::LaunchValues kRequestTarnAdsFullLaunchValues{
    "RequestTarnAdsFull", &RequestTarnAdsFull::resetToLaunchValues};

// The persistent "TarnAdsHandler" object with its component, for the launch scene.
eng::GameObject& makeTarnAdsHandler(eng::Engine& engine);
