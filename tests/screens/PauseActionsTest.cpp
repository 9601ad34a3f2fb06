// The pause dialog's buttons in a real game, reached from the launch through the selection
// panel: resume, new game, menu, the promotion picture and the ids that do nothing.
#include "ScreensFixture.h"
#include "ads/TextureLoader.h"
#include "engine/ui/Image.h"
#include "gameplay/CameraControllers.h"
#include "gameplay/PlayingGame.h"
#include "gameplay/ResumeGui.h"

namespace {

// The rest position of the main camera at the default distance step 2.
constexpr glm::vec3 kCameraRest{0, 0, 4};

// Each test starts a game through the menu, pauses it with the back key, taps one of the dialog's
// buttons and reads the game's static state, the camera and the promotion index. The accessors
// look their object up anew on each call, so they still work after a scene change. The ASSERTs sit
// in void helpers and end only the helper they fail in.
struct Paused : ScreensFixture {
    void startGame(const std::string& modeButton) {
        launch("Splash");
        stepsUntilScene("MainMenu");
        openSelectionPanel();
        tap(modeButton);
        ASSERT_EQ(engine->sceneName(), "MainGame");
    }
    void pause() {
        // The key is only queued here and takes effect in the next frame, hence the step. Call
        // this on a running game: a second back press while paused leaves for the menu.
        engine->input().injectBack();
        steps(1);
        ASSERT_TRUE(shown("GamePausedDialog"));
    }
    TextureLoader& promotion() {
        return *engine->findWithTag("textureloadertag")->getComponent<TextureLoader>();
    }
    eng::GameObject& camera() { return *engine->findWithTag("MainCamera"); }
    // The lookup finds active objects only, so the dialog must be showing when this is called.
    const eng::TexturePtr& picture() {
        return engine->find("advertisementResume")->getComponent<eng::Image>()->sprite();
    }
    // As if the camera had been following a throw.
    void moveCamera() {
        // About 7 units from the rest position, far outside the tolerance of the check, so a
        // button that leaves the camera alone cannot pass.
        camera().transform().setPosition({0, 5, 9});
        camera().transform().setEulerAngles({10, 30, 0});
    }
    void expectCameraAtRest() {
        const glm::vec3 p = camera().transform().position();
        EXPECT_NEAR(glm::distance(p, kCameraRest), 0.0f, 1e-5f);
    }
};

}  // namespace

TEST_F(Paused, ResumeClosesTheDialogAndTheClockTicksAtOnce) {
    startGame("TimeAttackButton");
    steps(100);
    pause();
    const int left = GameModel::_GameTimeLeft1;
    // At 50 steps a second this is three seconds, in which a running clock would have lost 3.
    steps(150);
    ASSERT_EQ(GameModel::_GameTimeLeft1, left) << "the clock waits while paused";
    moveCamera();
    const int promoIndex = promotion().mIndexOfAds;
    // Set by hand so that finding GameStatePlaying below proves that the button wrote it.
    GameModel::_GameState = GameModel::GameStatePaused;

    tap("ResumeButton");
    EXPECT_FALSE(shown("GamePausedDialog"));
    EXPECT_EQ(GameModel::_GameState, GameModel::GameStatePlaying);
    expectCameraAtRest();
    EXPECT_NEAR(camera().transform().eulerAngles().y, 30.0f, 1e-3f) << "resume keeps the rotation";
    EXPECT_EQ(promotion().mIndexOfAds, promoIndex + 1) << "the next promotion is prepared";
    steps(1);
    // With left at 58, say, this step gives 57, the next 49 change nothing and the 50th gives 56:
    // one tick at once, then the usual spacing of 50 steps.
    EXPECT_EQ(GameModel::_GameTimeLeft1, left - 1)
        << "the first tick after the pause comes at once";
    steps(49);
    EXPECT_EQ(GameModel::_GameTimeLeft1, left - 1);
    steps(1);
    EXPECT_EQ(GameModel::_GameTimeLeft1, left - 2);
}

TEST_F(Paused, NewGameKeepsTheModeResetsTheGameAndRemovesTheBallInTheAir) {
    startGame("GoalAttackButton");
    steps(10);
    // A straight drag of 200 pixels at x 240, the middle of the 480 wide screen. It ends at 0.12
    // s, about frame 6 of 40; the remaining frames let the next ball appear while the thrown one
    // is still flying.
    play(
        "0.02 touch began 240 200\n0.06 touch moved 240 300\n0.1 touch moved 240 400\n"
        "0.12 touch ended 240 400\n",
        40);
    ASSERT_EQ(engine->findAllWithTag("Ball").size(), 2u) << "one in the air, the next waiting";
    // Kept only for comparing addresses at the end: the waiting ball must be the same object, not
    // a new one put in its place.
    eng::GameObject* waiting = engine->findAllWithTag("Ball").back();
    // Each value planted here differs from the one expected after the restart (30 against 0, 1
    // against 3, 4 against 15, 2 against 4), so a field the button forgets shows up.
    GameModel::_TotalScore = 30;
    GameModel::_BallScored = 1;
    GameModel::_GameTimeLeft1 = 4;
    GameModel::_BallLeft1 = 2;
    PlayingGame::isShowingPopup = false;
    pause();
    moveCamera();
    const int promoIndex = promotion().mIndexOfAds;

    tap("NewGameButton");
    EXPECT_FALSE(shown("GamePausedDialog"));
    EXPECT_EQ(GameModel::_GamePlayMode, GameModel::GoalAttack);
    EXPECT_EQ(GameModel::_GameState, GameModel::GameStatePlaying);
    EXPECT_EQ(GameModel::_TotalScore, 0);
    EXPECT_EQ(GameModel::_BallLeft1, 4);
    EXPECT_EQ(GameModel::_GameTimeLeft1, 15);
    EXPECT_EQ(GameModel::_BallScoreTarget1, 3);
    // A fresh stage starts with this equal to the target of 3, not at zero.
    EXPECT_EQ(GameModel::_BallScored, 3);
    EXPECT_TRUE(PlayingGame::isShowingPopup) << "the goal panel comes again";
    expectCameraAtRest();
    const auto* sweep = camera().getComponent<GameCameraController>();
    ASSERT_NE(sweep, nullptr);
    // All three angles are compared, since a new game also undoes the rotation, whereas resume
    // keeps it.
    EXPECT_NEAR(glm::distance(camera().transform().eulerAngles(), sweep->_CameraRotation), 0.0f,
                1e-3f)
        << "back at the rotation the scene gave it";
    EXPECT_EQ(promotion().mIndexOfAds, promoIndex + 1);
    // The tap ends on the frame in which the button acts; the balls are counted one step after
    // that.
    steps(1);
    const auto balls = engine->findAllWithTag("Ball");
    ASSERT_EQ(balls.size(), 1u) << "the ball in the air is gone";
    EXPECT_EQ(balls[0], waiting);
}

TEST_F(Paused, MenuReturnsToTheSelectionPanel) {
    startGame("ClassicButton");
    steps(10);
    pause();
    const int promoIndex = promotion().mIndexOfAds;
    tap("MenuButton");
    EXPECT_EQ(engine->sceneName(), "MainMenu");
    EXPECT_FALSE(MainMenu::mIsShowLevelScreen) << "the menu took the flag when it opened";
    EXPECT_TRUE(shown("ModesSelection"));
    EXPECT_FALSE(shown("TarnExitEntryDialog")) << "the sound question comes once a run";
    for (const char* dialog : {"TimeSelection", "SoundSelectionPopup", "Ball_SelectionDlg"})
        EXPECT_FALSE(shown(dialog)) << dialog;
    // The component is looked up again in the menu scene and still holds its index, because its
    // object is kept across scene loads.
    EXPECT_EQ(promotion().mIndexOfAds, promoIndex) << "leaving moves no promotion on";
}

TEST_F(Paused, ThePictureOpensItsLinkAndOtherIdsDoNothing) {
    startGame("TimeAttackButton");
    steps(5);
    pause();
    EXPECT_EQ(picture(), texture("TarnAdsDialog/promo3")) << "no promotion loaded: the fallback";
    const int promoIndex = promotion().mIndexOfAds;
    auto* actions = camera().getComponent<ResumeGui>();
    // Called on the component directly, since the point is how it treats the number itself,
    // whichever button might send it.
    for (int id : {ResumeGui::BUTTON_ID_RATEUS, 0, 6, -1}) actions->ButtonClicked(id);
    steps(1);
    EXPECT_TRUE(shown("GamePausedDialog"));
    EXPECT_TRUE(traced("open_url").empty());

    tap("advertisementResume");
    EXPECT_TRUE(shown("GamePausedDialog")) << "the dialog stays open";
    const auto opened = traced("open_url");
    // Must hold before opened[0] is read below; it also shows that one tap opens the link once.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0]["argv"][1].get<std::string>().find(TextureLoader::FALLBACK_APP_ID),
              std::string::npos)
        << opened[0];
    EXPECT_EQ(promotion().mIndexOfAds, promoIndex);
}

TEST_F(Paused, TheDialogShowsThePromotionPictureItHasAndOneThatArrives) {
    startGame("TimeAttackButton");
    const eng::TexturePtr first = texture("tarn/promo3"), second = texture("Ball/2");
    // Set before pausing, so the dialog has a picture to take when it opens. Both textures differ
    // from the fallback, which keeps the three cases apart.
    promotion().mLoadedTexture = first;
    pause();
    EXPECT_EQ(picture(), first);
    // A picture announced while the dialog shows takes the fallback's or the old one's place.
    promotion().pictureArrived(second);
    EXPECT_EQ(picture(), second);
    tap("ResumeButton");
    EXPECT_EQ(promotion().GetTarnAdvertisemetTexture(), nullptr) << "moved on to the next one";
    pause();
    // Resume dropped the loaded picture and no server answers in these tests, so the next pause is
    // back at the fallback.
    EXPECT_EQ(picture(), texture("TarnAdsDialog/promo3"));
}
