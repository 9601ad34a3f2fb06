// Gameplay reaches the sound player, the banners, the house promotion, the ads and the
// game-over dialog only
// through the interfaces it publishes; in a real game, launched as a player does, each one
// reaches the component of the layer above.
#include "ScreensFixture.h"
#include "ads/RequestTarnAdsFull.h"
#include "ads/TextureLoader.h"
#include "engine/core/Find.h"
#include "gameplay/Ports.h"
#include "screens/GameMessageHandler.h"
#include "screens/GameOverHandler.h"

TEST_F(ScreensFixture, GameplaysPortsReachTheComponentsAboveIt) {
    launch("Splash");
    stepsUntilScene("MainMenu");
    openSelectionPanel();
    tap("TimeAttackButton");
    ASSERT_EQ(engine->sceneName(), "MainGame");

    EXPECT_EQ(OneShotSounds::mInstance.get(), OneShotAudioPlayer::getInstance());
    EXPECT_EQ(eng::findNamed<OneShotSounds>(OneShotSounds::OBJECT),
              OneShotAudioPlayer::getInstance());
    EXPECT_EQ(MessageBannerPort::mGameMessage.get(), GameMessageHandler::GetInstance());
    EXPECT_EQ(MessageBannerPort::mGameMessage1.get(), GameMessageHandler1::GetInstance());
    ASSERT_NE(MessageBannerPort::mGameMessage.get(), nullptr);
    EXPECT_FALSE(MessageBannerPort::mGameMessage->IsShowing());
    EXPECT_EQ(eng::findNamed<HousePromotion>(HousePromotion::OBJECT),
              eng::findTagged<TextureLoader>(TextureLoader::HANDLER_TAG));
    InterstitialAds* ads = eng::findNamed<InterstitialAds>(InterstitialAds::OBJECT);
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads, RequestTarnAdsFull::GetInstance());
    ASSERT_NE(GameOverDialogPort::mInstance.get(), nullptr);
    EXPECT_EQ(GameOverDialogPort::mInstance.get(), GameOverHandler::GetInstance());
    EXPECT_FALSE(GameOverDialogPort::mInstance->IsShowing());

    // What is asked through a port happens, and what the component reports reaches the
    // receivers added through the port: a sound plays, a banner shows and tells of the end of
    // its animation, an ad attempt with no ad ready ends one frame later, the dialog opens.
    BackgroundMusicHandler::mIsSoundEnabled = true;
    OneShotSounds::mInstance->PlayOneShot(2);
    ASSERT_FALSE(traced("sound").empty());
    EXPECT_EQ(traced("sound").back()["source"], "OneShotPlayer");
    EXPECT_EQ(traced("sound").back()["clip"], 2);
    int bannerEnds = 0, adsEnded = 0;
    MessageBannerPort::mGameMessage->AnimationCompletedEvent().add("test", [&] { ++bannerEnds; });
    MessageBannerPort::mGameMessage->ShowMessage("Time Over");
    EXPECT_TRUE(MessageBannerPort::mGameMessage->IsShowing());
    EXPECT_TRUE(shown("GameMessage"));
    for (int i = 0; i < 300 && bannerEnds == 0; ++i) steps(1);
    EXPECT_EQ(bannerEnds, 1) << "the banner's end reached the port's receiver";
    InterstitialAds::_mClosedAd.add("test", [&] { ++adsEnded; });
    ads->ShowInterstitial(1);
    steps(2);
    EXPECT_EQ(adsEnded, 1) << "the attempt's end reached the port's receiver";
    GameOverDialogPort::mInstance->showGameOverDialog(20, 30, "Bo", TarnUrl::GAME_CODE_CLASSIC,
                                                      "Game Over");
    EXPECT_TRUE(GameOverDialogPort::mInstance->IsShowing());
    EXPECT_TRUE(shown("GameOverDialog"));

    // Leaving the game scene unplugs nothing by hand: the slots read as empty once the
    // banners are gone.
    engine->loadSceneNow("MainMenu");
    EXPECT_EQ(MessageBannerPort::mGameMessage.get(), nullptr);
    EXPECT_NE(OneShotSounds::mInstance.get(), nullptr) << "the player is kept across scenes";
}
