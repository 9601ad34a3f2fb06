// Banners on the scripted networks: the first network's priority (one view, moved, hidden and
// shown, no refresh), the second network's (it replaces the first's once loaded, goes off
// screen when hidden, is reloaded every 30 s, falls back to the first's when it fails), the
// rule that the first's never stays under the second's, and "MainGame" at the bottom.
#include "AdsFixture.h"

namespace {

class Banners : public AdsFixture {
  protected:
    void SetUp() override {
        launch();
        failBothAtLaunch();
    }
    GoogleAdBanner& banner() { return *RequestTarnAdsFull::_GoogleBannerTopAd; }
};

TEST_F(Banners, WithTheFirstNetworksPriorityOneViewIsMovedShownAndHidden) {
    RequestTarnAdsFull::ShowBannerAds(true);
    ASSERT_EQ(first.banners.size(), 1u);
    ScriptedAdView& view = *first.banner();
    EXPECT_EQ(view.unit, TarnAdsId::GOOGLE_BANNER);
    EXPECT_EQ(view.position, AdPosition::Top);
    EXPECT_TRUE(view.visible());
    EXPECT_TRUE(RequestTarnAdsFull::IsBannerVisible());
    view.finishLoad();

    RequestTarnAdsFull::ShowBannerAds(false);
    EXPECT_EQ(first.banners.size(), 1u) << "moved, not made again";
    EXPECT_EQ(view.position, AdPosition::Bottom);
    EXPECT_TRUE(view.visible());

    RequestTarnAdsFull::HideBannerAd();
    EXPECT_FALSE(view.visible());
    EXPECT_FALSE(RequestTarnAdsFull::IsBannerVisible());
    EXPECT_FALSE(GoogleAdBanner::mIsShowingAds);
    RequestTarnAdsFull::ShowBannerAds(true);
    EXPECT_TRUE(view.visible());
    EXPECT_EQ(view.position, AdPosition::Top);

    runFor(61);
    EXPECT_TRUE(second.banners.empty()) << "no second-network view, no refresh";
}

TEST_F(Banners, EveryLoadOfMainGameShowsTheBannerAtTheBottom) {
    for (int i = 0; i < 2; ++i) {
        RequestTarnAdsFull::ShowBannerAds(true);
        RequestTarnAdsFull::HideBannerAd();
        engine().loadSceneNow("MainGame");
        ASSERT_EQ(first.banners.size(), 1u);
        EXPECT_TRUE(first.banner()->visible()) << "load " << i;
        EXPECT_EQ(first.banner()->position, AdPosition::Bottom);
        engine().loadSceneNow("MainMenu");
    }
}

TEST_F(Banners, WithTheSecondNetworksPriorityItsViewReplacesTheFirstsAndIsRefreshed) {
    GoogleAdBanner::mIsShowOnGoogleAdmobBanner = false;
    RequestTarnAdsFull::ShowBannerAds(false);
    ASSERT_EQ(first.banners.size(), 1u);
    ASSERT_EQ(second.banners.size(), 1u);
    EXPECT_EQ(second.banner()->unit, TarnAdsId::FACEBOOK_BANNER_ID);
    EXPECT_TRUE(first.banner()->visible()) << "until the second network's has loaded";
    first.banner()->finishLoad();

    second.banner()->finishLoad();
    EXPECT_TRUE(second.banner()->visible());
    EXPECT_EQ(second.banner()->position, AdPosition::Bottom);
    EXPECT_FALSE(first.banner()->visible());
    EXPECT_TRUE(GoogleAdBanner::mIsFacebookShowing);

    // The first network's SDK shows its banner by itself once loaded: the rule of every frame
    // takes it away again.
    first.banner()->show();
    banner().isShowing = true;
    frame();
    EXPECT_FALSE(first.banner()->visible());
    EXPECT_FALSE(banner().isShowing);

    RequestTarnAdsFull::HideBannerAd();
    EXPECT_EQ(second.banner()->offset, GoogleAdBanner::OFF_SCREEN_OFFSET);
    EXPECT_FALSE(second.banner()->visible());
    EXPECT_FALSE(GoogleAdBanner::mIsFacebookShowing);
    RequestTarnAdsFull::ShowBannerAds(true);
    EXPECT_TRUE(second.banner()->visible()) << "shown again: it had loaded";
    EXPECT_EQ(second.banner()->position, AdPosition::Top);
    EXPECT_FALSE(first.banner()->visible());

    // Every 30 s from the banner object's making a new view is loaded; the old one goes
    // when the new one has loaded.
    ScriptedAdView* old = second.banner();
    runFor(GoogleAdBanner::REFRESH_SECONDS);
    ASSERT_EQ(second.banners.size(), 2u);
    EXPECT_TRUE(old->alive);
    second.banner()->finishLoad();
    EXPECT_FALSE(old->alive);
    EXPECT_TRUE(second.banner()->visible());

    // A failed reload brings the first network's banner back in its place.
    runFor(GoogleAdBanner::REFRESH_SECONDS);
    ASSERT_EQ(second.banners.size(), 3u);
    second.banner()->failLoad();
    EXPECT_FALSE(GoogleAdBanner::mIsFacebookLoaded);
    EXPECT_FALSE(GoogleAdBanner::mIsFacebookShowing);
    EXPECT_TRUE(first.banner()->visible());
    EXPECT_EQ(first.banners.size(), 1u) << "the first network's view is made once";
}

TEST_F(Banners, ASecondNetworkLoadWhileBannersAreHiddenShowsNothing) {
    GoogleAdBanner::mIsShowOnGoogleAdmobBanner = false;
    RequestTarnAdsFull::ShowBannerAds(true);
    RequestTarnAdsFull::HideBannerAd();
    second.banner()->finishLoad();
    EXPECT_FALSE(second.banner()->visible());
    EXPECT_FALSE(first.banner()->visible());
    EXPECT_FALSE(GoogleAdBanner::mIsShowingAds);
    runFor(GoogleAdBanner::REFRESH_SECONDS + 1);
    EXPECT_EQ(second.banners.size(), 1u) << "no refresh while no banner is wanted";
}

}  // namespace
