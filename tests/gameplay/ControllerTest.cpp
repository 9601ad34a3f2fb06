// The game controller's rules in the real game scene: camera buttons, the new-best message and
// the goal panel; and the court's pendulum.
#include "GameFixture.h"
#include "ads/TextureLoader.h"
#include "engine/physics/AngularBody2D.h"
#include "engine/ui/Image.h"
#include "gameplay/CameraControllers.h"
#include "gameplay/PlayingGame.h"
#include "gameplay/Triggers.h"
#include "scenes/Scenes.h"
#include "screens/GameMessageHandler.h"
#include "screens/GameStart.h"

namespace {

// Loads the real game scene for a chosen play mode and drives its controller through button
// handlers, touches, the back key and direct writes to the game state. Tests that depend on stored
// settings write them before start, because the scene is built from them. After that, changes to
// the state show up once a step has run, while the button handlers and the best-score check act at
// once. The pendulum test needs no scene and uses the plain fixture.
struct InGame : GameFixture {
    PlayingGame* game = nullptr;
    void start(GameModel::PlayMode mode) {
        prepareGame(mode);
        engine->registerScene("MainGame", scenes::buildMainGame);
        engine->loadSceneNow("MainGame");
        game = engine->findComponent<PlayingGame>();
        ASSERT_NE(game, nullptr);
    }
};

}  // namespace

TEST_F(InGame, CameraButtonsCycleTheDistanceAndToggleZoom) {
    // The stored step must be in place before the scene loads. From 2, three presses give 1, then
    // 0, then wrap round to 2.
    engine->prefs().setInt("far", 2);
    start(GameModel::Classic);
    std::vector<int> stored;
    for (int i = 0; i < 3; ++i) {
        game->ButtonNearClicked(1);
        stored.push_back(engine->prefs().getInt("far", -1));
    }
    EXPECT_EQ(stored, (std::vector<int>{1, 0, 2}));
    auto* cam = engine->findWithTag("MainCamera");
    EXPECT_EQ(cam->transform().position(), glm::vec3(0, 0, 4))
        << "the camera went to the step's rest";
    EXPECT_FALSE(GameModel::_isCameraZoom);
    game->ButtonZoomClicked(1);
    EXPECT_TRUE(GameModel::_isCameraZoom);
    EXPECT_EQ(engine->prefs().getInt("zoom", -1), 1);
    // The button's state is the reverse of the zoom flag: 0 while zoom is on, 1 while it is off.
    EXPECT_EQ(game->_ButtonCamera->ButtonState(), 0);
    cam->transform().setPosition({0, 5, 9});  // as if following a throw
    game->ButtonZoomClicked(1);
    EXPECT_EQ(engine->prefs().getInt("zoom", -1), 0);
    EXPECT_EQ(game->_ButtonCamera->ButtonState(), 1);
    EXPECT_EQ(cam->transform().position(), glm::vec3(0, 0, 4))
        << "zoom off puts the camera back at once";
}

TEST_F(InGame, NewBestIsAnnouncedOnceAndOnlyOverAnExistingBest) {
    start(GameModel::TimeAttack);
    GameModel::_TotalScore = 50;
    EXPECT_FALSE(game->IsYouGotYourBestScore()) << "no stored best: the first game stays quiet";
    // Plants a best of 40, so the next two scores lie on the edge of the comparison: 40 must fail
    // and 50 must pass and be stored.
    engine->prefs().setInt("top_player_time_attack", 40);
    GameModel::_TotalScore = 40;
    EXPECT_FALSE(game->IsYouGotYourBestScore()) << "equal is not better";
    GameModel::_TotalScore = 50;
    EXPECT_TRUE(game->IsYouGotYourBestScore());
    EXPECT_EQ(engine->prefs().getInt("top_player_time_attack", 0), 50);
    // 60 beats the 50 just stored, so the comparison alone would answer true; only the once-a-game
    // rule keeps it false.
    GameModel::_TotalScore = 60;
    EXPECT_FALSE(game->IsYouGotYourBestScore()) << "once a game";
    // Each mode has its own key, so a best in one mode is never measured against a score from
    // another.
    const std::pair<GameModel::PlayMode, const char*> keys[] = {
        {GameModel::Classic, "top_player_classic"},
        {GameModel::TimeAttack, "top_player_time_attack"},
        {GameModel::GoalAttack, "top_player_goal_attack"}};
    for (auto [mode, key] : keys) {
        GameModel::_GamePlayMode = mode;
        EXPECT_EQ(PlayingGame::bestScoreKey(), key);
    }
}

TEST_F(InGame, FirstGoalPanelDropsBouncesRestsAndLeavesOnATouch) {
    start(GameModel::GoalAttack);
    // y grows downwards and is the panel's top edge, so -h is just out of sight and (800 - h) / 2
    // centres it.
    const float H = 800, h = game->_RectGoal.h, centre = (H - h) / 2;
    EXPECT_FLOAT_EQ(game->_RectGoal.y, -h) << "starts above the screen";
    int toCentre = 0;
    // The count stays 0 until the panel arrives at the centre. The cap of 200 steps ends the loop
    // if it never does.
    while (game->count == 0 && toCentre < 200) {
        steps(1);
        ++toCentre;
    }
    // The drop moves in whole steps and may overshoot the centre, so the position actually reached
    // is kept as the base for the rise.
    EXPECT_GE(game->_RectGoal.y, centre);
    EXPECT_TRUE(game->_popupDirection);
    const float reached = game->_RectGoal.y;
    steps(10);  // nine steps of pause, then the rise begins
    EXPECT_FLOAT_EQ(game->_RectGoal.y, reached - 5);
    float top = game->_RectGoal.y;
    while (game->_popupDirection) {
        steps(1);
        // Smaller y is higher, so the minimum over the rise is the peak of the bounce, which must
        // lie above 250 px.
        top = std::min(top, game->_RectGoal.y);
    }
    EXPECT_LT(top, 400.0f - 150.0f);
    steps(100);
    // Unlike the first arrival, the second must land on the centre exactly, so the resting panel
    // is set there and not left where its last step ended.
    EXPECT_FLOAT_EQ(game->_RectGoal.y, centre) << "rests in the centre";
    EXPECT_TRUE(PlayingGame::isShowingPopup);
    EXPECT_EQ(GameModel::_GameTimeLeft1, 15) << "the goal-attack clock waits for the panel";
    engine->input().injectTouch(0, eng::TouchPhase::Began, {100, 100});
    steps(1);
    engine->input().injectTouch(0, eng::TouchPhase::Ended, {100, 100});
    steps(60);
    EXPECT_FALSE(PlayingGame::isShowingPopup) << "slid out at the bottom";
    // Having left at the bottom, the panel is parked above the screen again, where the next drop
    // begins.
    EXPECT_FLOAT_EQ(game->_RectGoal.y, -h);
    EXPECT_EQ(GameModel::_GameTimeLeft1, 14) << "the first tick comes at once after the wait";
}

TEST_F(InGame, TheHudFollowsTheScreenWhenTheWindowChanges) {
    start(GameModel::GoalAttack);
    steps(30);  // the goal panel on its way down
    // The sizes follow one another without a reload, so each change starts from the layout of the
    // one before: first a wide window, then two tall ones.
    for (auto [W, H] : {std::pair{800, 480}, std::pair{360, 640}, std::pair{1080, 2340}}) {
        SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H));
        engine->setScreenSize(W, H);
        // The controller still holds the old screen height here, as it only catches up in the next
        // step. Read after that step, the fraction would already be the new one and prove nothing.
        const float y = game->_RectGoal.y / static_cast<float>(game->_ScreenHeight);
        steps(1);
        for (const GuiButton* b : {game->_ButtonCamera.get(), game->_ButtonNearFarCamera.get()}) {
            EXPECT_GE(b->Left(), 0.0f);
            EXPECT_LE(b->Right(), static_cast<float>(W));
            EXPECT_GE(b->Top(), 0.0f);
            EXPECT_LE(b->Bottom(), static_cast<float>(H));
            // Margins scale with the width against a 480 px reference: at 800 wide, 5 px become
            // 8.33 and the right edge lies at 791.67.
            EXPECT_NEAR(b->Right(), W - 5.0f * W / 480.0f, 0.01f) << "at the right edge";
        }
        ASSERT_TRUE(game->_TexureScoreStrip);
        EXPECT_FLOAT_EQ(game->_RectScoreStrip.w,
                        static_cast<float>(game->_TexureScoreStrip->width()) * W / 480.0f);
        EXPECT_NEAR(game->_RectGoal.x + game->_RectGoal.w / 2, W / 2.0f, 0.01f) << "centred";
        // The panel goes on dropping during the step that adapts it, hence the tolerance of 2% of
        // the height.
        EXPECT_NEAR(game->_RectGoal.y / static_cast<float>(H), y, 0.02f)
            << "the panel keeps its place in its drop";
        // Integer arithmetic, multiplied before dividing: the widths 800, 360 and 1080 give 40, 18
        // and 54.
        EXPECT_EQ(game->_TimeStyle.fontSize, W * 24 / 480);
    }
}

TEST_F(InGame, TheHelpCardHidesWhenTheGameEnds) {
    start(GameModel::Classic);
    steps(1);
    ASSERT_TRUE(PlayingGame::mHelp);
    EXPECT_TRUE(PlayingGame::mHelp->activeSelf()) << "shown at the start of the first game";
    // Running out of balls ends a classic game in the next step, and the card must go in that same
    // step.
    GameModel::_BallLeft1 = 0;
    steps(1);
    EXPECT_EQ(GameModel::_GameState, GameModel::GameStateGameCompleted);
    EXPECT_FALSE(PlayingGame::mHelp->activeSelf());
}

TEST_F(GameFixture, PendulumSwingsBackAndForthWithinItsRange) {
    eng::GameObject& o = engine->createObject("Pennant");
    o.addComponent<eng::AngularBody2D>();
    auto& p = o.addComponent<pendulam>();
    p.velocityThreshHolde = 60;
    // The swing may miss or pass its 20 degrees a little, as it turns in whole steps, so each
    // extreme is accepted between 15 and 25.
    p.oneSideRangeInAngle = 20;
    float lowest = 0, highest = 0;
    int turns = 0;
    bool way = p.mRotationWay;
    for (int i = 0; i < 600; ++i) {
        steps(1);
        float z = o.transform().eulerAngles().z;
        // Angles are read here as 0 to 360, so 350 becomes -10; otherwise a swing to the left
        // would count as a huge one to the right.
        if (z > 180) z -= 360;
        lowest = std::min(lowest, z);
        highest = std::max(highest, z);
        // Adds one for each step in which the direction flag flipped.
        turns += p.mRotationWay != way;
        way = p.mRotationWay;
    }
    EXPECT_GT(turns, 4) << "it keeps turning back";
    EXPECT_GT(lowest, -25.0f);
    EXPECT_LT(highest, 25.0f);
    EXPECT_LT(lowest, -15.0f);
    EXPECT_GT(highest, 15.0f);
}

TEST_F(InGame, PauseShowsThePromotionPictureWhenThereIsOne) {
    start(GameModel::Classic);
    eng::GameObject& handler = engine->createObject(TextureLoader::HANDLER_OBJECT);
    handler.setTag(TextureLoader::HANDLER_TAG);  // the dialog finds the promotion by its tag
    auto& promo = handler.addComponent<TextureLoader>();
    eng::Image* image = nullptr;  // in the hidden dialog, which find does not see
    for (const auto& o : engine->objects())
        if (o->name() == "advertisementResume") image = o->getComponent<eng::Image>();
    ASSERT_NE(image, nullptr);
    const eng::TexturePtr fallback = image->sprite();
    ASSERT_TRUE(fallback);
    engine->input().injectBack();
    steps(1);
    EXPECT_EQ(image->sprite(), fallback) << "no picture yet: the dialog keeps its own";
    // Closes the dialog by hand, so that the second back press opens it afresh and picks up the
    // picture set below.
    engine->find("GamePausedDialog")->setActive(false);
    // 4 by 4 pixels at four bytes each take exactly the 64 bytes given.
    promo.mLoadedTexture =
        eng::Texture::fromPixels(4, 4, std::vector<std::uint8_t>(64, 200), "promo");
    engine->input().injectBack();
    steps(1);
    EXPECT_EQ(image->sprite(), promo.mLoadedTexture);
}
