#include "ads/GoogleAdBanner.h"

#include <exception>

#include "ads/RequestTarnAdsFull.h"
#include "ads/StartAdsHandler.h"
#include "ads/TarnAdsId.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"

namespace {

// Show and hide failures are the network's; the banner keeps what it has.
template <class Fn>
void ignoringFailures(Fn fn) {
    // A throw skips the remaining steps of fn, so callers set their flags before the call that may
    // throw.
    try {
        fn();
    } catch (const std::exception& e) {
        eng::logWarn("banner: {}", e.what());
    }
}

AdPosition position(bool top) {
    return top ? AdPosition::Top : AdPosition::Bottom;
}

}  // namespace

GoogleAdBanner::GoogleAdBanner(bool isTop) {
    mIsOnTop = isTop;
    _GooleAdPosition = position(isTop);
    // No view exists yet, so this only clears mIsShowingAds.
    HideGoogleBanner();
    // The routine runs on the ads component and not on this object; without a component there is
    // no periodic reload.
    if (!mIsShowOnGoogleAdmobBanner)
        if (RequestTarnAdsFull* host = RequestTarnAdsFull::mRoutineHost.get())
            host->startRoutine(RefreshRoutine());
}

GoogleAdBanner::~GoogleAdBanner() {
    Dispose();
    if (bannerView) bannerView->destroy();
}

void GoogleAdBanner::RequestBanner1() {
    if (bannerView) return;
    bannerView =
        AdNetworks::first().createBanner(StartAdsHandler::GetGoogleBannerId(), _GooleAdPosition);
    // A phone's SDK shows a banner once it has loaded; ours shows it only when asked, so it
    // is on screen after its load only when it was asked for and not hidden since. Marking it
    // showing whatever the timing would stop every later show request after a hide that came
    // before the picture.
    bannerView->mOnLoaded.add("banner-loaded", [this] {
        isShowing = mIsBannerVisible;
        mIsAdmobLoaded = true;
    });
    bannerView->mOnFailed.add("banner-failed", [](const std::string& error) {
        eng::logInfo("banner of the first network not loaded: {}", error);
        mIsAdmobLoaded = false;
    });
    bannerView->load();
    if (!mIsShowOnGoogleAdmobBanner) LoadBanner();
}

void GoogleAdBanner::SetPosition(bool aIsTop) {
    mIsOnTop = aIsTop;
    if (!bannerView) return;
    ignoringFailures([&] {
        if (aIsTop) {
            if (adViewAudience && adViewAudience->isAlive())
                adViewAudience->setPosition(AdPosition::Top);
            bannerView->setPosition(AdPosition::Top);
        } else {
            bannerView->setPosition(AdPosition::Bottom);
            if (adViewAudience && adViewAudience->isAlive())
                adViewAudience->setPosition(AdPosition::Bottom);
        }
    });
}

void GoogleAdBanner::ShowGoogleBannerAdd() {
    mIsShowingAds = true;
    ignoringFailures([&] {
        // A loaded second-network banner wins over the first. Setting the position is also what
        // brings it back on screen, because HouseAdView::setPosition drops the offset that
        // hideBoth applied.
        if (adViewAudience && adViewAudience->isAlive() && mIsFacebookLoaded) {
            mIsFacebookShowing = true;
            adViewAudience->setPosition(position(mIsOnTop));
            adViewAudience->show();
            return;
        }
        if (isShowing) return;
        isShowing = true;
        if (bannerView) {
            mIsBannerVisible = true;
            bannerView->show();
        }
    });
}

// The second network's view is moved away instead of hidden, and mIsFacebookLoaded stays set, so a
// later show can bring it back without a new load.
void GoogleAdBanner::hideBoth() {
    ignoringFailures([&] {
        if (adViewAudience && adViewAudience->isAlive()) {
            adViewAudience->setOffset(OFF_SCREEN_OFFSET);
            mIsFacebookShowing = false;
        }
        if (bannerView) {
            isShowing = false;
            mIsBannerVisible = false;
            bannerView->hide();
        }
    });
}

void GoogleAdBanner::HideGoogleBanner() {
    mIsShowingAds = false;
    hideBoth();
}

void GoogleAdBanner::HideOnlyGoogleBanner() {
    // Unlike HideGoogleBanner, this leaves the wanted flag alone while there is no view to hide.
    if ((adViewAudience && adViewAudience->isAlive()) || bannerView) mIsShowingAds = false;
    hideBoth();
}

// Called from RequestTarnAdsFull::update while the second network's banner covers the slot. It
// leaves mIsShowingAds set because a banner is still wanted; the early return makes the repeated
// calls cheap.
void GoogleAdBanner::HideGoogleBannerFromUpdate() {
    if (!bannerView || !isShowing) return;
    isShowing = false;
    mIsBannerVisible = false;
    ignoringFailures([&] { bannerView->hide(); });
}

void GoogleAdBanner::disposeView(const std::shared_ptr<AdView>& view) {
    if (!view) return;
    ignoringFailures([&] { view->destroy(); });
    // Its receivers hold the view before it; once it is gone they are not needed.
    view->forgetReceivers();
}

void GoogleAdBanner::LoadBanner() {
    // Both receivers below hold the old view, which keeps it alive until the new one has loaded or
    // failed.
    std::shared_ptr<AdView> old = adViewAudience;
    std::shared_ptr<AdView> view =
        AdNetworks::second().createBanner(TarnAdsId::FACEBOOK_BANNER_ID, position(mIsOnTop));
    adViewAudience = view;
    // The view belongs to this object, which outlives it: a raw pointer to the new view (it
    // stays in adViewAudience or is disposed, and then raises nothing) avoids a cycle.
    AdView* raw = view.get();
    view->mOnLoaded.add("audience-loaded", [this, old, raw] {
        // Read before HideOnlyGoogleBanner, which clears the flag; it is set again below if the
        // banner was wanted.
        const bool wanted = mIsShowingAds;
        HideOnlyGoogleBanner();
        disposeView(old);
        if (!wanted) return;
        mIsShowingAds = true;
        mIsFacebookShowing = true;
        mIsFacebookLoaded = true;
        ignoringFailures([&] {
            raw->setPosition(position(mIsOnTop));
            raw->show();
        });
    });
    view->mOnFailed.add("audience-failed", [old](const std::string& error) {
        eng::logInfo("banner of the second network not loaded: {}", error);
        const bool wanted = mIsShowingAds;
        disposeView(old);
        if (!wanted) return;
        // adViewAudience still points at the failed view, which is alive, so this flag is what
        // makes ShowGoogleBannerAdd fall through to the first network.
        mIsFacebookLoaded = false;
        mIsFacebookShowing = false;
        RequestTarnAdsFull::ShowBannerAds(mIsOnTop);
    });
    view->mOnImpression.add("audience-impression", [] { eng::logInfo("banner impression"); });
    view->mOnClicked.add("audience-click", [] { eng::logInfo("banner clicked"); });
    view->load();
}

void GoogleAdBanner::Dispose() {
    // The pointer is kept after disposal; the other methods test isAlive before they use it.
    if (adViewAudience && adViewAudience->isAlive()) disposeView(adViewAudience);
}

eng::Routine GoogleAdBanner::RefreshRoutine() {
    for (;;) {
        co_await eng::WaitSeconds{REFRESH_SECONDS};
        // Looked up after each wait, since the banner may have been released meanwhile. The wait
        // runs whether or not a banner shows: one brought up 25 s into it is reloaded 5 s later.
        GoogleAdBanner* banner = RequestTarnAdsFull::_GoogleBannerTopAd.get();
        if (banner && mIsShowingAds && (mIsFacebookShowing || banner->isShowing))
            banner->LoadBanner();
    }
}
