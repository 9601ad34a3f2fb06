// The interstitial mediation and the ad settings on the scripted networks: the built-in and
// stored settings and test mode, the start-of-app attempt (both failing, the second network at
// 6 s, the give-up at 8.5 s, a request that shows nothing), the choice of network by the
// shuffle bag, the 4-second guard, and the ad-finished event one frame after an attempt.
#include <array>
#include <map>

#include "AdsFixture.h"

namespace {

using Mediation = AdsFixture;

// Which network a request put on screen: 1 the first, 2 the second, 0 none. Both networks'
// newest interstitials are made loaded first, and what is shown is closed again.
int requestWithBothLoaded(AdsFixture& t, RequestTarnAdsFull& ads, int p = 1) {
    // A view that is loaded already is left alone, because finishLoad() raises its loaded event
    // again on every call. After a shown interstitial closes, the newest view is a fresh one and
    // needs the cue.
    for (ScriptedAdNetwork* n : {&t.first, &t.second})
        if (!n->interstitial()->loaded) n->interstitial()->finishLoad();
    ads.ShowInterstitial(p);
    // The answer is noted before anything is closed: close() clears shown, and the mediation then
    // makes a new interstitial, so interstitial() would no longer name the view that was on
    // screen.
    int shown = 0;
    if (t.first.interstitial()->shown) shown = 1;
    if (t.second.interstitial()->shown) shown = 2;
    if (shown == 1) t.first.interstitial()->close();
    if (shown == 2) t.second.interstitial()->close();
    // Lets the guard of this request run out, with 0.1 s to spare, so that a caller's next request
    // is not turned away by it.
    t.runFor(RequestTarnAdsFull::GUARD_SECONDS + 0.1);
    return shown;
}

TEST_F(Mediation, AFirstLaunchRunsOnTheBuiltInSettings) {
    launch();
    EXPECT_EQ(StartAdsHandler::GetGoogleId(), TarnAdsId::GOOGLE_INTERESTITIAL);
    EXPECT_EQ(StartAdsHandler::GetGoogleBannerId(), TarnAdsId::GOOGLE_BANNER);
    EXPECT_EQ(StartAdsHandler::GetFacebookId(), TarnAdsId::FACEBOOK_ID);
    // The status is text, not a number: the second network is on when a 1 occurs in it, as the
    // stored "10" of the next test shows.
    EXPECT_EQ(StartAdsHandler::IsShowFacebook(), "1");
    EXPECT_TRUE(StartAdsHandler::IsWaitForGoogleAd());
    EXPECT_EQ(StartAdsHandler::IsShowFbOnStart(), 1);
    // The bag deals numbers from 1 to 10, so a threshold of 11 lies above every draw and the first
    // network is preferred each time.
    EXPECT_EQ(StartAdsHandler::GetGoogleShowPercentage(), 11);
    EXPECT_EQ(first.appId, TarnAdsId::APP_ID);
    ASSERT_EQ(first.interstitials.size(), 1u);
    EXPECT_EQ(first.interstitial()->unit, TarnAdsId::GOOGLE_INTERESTITIAL);
    ASSERT_EQ(second.interstitials.size(), 1u) << "the second network is on by default";
    EXPECT_EQ(second.interstitial()->unit, TarnAdsId::FACEBOOK_ID);
}

TEST_F(Mediation, StoredSettingsApplyAndTheSecondNetworkIsOnWhenItsStatusHoldsA1) {
    const std::map<std::string, bool> cases = {
        {"1", true}, {"10", true}, {"0", false}, {"", false}};
    for (const auto& [status, on] : cases) {
        launch([&](eng::Engine& e) {
            e.prefs().setString("FACEBOOK_SHOW_STATUS", status);
            e.prefs().setString("GOOGLE_AD", "ca-app-pub-1111111111111111/2222222222");
            e.prefs().setString("FACEBOOK_ID", "3333333333333333_4444444444444444");
        });
        EXPECT_EQ(second.interstitials.size(), on ? 1u : 0u) << "status '" << status << "'";
        EXPECT_EQ(first.interstitial()->unit, "ca-app-pub-1111111111111111/2222222222");
        if (on) {
            EXPECT_EQ(second.interstitial()->unit, "3333333333333333_4444444444444444");
        }
        // The fixture's networks live on through all the launches of this loop and keep the views
        // they made. Without emptying the lists, the count of 1 or 0 would include views of the
        // launch before.
        first.interstitials.clear();
        second.interstitials.clear();
    }
}

TEST_F(Mediation, TestModeAnswersTheFirstNetworksTestIdsWhateverIsStored) {
    // The second argument switches test mode on. Real ids are stored at the same time, so the
    // answers below show which of them the test ids override: both of the first network, and not
    // the one of the second.
    launch(
        [](eng::Engine& e) {
            e.prefs().setString("GOOGLE_AD", "ca-app-pub-1111111111111111/2222222222");
            e.prefs().setString("GOOGLE_BANNER_ID", "ca-app-pub-1111111111111111/5555555555");
            e.prefs().setString("FACEBOOK_ID", "3333333333333333_4444444444444444");
        },
        true);
    EXPECT_TRUE(StartAdsHandler::mIsTestStatic);
    EXPECT_EQ(StartAdsHandler::GetGoogleId(), TarnAdsId::GOOGLE_INTERESTITIAL_TEST);
    EXPECT_EQ(StartAdsHandler::GetGoogleBannerId(), TarnAdsId::GOOGLE_BANNER_TEST);
    EXPECT_EQ(StartAdsHandler::GetFacebookId(), "3333333333333333_4444444444444444");
    EXPECT_EQ(first.interstitial()->unit, TarnAdsId::GOOGLE_INTERESTITIAL_TEST)
        << "the first load already asks for the test unit";
}

TEST(AdIds, EveryIdIsASettingInItsNetworksForm) {
    eng::Settings settings;
    // set() accepts all four strings; the form is checked in configure(). The interstitial and the
    // second banner have the right form and are taken over, while the app id, written with a '/',
    // and the test banner, with too few digits, are passed over for the built-in values.
    ASSERT_TRUE(settings.set("ad_first_interstitial",
                             std::string("ca-app-pub-1234567890123456/1234567890")));
    ASSERT_TRUE(settings.set("ad_second_banner", std::string("1234567890123456_6543210987654321")));
    ASSERT_TRUE(settings.set("ad_app_id", std::string("ca-app-pub-1234567890123456/1234567890")));
    ASSERT_TRUE(settings.set("ad_first_banner_test", std::string("ca-app-pub-12345/1")));
    TarnAdsId::configure(settings);
    EXPECT_EQ(TarnAdsId::GOOGLE_INTERESTITIAL, "ca-app-pub-1234567890123456/1234567890");
    EXPECT_EQ(TarnAdsId::FACEBOOK_BANNER_ID, "1234567890123456_6543210987654321");
    const eng::Settings builtIn;
    EXPECT_EQ(TarnAdsId::APP_ID, builtIn.getString("ad_app_id")) << "an app id has a '~'";
    EXPECT_EQ(TarnAdsId::GOOGLE_BANNER_TEST, builtIn.getString("ad_first_banner_test"));
    for (const char* key : {"ad_app_id", "ad_first_interstitial", "ad_first_banner",
                            "ad_first_interstitial_test", "ad_first_banner_test"}) {
        // The built-in ids are the fallback for malformed ones, so they must pass the same checks.
        // The app id has a check of its own because its form differs from a unit's.
        const std::string id = builtIn.getString(key);
        EXPECT_TRUE(std::string(key) == "ad_app_id" ? TarnAdsId::isFirstNetworkAppId(id)
                                                    : TarnAdsId::isFirstNetworkUnitId(id))
            << key;
    }
    EXPECT_TRUE(TarnAdsId::isSecondNetworkId(builtIn.getString("ad_second_interstitial")));
    EXPECT_FALSE(TarnAdsId::isSecondNetworkId("1234567890123456_654321098765432x"));
    // The ids are static and outlast this test, so the built-in ones are put back for the tests
    // that run after it.
    TarnAdsId::configure(builtIn);
}

TEST_F(Mediation, BothNetworksFailingEndTheStartAttemptAtItsNextTickAndTheMenuFollows) {
    launch();
    first.interstitial()->failLoad();
    second.interstitial()->failLoad();
    ASSERT_TRUE(runUntil([&] { return menuTime() >= 0; }, 2));
    EXPECT_NEAR(menuTime(), 0.52, 1e-6) << "the tick at 0.5 s gives up, the event one frame on";
    EXPECT_FALSE(RequestTarnAdsFull::mIsStopExit);
}

TEST_F(Mediation, WithNothingLoadedTheStartAttemptGivesUpAt8AndAHalfSeconds) {
    launch();
    // Neither load is answered, so only the time limit can end the attempt: 8.5 s plus one frame
    // of 0.02 s gives 8.52, well inside the 10 s allowed.
    ASSERT_TRUE(runUntil([&] { return menuTime() >= 0; }, 10));
    EXPECT_NEAR(menuTime(), 8.52, 1e-6);
    EXPECT_EQ(first.interstitial()->shows + second.interstitial()->shows, 0);
}

TEST_F(Mediation, TheSecondNetworkIsAcceptedAt6SecondsWhileTheFirstIsAwaited) {
    for (const bool wait : {true, false}) {
        launch(
            [&](eng::Engine& e) { e.prefs().setString("WAIT_FOR_GOOGLE_AD", wait ? "1" : "0"); });
        // The second network is ready from the start in both passes. What differs is how long it
        // is held back: to 6 s while the first is awaited, or just to the first tick at 0.5 s.
        second.interstitial()->finishLoad();
        ASSERT_TRUE(runUntil([&] { return second.interstitial()->shown; }, 9));
        EXPECT_NEAR(engine().time(), wait ? 6.0 : 0.5, 1e-6);
        EXPECT_EQ(menuTime(), -1) << "the menu waits for the interstitial to close";
        const double closed = engine().time();
        second.interstitial()->close();
        frame();
        EXPECT_NEAR(menuTime(), closed + eng::kFixedStep, 1e-6) << "one frame after the close";
        first.interstitials.clear();
        second.interstitials.clear();
        // The next pass expects menuTime() to be -1 again and interstitial() to be a view of its
        // own launch, so the records of this one are emptied.
        scenes.clear();
    }
}

TEST_F(Mediation, AStartRequestThatShowsNothingStillEndsTheHoldOnTheEvent) {
    // The start-of-app request goes to the second network but may not show it (argument 0):
    // the launch scene's subscriber must still hear that the attempt is over.
    launch([](eng::Engine& e) { e.prefs().setInt("FBSTART_STATUS", 0); });
    StartAdsHandler::mGoogleShowPercentage = -1;  // no number prefers the first network
    first.interstitial()->finishLoad();
    second.interstitial()->finishLoad();
    ASSERT_TRUE(runUntil([&] { return menuTime() >= 0; }, 2));
    EXPECT_NEAR(menuTime(), 0.52, 1e-6);
    EXPECT_EQ(first.interstitial()->shows + second.interstitial()->shows, 0);
}

TEST_F(Mediation, AnInterstitialLessThan4SecondsAfterTheLastShowsNothingAndTheEventStillComes) {
    launch();
    first.interstitial()->finishLoad();
    ASSERT_TRUE(runUntil([&] { return first.interstitial()->shown; }, 1));
    first.interstitial()->close();
    ASSERT_TRUE(runUntil([&] { return menuTime() >= 0; }, 0.1));
    ASSERT_EQ(first.interstitials.size(), 2u) << "a closed interstitial is loaded again at once";

    int events = 0;
    // The event drops its subscribers once it has been raised, so a handler counts a single
    // attempt and has to be added anew before the next one.
    RequestTarnAdsFull::_mClosedAd.add("count", [&] { ++events; });
    first.interstitial()->finishLoad();
    ads().ShowInterstitial(1);
    EXPECT_FALSE(first.interstitial()->shown) << "shown at 0.5 s; the guard runs to 4.5 s";
    EXPECT_EQ(events, 0) << "never from inside the request";
    frame();
    EXPECT_EQ(events, 1) << "at the next frame";
    runFor(1);
    EXPECT_EQ(events, 1) << "once, then the event is empty";

    // mIsAdsShown falls when the guard ends, not when the ad closes: shown at 0.5 s, closed soon
    // after, and still set until 4.5 s.
    runUntil([] { return !RequestTarnAdsFull::mIsAdsShown; }, 4);
    EXPECT_GE(engine().time(), 4.5 - 1e-6);
    RequestTarnAdsFull::_mClosedAd.add("count", [&] { ++events; });
    ads().ShowInterstitial(1);
    EXPECT_TRUE(first.interstitial()->shown);
    runFor(0.5);
    EXPECT_EQ(events, 1) << "held until the interstitial closes";
    first.interstitial()->close();
    frame();
    frame();
    EXPECT_EQ(events, 2);
}

TEST_F(Mediation, TheDefaultThresholdAlwaysPrefersTheFirstNetwork) {
    launch();
    first.interstitial()->finishLoad();
    second.interstitial()->finishLoad();
    ASSERT_TRUE(runUntil([&] { return first.interstitial()->shown; }, 1));
    first.interstitial()->close();
    runFor(RequestTarnAdsFull::GUARD_SECONDS);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(requestWithBothLoaded(*this, ads()), 1) << i;
}

TEST_F(Mediation, Threshold5GivesSixFirstAndFourSecondInEveryBlockOfTenDraws) {
    launch();
    StartAdsHandler::mGoogleShowPercentage = 5;
    for (unsigned seed : {1u, 7u, 42u}) {
        ads().seedRandom(seed);
        // An emptied bag makes the first request of the loop the first draw of a block. With
        // numbers left over, a count of ten would straddle two blocks and the split of 6 and 4
        // would not be exact.
        ads().mUsedNumbers.clear();
        for (int block = 0; block < 2; ++block) {
            std::array<int, 3> count{};
            for (int i = 0; i < 10; ++i) ++count[requestWithBothLoaded(*this, ads())];
            EXPECT_EQ(count[1], 6) << "seed " << seed << " block " << block;
            EXPECT_EQ(count[2], 4) << "seed " << seed << " block " << block;
        }
    }
}

TEST_F(Mediation, OnlyTheSecondLoadedAndArgument0ShowsNothingReloadsTheFirstAndFinishes) {
    launch();
    failBothAtLaunch();
    second.interstitial()->finishLoad();
    int events = 0;
    RequestTarnAdsFull::_mClosedAd.add("count", [&] { ++events; });
    const std::size_t made = first.interstitials.size();
    ads().ShowInterstitial(0);
    EXPECT_EQ(second.interstitial()->shows, 0);
    // Set although nothing is on screen: the flag stands for the running guard, not for a visible
    // ad.
    EXPECT_TRUE(RequestTarnAdsFull::mIsAdsShown) << "the guard runs for the chosen network";
    EXPECT_EQ(first.interstitials.size(), made + 1) << "the first network is loaded again";
    frame();
    EXPECT_EQ(events, 1);
}

TEST_F(Mediation, TheShuffleBagUsesEveryNumberOnceInEachBlockOfTen) {
    launch();
    // Seeded: the bag lets a number come twice in a block after 40 repeated draws in a row,
    // which an unseeded bag meets about once in seventy blocks.
    for (unsigned seed : {1u, 7u, 42u}) {
        ads().seedRandom(seed);
        for (int block = 0; block < 5; ++block) {
            std::array<int, 12> seen{};
            for (int i = 0; i < 10; ++i) ++seen.at(ads().GetRandomNumber());
            for (int n = 1; n <= 10; ++n)
                EXPECT_EQ(seen[n], 1) << "seed " << seed << " block " << block << " number " << n;
        }
    }
}

TEST_F(Mediation, TheLoadingIconTurnsEvery02SecondsUntilTheStartAttemptIsOver) {
    launch();
    // mCounter holds the frame to show next, not the one on screen. It goes from 1 to 11 and back
    // to 1, so eleven changes of 0.2 s bring it round at 2.2 s.
    EXPECT_EQ(ads().mCounter, 1);
    runFor(0.22);
    EXPECT_EQ(ads().mCounter, 2) << "frame 1 shown at 0.2 s, frame 2 next";
    runFor(2.0);
    EXPECT_EQ(ads().mCounter, 1) << "the eleventh change, at 2.2 s, showed frame 11";
    first.interstitial()->failLoad();
    second.interstitial()->failLoad();
    runFor(1);
    const int stopped = ads().mCounter;
    runFor(1);
    EXPECT_EQ(ads().mCounter, stopped);
}

TEST_F(Mediation, TheHandlerIsKeptAcrossScenesAndFindsNoGiftButtonHarmlessly) {
    launch();
    failBothAtLaunch();
    runUntil([&] { return menuTime() >= 0; }, 1);
    engine().loadSceneNow("MainGame");
    ASSERT_NE(RequestTarnAdsFull::GetInstance(), nullptr);
    ads().ShowHideGiftButton();
    // Made only after the first call, so that one call runs with no such object in the scene and
    // the other finds it and switches it off.
    eng::GameObject& gift = engine().createObject("GiftButton");
    ads().ShowHideGiftButton();
    EXPECT_FALSE(gift.activeSelf());
}

}  // namespace
