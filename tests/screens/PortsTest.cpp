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
    EXPECT_EQ(&MessageBannerPort::mGameMessage->AnimationCompletedEvent(),
              &GameMessageHandler::_EventMsgAnimCompleted);
    EXPECT_EQ(eng::findNamed<HousePromotion>(HousePromotion::OBJECT),
              eng::findTagged<TextureLoader>(TextureLoader::HANDLER_TAG));
    InterstitialAds* ads = eng::findNamed<InterstitialAds>(InterstitialAds::OBJECT);
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads, RequestTarnAdsFull::GetInstance());
    EXPECT_EQ(&InterstitialAds::_mClosedAd, &RequestTarnAdsFull::_mClosedAd);
    ASSERT_NE(GameOverDialogPort::mInstance.get(), nullptr);
    EXPECT_EQ(GameOverDialogPort::mInstance.get(), GameOverHandler::GetInstance());
    EXPECT_FALSE(GameOverDialogPort::mInstance->IsShowing());

    // A banner shown through its port shows, and says so.
    MessageBannerPort::mGameMessage->ShowMessage("Time Over");
    EXPECT_TRUE(MessageBannerPort::mGameMessage->IsShowing());
    EXPECT_TRUE(shown("GameMessage"));

    // Leaving the game scene unplugs nothing by hand: the slots read as empty once the
    // banners are gone.
    engine->loadSceneNow("MainMenu");
    EXPECT_EQ(MessageBannerPort::mGameMessage.get(), nullptr);
    EXPECT_NE(OneShotSounds::mInstance.get(), nullptr) << "the player is kept across scenes";
}
