#include "ads/RequestTarnAdsFull.h"

#include <exception>

#include "ads/GoogleAdBanner.h"
#include "ads/StartAdsHandler.h"
#include "ads/TarnAdsId.h"
#include "android/AlertHandlerPlugin.h"
#include "android/RunScope.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"

namespace {

eng::Engine& engine() {
    return eng::Engine::instance();
}

}  // namespace

namespace {
// Only the type matters: it is the key that beginsNewRun is called with.
struct AdsRun {};
}  // namespace

void RequestTarnAdsFull::beginRunIfNew() {
    if (!platform::beginsNewRun<AdsRun>()) return;
    // What an earlier run left in the statics of the ad components.
    InterstitialAds::resetToLaunchValues();
    resetToLaunchValues();
    GoogleAdBanner::resetToLaunchValues();
    StartAdsHandler::resetToLaunchValues();
}

// Searches the scene by object name and returns null when there is no engine or no handler object,
// so callers must check.
RequestTarnAdsFull* RequestTarnAdsFull::GetInstance() {
    eng::Engine* e = eng::Engine::tryInstance();
    if (!e) return nullptr;
    eng::GameObject* object = e->find(HANDLER_OBJECT);
    return object ? object->getComponentInChildren<RequestTarnAdsFull>() : nullptr;
}

void RequestTarnAdsFull::awake() {
    // Has to come first: a reset would wipe the host and main object that are stored below.
    beginRunIfNew();
    engine().keepAcrossLoads(gameObject());
    mMainObject = &gameObject();
    mRoutineHost = this;
    startRoutine(LoadingIconRoutine());
    try {
        AdNetworks::first().initialise(TarnAdsId::APP_ID);
    } catch (const std::exception& e) {
        // Not fatal: the interstitial request below is still tried, and its own failure is what
        // the start-of-app routine looks at.
        eng::logWarn("the first ad network did not start: {}", e.what());
    }
    LoadGoogle();
    startRoutine(StartOfAppRoutine());
    // With the second network off its failure flags stay clear, so StartOfAppRoutine keeps polling
    // even after the first network has failed.
    if (IsFacebookOn()) LoadFacebookAds();
    engine().sceneLoaded.add(this, &RequestTarnAdsFull::OnSceneLoaded);
    mSubscribed = true;
}

void RequestTarnAdsFull::onDestroy() {
    // The flag is set at the very end of awake, so an awake that did not finish leaves nothing to
    // remove.
    if (mSubscribed) engine().sceneLoaded.remove(this, &RequestTarnAdsFull::OnSceneLoaded);
    if (_GoogleBannerTopAd) _GoogleBannerTopAd->Dispose();
    if (interstitialAd) interstitialAd->destroy();
}

// A '1' anywhere in the setting turns the network on: "01" is on, "0" and an empty string are off.
bool RequestTarnAdsFull::IsFacebookOn() const {
    return StartAdsHandler::IsShowFacebook().find('1') != std::string::npos;
}

bool RequestTarnAdsFull::IsGoogleAdLoaded() const {
    return interstitial && interstitial->isLoaded();
}

void RequestTarnAdsFull::LoadGoogle() {
    try {
        // A loaded ad is kept. One that is still loading does not count as loaded and is destroyed
        // and requested afresh.
        if (IsGoogleAdLoaded()) return;
        if (interstitial) interstitial->destroy();
        interstitial = AdNetworks::first().createInterstitial(StartAdsHandler::GetGoogleId());
        interstitial->mOnFailed.add("first-failed", [](const std::string& error) {
            eng::logInfo("interstitial of the first network not loaded: {}", error);
            mIsGoogleFailedForStart = true;
            mIsAdmobFailed = true;
        });
        // Closing belongs to whichever component runs the ads then, found again at the time.
        interstitial->mOnClosed.add("first-closed", [] {
            // An ad that has closed means the start-of-app attempt is past, so waiting receivers
            // may now be told.
            mIsStopExit = false;
            if (RequestTarnAdsFull* self = mRoutineHost.get()) self->LoadGoogle();
            HandleAdsExit();
        });
        interstitial->load();
    } catch (const std::exception& e) {
        eng::logWarn("interstitial of the first network: {}", e.what());
        // A throw counts as a failed load, so the start-of-app routine sees it the same way.
        mIsGoogleFailedForStart = true;
        mIsAdmobFailed = true;
    }
}

// Replaces the current ad without checking whether it is loaded, unlike LoadGoogle; callers do
// this only at startup or when isFacebookAdLoaded is false.
void RequestTarnAdsFull::LoadFacebookAds() {
    try {
        if (interstitialAd) interstitialAd->destroy();
        interstitialAd = AdNetworks::second().createInterstitial(StartAdsHandler::GetFacebookId());
        interstitialAd->mOnLoaded.add(
            "second-loaded", [this] { isFacebookAdLoaded = true; }, this);
        interstitialAd->mOnFailed.add(
            "second-failed",
            [this](const std::string& error) {
                eng::logInfo("interstitial of the second network not loaded: {}", error);
                isFacebookAdLoaded = false;
                mISFbFailed = true;
                mIsFbFailedForStart = true;
            },
            this);
        interstitialAd->mOnClosed.add(
            "second-closed",
            [this] {
                mIsStopExit = false;
                // Cleared before the reload, because the new ad loads in its own time and
                // ShowInterstitial would otherwise take it for ready.
                isFacebookAdLoaded = false;
                LoadFacebookAds();
                HandleAdsExit();
            },
            this);
        interstitialAd->mOnImpression.add("second-impression",
                                          [] { eng::logInfo("interstitial impression"); });
        interstitialAd->mOnClicked.add("second-click",
                                       [] { eng::logInfo("interstitial clicked"); });
        interstitialAd->load();
    } catch (const std::exception& e) {
        eng::logWarn("interstitial of the second network: {}", e.what());
        isFacebookAdLoaded = false;
        mISFbFailed = true;
        mIsFbFailedForStart = true;
    }
}

void RequestTarnAdsFull::ShowFacebookAds() {
    if (isFacebookAdLoaded && interstitialAd) interstitialAd->show();
}

void RequestTarnAdsFull::StartGuard() {
    // For GUARD_SECONDS from now further requests end at once without an ad. The period is timed
    // and does not depend on when the ad closes.
    mIsAdsShown = true;
    startRoutine(GuardRoutine());
}

eng::Routine RequestTarnAdsFull::GuardRoutine() {
    co_await eng::WaitSeconds{GUARD_SECONDS};
    mIsAdsShown = false;
}

// Makes one attempt to show an ad. The first network is used when only it is loaded or when the
// draw favours it; the second is shown only if it is switched on and the argument is 1. Paths that
// show nothing call HandleAdsExit themselves, while a shown ad does so on closing.
void RequestTarnAdsFull::ShowInterstitial(int mIsShowFbForStart) {
    // Whether this request put an interstitial on screen; one that did not is over at once.
    bool shown = false;
    try {
        const int threshold = StartAdsHandler::GetGoogleShowPercentage();
        if (mIsAdsShown) {
            HandleAdsExit();
        } else {
            const int r = GetRandomNumber();
            const bool facebookOn = IsFacebookOn();
            // r runs from 1 to 10, so a threshold of 6 gives the first network the draws 1 to 7,
            // seven in ten, when both are loaded.
            if (IsGoogleAdLoaded() && (!isFacebookAdLoaded || r <= threshold + 1)) {
                StartGuard();
                interstitial->show();
                shown = true;
                // Uses the time the first network's ad is on screen to get the second network
                // ready for the next request.
                if (!isFacebookAdLoaded && facebookOn) LoadFacebookAds();
            } else {
                if (!IsGoogleAdLoaded()) LoadGoogle();
                if (isFacebookAdLoaded) {
                    StartGuard();
                    if (facebookOn && mIsShowFbForStart == 1) {
                        ShowFacebookAds();
                        shown = true;
                    } else {
                        HandleAdsExit();
                    }
                } else {
                    if (facebookOn && mIsShowFbForStart == 1) LoadFacebookAds();
                    HandleAdsExit();
                }
            }
        }
    } catch (const std::exception& e) {
        eng::logWarn("interstitial request: {}", e.what());
        shown = false;
        // Ends the attempt even on an error, so the requester is not left waiting.
        HandleAdsExit();
    }
    // Once the start-of-app attempt is over, an attempt that shows nothing ends the hold on
    // the ad-finished event: otherwise a start-of-app request that chose the second network
    // without showing it would keep every later requester waiting until some ad closed.
    if (!shown && _mIsFirstAd) mIsStopExit = false;
}

// Draws 1 to 10 like cards from a deck: digits already in mUsedNumbers are drawn again, which
// spreads the values evenly over ten calls. After 40 rejected draws in a row a repeat is accepted,
// so the loop cannot go on for long.
int RequestTarnAdsFull::GetRandomNumber() {
    try {
        std::uniform_int_distribution<int> digit(0, 9);
        for (;;) {
            const int d = digit(mRandom);
            const char c = static_cast<char>('0' + d);
            if (mUsedNumbers.find(c) != std::string::npos) {
                if (mCounterForRandom <= 40) {
                    mCounterForRandom += 1;
                    // All ten places are used up, so a new round starts; the digit just drawn is
                    // thrown away and drawn again.
                    if (mUsedNumbers.size() >= 10) mUsedNumbers.clear();
                    continue;
                }
            }
            mCounterForRandom = 1;
            mUsedNumbers.push_back(c);
            return d + 1;
        }
    } catch (const std::exception&) {
        // Above the normal range, so for thresholds below 10 a loaded second network is chosen.
        return 11;
    }
}

// Only leaves a mark, so a requester is not called back from inside its own request. Several calls
// before the next delivery lead to one event.
void RequestTarnAdsFull::HandleAdsExit() {
    mIsSendCallback = true;
    eng::Engine* e = eng::Engine::tryInstance();
    exitFrame_ = e ? e->frameCount() : -1;
}

void RequestTarnAdsFull::update() {
    // Both networks' banners use the same edge, so the first one's is taken down as long as the
    // second one's is showing.
    if (GoogleAdBanner::mIsFacebookShowing && GoogleAdBanner::mIsAdmobLoaded && _GoogleBannerTopAd)
        _GoogleBannerTopAd->HideGoogleBannerFromUpdate();
    // An attempt that ended earlier in this frame still waits for the next one.
    if (!mIsSendCallback || engine().frameCount() <= exitFrame_) return;
    // The mark is used up even if ExitFromUpdate holds the event back; the receivers then stay
    // subscribed until a later HandleAdsExit.
    mIsSendCallback = false;
    ExitFromUpdate();
}

void RequestTarnAdsFull::ExitFromUpdate() {
    // Held back, receivers and all, until the start-of-app attempt is over.
    if (mIsStopExit || closedAd_.empty()) return;
    // Taken out before the call, so a receiver that subscribes again waits for the next attempt.
    closedAd_.raise(eng::Raise::Once);
}

// Polls until an interstitial is ready, both networks have failed or the count runs out. The
// counter starts at 1, so a WAIT_TIME of 10 would allow at most 19 ticks.
eng::Routine RequestTarnAdsFull::StartOfAppRoutine() {
    int counter = 1;
    while (!_mIsFirstAd && counter < 2 * WAIT_TIME && !(mISFbFailed && mIsAdmobFailed)) {
        // When the settings ask to wait for the first network, the second becomes eligible only at
        // counter 13, after 12 ticks.
        const bool facebookDue = isFacebookAdLoaded && StartAdsHandler::IsShowFbOnStart() == 1 &&
                                 IsFacebookOn() &&
                                 (!StartAdsHandler::IsWaitForGoogleAd() || counter >= 13);
        if (!_mIsFirstAd && (IsGoogleAdLoaded() || facebookDue)) {
            // Set before the call, because ShowInterstitial reads it to release the hold when it
            // shows nothing.
            _mIsFirstAd = true;
            ShowInterstitial(StartAdsHandler::IsShowFbOnStart());
        }
        co_await eng::WaitSeconds{START_TICK_SECONDS};
        if (mIsFbFailedForStart && mIsGoogleFailedForStart)
            counter = 100;
        else
            counter += 1;
    }
    // No ad was ready in time: the hold is released and the attempt ended, so screens waiting
    // since startup can go on. Setting _mIsFirstAd also stops the loading icon.
    if (!_mIsFirstAd) {
        mIsStopExit = false;
        HandleAdsExit();
        _mIsFirstAd = true;
    }
}

eng::Routine RequestTarnAdsFull::LoadingIconRoutine() {
    while (!_mIsFirstAd) {
        co_await eng::WaitSeconds{ICON_FRAME_SECONDS};
        // Checked again after the wait, so the icon is not touched once the start-of-app attempt
        // is over.
        if (_mIsFirstAd) break;
        AlertHandlerPlugin::ChangeIcon("loadingImage", "Progress/" + std::to_string(mCounter));
        // Counts from 1 to ICON_FRAMES and wraps: with 8 frames, 7 leads to 8 and 8 leads back to
        // 1.
        mCounter = mCounter % ICON_FRAMES + 1;
    }
}

void RequestTarnAdsFull::ShowHideGiftButton() {
    if (eng::GameObject* gift = engine().find("GiftButton")) gift->setActive(false);
}

void RequestTarnAdsFull::OnSceneLoaded(const std::string& aSceneName) {
    // Matches part of the name, so each scene whose name contains "MainGame" gets a bottom banner.
    if (aSceneName.find("MainGame") != std::string::npos) ShowBannerAds(false);
}

void RequestTarnAdsFull::ShowBannerAds(bool aIsTop) {
    GoogleAdBanner::mSizeOfbanner = GoogleAdBanner::BANNER_HEIGHT_50;
    try {
        if (_GoogleBannerTopAd) {
            _GoogleBannerTopAd->SetPosition(aIsTop);
        } else {
            // Stored before the request is made, because the refresh routine and a failed
            // second-network load both reach the banner through this pointer.
            _GoogleBannerTopAd = std::make_unique<GoogleAdBanner>(aIsTop);
            _GoogleBannerTopAd->SetPosition(aIsTop);
            _GoogleBannerTopAd->RequesGoogleAdBanner();
        }
        // Called without waiting for the load; HouseAdView remembers the wish and draws the strip
        // when the picture arrives.
        _GoogleBannerTopAd->ShowGoogleBannerAdd();
    } catch (const std::exception& e) {
        eng::logWarn("banner request: {}", e.what());
    }
}

void RequestTarnAdsFull::HideBannerAd() {
    if (_GoogleBannerTopAd) _GoogleBannerTopAd->HideGoogleBanner();
}

bool RequestTarnAdsFull::IsBannerVisible() {
    // Follows the first network's view only; showing the second network's banner does not set it.
    return GoogleAdBanner::mIsBannerVisible;
}

eng::GameObject& makeTarnAdsHandler(eng::Engine& engine) {
    // GetInstance finds the component by this object name, so the two must stay the same.
    eng::GameObject& object = engine.createObject(RequestTarnAdsFull::HANDLER_OBJECT);
    object.addComponent<RequestTarnAdsFull>();
    return object;
}
