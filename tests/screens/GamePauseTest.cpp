// The second pause dialog of the game scene, which nothing in the game opens: it starts
// hidden, shows the promotion's picture, and reports each choice once to whoever listened.
#include <gtest/gtest.h>

#include "ScreensFixture.h"
#include "ads/TextureLoader.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "screens/GamePauseHandler.h"

// Drives the dialog through its own handler in two rounds, each of which registers a listener,
// shows the dialog and makes a choice. A time-attack game is opened through the menu first, and
// the handler's instance is looked for once that scene is up. Events pile up in `heard` across
// both rounds, while the registration has to be renewed between them.
TEST_F(ScreensFixture, GamePauseDialogReportsEachChoiceToItsListenersOnce) {
    launch("Splash");
    stepsUntilScene("MainMenu");
    openSelectionPanel();
    tap("TimeAttackButton");
    ASSERT_EQ(engine->sceneName(), "MainGame");
    ASSERT_NE(GamePauseHandler::GetInstance(), nullptr);
    EXPECT_FALSE(GamePauseHandler::IsVisible()) << "hidden at creation";
    ASSERT_NE(GamePauseHandler::mTextureLoader.get(), nullptr) << "the promotion is found";

    std::vector<GamePauseHandler::EGamePauseEvents> heard;
    auto listen = [&] {
        GamePauseHandler::_mHandleGameEvent.add(
            "listener", [&](GamePauseHandler::EGamePauseEvents e) { heard.push_back(e); });
    };
    listen();
    GamePauseHandler::GetInstance()->showGamePauseDialog();
    EXPECT_TRUE(GamePauseHandler::IsVisible());
    EXPECT_EQ(engine->find("game_pause_title")->getComponent<eng::Text>()->text(), "0000")
        << "no language chosen yet";
    EXPECT_EQ(engine->find("advertisement")->getComponent<eng::Image>()->sprite(),
              texture(GamePauseHandler::FALLBACK_PICTURE))
        << "no promotion loaded: the built-in picture";

    tap("advertisement");
    EXPECT_TRUE(GamePauseHandler::IsVisible()) << "a tap on the picture keeps the dialog";
    EXPECT_EQ(traced("open_url").size(), 1u);
    play("0.02 back\n", 2);
    EXPECT_TRUE(GamePauseHandler::IsVisible()) << "back is reported, the dialog stays";
    tap("GamePauseResumeButton");
    // One entry, although the picture, back and Resume were all used: the picture reports nothing,
    // back is delivered and empties the listener list, so Resume hides the dialog with nobody left
    // to tell.
    EXPECT_EQ(heard, std::vector{GamePauseHandler::EBackKeyClicked})
        << "receivers are forgotten after a choice";
    EXPECT_FALSE(GamePauseHandler::IsVisible());

    // Without this second registration Play Again would reach nobody, and the last entry would
    // still be the back key of the first round.
    listen();
    GamePauseHandler::GetInstance()->showGamePauseDialog();
    tap("GamePausePlayAgainButton");
    EXPECT_EQ(heard.back(), GamePauseHandler::EPlayAgain);
    EXPECT_FALSE(GamePauseHandler::IsVisible());
    EXPECT_TRUE(GamePauseHandler::_mHandleGameEvent.empty());
}
