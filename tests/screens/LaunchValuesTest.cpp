// One call puts every static of the game back to what a fresh process has.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "ads/RequestTarnAdsFull.h"
#include "ads/StartAdsHandler.h"
#include "engine/core/Engine.h"
#include "engine/core/LaunchValues.h"
#include "gameplay/BallMovement.h"
#include "gameplay/GameModel.h"
#include "gameplay/PlayingGame.h"
#include "screens/AudioPlayers.h"
#include "screens/GameMessageHandler.h"
#include "screens/MainMenu.h"
#include "screens/SplashScene.h"

#include "../engine/RunGame.h"
#include "ScreensFixture.h"

// Changes statics of the model, the ball, the sound, the scenes, the dialogs and the ads, calls
// the reset once and reads the same statics again. Each is first given a value other than its
// launch value, so one that the reset passed over would show. The last part looks at the list of
// registered holders itself.
TEST(LaunchValues, OneResetCoversEveryHolder) {
    eng::Engine engine;
    // A real object for the panel references to hold, so that finding them unset later is a
    // change.
    eng::GameObject& panel = engine.createObject("Panel");
    GameModel::_TotalScore = 70;
    GameModel::_GameState = GameModel::GameStateGameOver;
    BallMovement::_isNewGameClick = true;
    BallMovement::updatecounter = 5;
    BackgroundMusicHandler::mIsSoundEnabled = true;
    MainMenu::mIsShowLevelScreen = true;
    MainMenu::mIsUserComingAfterPlayingGame = true;
    SplashScene::mLevelSceneGO = &panel;
    PlayingGame::mGamePausedDialog = &panel;
    PlayingGame::isShowingPopup = true;
    GameMessageHandler::mPanel = &panel;
    GameMessageHandler1::mPanel = &panel;
    // Empty callbacks will do here: the checks below ask only whether the lists still hold a
    // listener.
    GameMessageHandler::_EventMsgAnimCompleted.add("controller", [] {});
    RequestTarnAdsFull::_mClosedAd.add("controller", [] {});
    RequestTarnAdsFull::mIsSendCallback = true;

    eng::LaunchValues::resetAll();

    EXPECT_EQ(GameModel::_TotalScore, 0);
    EXPECT_EQ(GameModel::_GameState, GameModel::GameStatePlaying);
    EXPECT_FALSE(BallMovement::_isNewGameClick);
    EXPECT_EQ(BallMovement::updatecounter, 0);
    EXPECT_FALSE(BackgroundMusicHandler::mIsSoundEnabled);
    EXPECT_FALSE(MainMenu::mIsShowLevelScreen);
    EXPECT_FALSE(MainMenu::mIsUserComingAfterPlayingGame);
    EXPECT_FALSE(SplashScene::mLevelSceneGO.isSet());
    EXPECT_FALSE(PlayingGame::mGamePausedDialog.isSet());
    EXPECT_FALSE(PlayingGame::isShowingPopup);
    EXPECT_FALSE(GameMessageHandler::mPanel.isSet());
    EXPECT_FALSE(GameMessageHandler1::mPanel.isSet());
    EXPECT_TRUE(GameMessageHandler::_EventMsgAnimCompleted.empty());
    EXPECT_TRUE(RequestTarnAdsFull::_mClosedAd.empty());
    EXPECT_FALSE(RequestTarnAdsFull::mIsSendCallback);

    // Each holder once, however many translation units include its header.
    auto holders = eng::LaunchValues::holders();
    // Equal names have to stand side by side for adjacent_find to catch a repeat, and
    // binary_search needs the same order. In A, B, A the repeat would go unnoticed without the
    // sort.
    std::sort(holders.begin(), holders.end());
    EXPECT_EQ(std::adjacent_find(holders.begin(), holders.end()), holders.end());
    EXPECT_TRUE(std::binary_search(holders.begin(), holders.end(), "GameModel"));
}

namespace {

// "Holder::name" of every listed static whose value is not its launch value.
std::set<std::string> offLaunch() {
    std::set<std::string> names;
    for (const eng::LaunchValues::Value& v : eng::LaunchValues::values())
        if (v.now != v.atLaunch) names.insert(v.holder + "::" + v.name);
    return names;
}

}  // namespace

// The one list of a holder's statics is what the reset restores and what the listing reads:
// each static moved off its launch value shows by name, and after the reset none is off.
TEST(LaunchValues, ListingNamesEveryStaticOffItsLaunchValue) {
    eng::LaunchValues::resetAll();
    ASSERT_EQ(offLaunch(), std::set<std::string>{});

    eng::Engine engine;
    eng::GameObject& panel = engine.createObject("Panel");
    GameModel::_TotalScore = 70;
    GameModel::_GamePlayMode = GameModel::GoalAttack;
    BackgroundMusicHandler::mIsSoundEnabled = true;
    SplashScene::mLevelSceneGO = &panel;
    GameMessageHandler::_EventMsgAnimCompleted.add("controller", [] {});
    RequestTarnAdsFull::_mClosedAd.add("controller", [] {});
    StartAdsHandler::mSceneName = "Game";
    const std::set<std::string> moved{"GameModel::_TotalScore",
                                      "GameModel::_GamePlayMode",
                                      "BackgroundMusicHandler::mIsSoundEnabled",
                                      "SplashScene::mLevelSceneGO",
                                      "GameMessageHandler::animationCompleted_",
                                      "InterstitialAds::closedAd_",
                                      "StartAdsHandler::mSceneName"};
    EXPECT_EQ(offLaunch(), moved);

    eng::LaunchValues::resetAll();
    EXPECT_EQ(offLaunch(), std::set<std::string>{});
    EXPECT_EQ(StartAdsHandler::mSceneName, "MainMenu");
}

namespace {

// The menu, a Classic game of three baskets, the same game again from the pause dialog, then
// back to the menu: what a player does in one run.
struct TwoGames : ScreensFixture {
    void TestBody() override {}
};

std::string listing(const eng::LaunchValues::Listing& values) {
    std::string out;
    for (const eng::LaunchValues::Value& v : values)
        out += v.holder + "::" + v.name + " = " + v.now + "\n";
    return out;
}

}  // namespace

// Two games in one process, then the one reset: every static reads as it did when this
// process began, before anything was played (ctest runs each test in a process of its own).
TEST(LaunchValues, TwoGamesInOneProcessLeaveEveryStaticAsAFreshProcessHasIt) {
    const std::string fresh = listing(eng::LaunchValues::values());
    {
        TwoGames run;
        run.launch("Splash");
        run.play("1.2 click tarn_dialog_no\n1.5 click PlayButton\n3.5 click ClassicButton\n" +
                     swipeScript(4.5) + swipeScript(5.5) + swipeScript(6.5) +
                     "9.5 back\n9.8 click NewGameButton\n" + swipeScript(11.0) + swipeScript(12.0) +
                     "14.5 back\n15.0 back\n",
                 800);
        ASSERT_EQ(GameModel::_GamePlayMode, GameModel::Classic);
        ASSERT_NE(listing(eng::LaunchValues::values()), fresh) << "the games changed nothing";
        run.close();
    }
    eng::LaunchValues::resetAll();
    EXPECT_EQ(listing(eng::LaunchValues::values()), fresh);
}
