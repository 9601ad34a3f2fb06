// The game state's two resets and the goal-attack progression.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/LaunchValues.h"
#include "gameplay/GameModel.h"

namespace {

// Checks the static game state directly, with an engine present only for its stored preferences.
// One reset starts a fresh game from the time stored for the play mode; the other moves goal
// attack on to a longer stage and stores that, so the first reset later picks it up. Static values
// are reset around each test, since they would otherwise carry over.
struct GameModelFixture : ::testing::Test {
    eng::Engine engine;
    GameModelFixture() { eng::LaunchValues::resetAll(); }
    ~GameModelFixture() override { eng::LaunchValues::resetAll(); }
};

}  // namespace

TEST_F(GameModelFixture, GoalTargetsFollowTheStageLength) {
    // Below a minute the target is a quarter of the seconds, rounded down: 59 / 4 = 14.75 gives
    // 14. At 60 that would be 15, yet the target is 16, so 59 and 60 sit on either side of the
    // change.
    const std::pair<int, int> stages[] = {{15, 3},  {30, 7},  {45, 11}, {59, 14},
                                          {60, 16}, {75, 21}, {90, 25}};
    for (auto [seconds, target] : stages)
        EXPECT_EQ(GameModel::goalTargetFor(seconds), target) << seconds;
}

TEST_F(GameModelFixture, ResetReadsTheStoredTimeOfTheMode) {
    struct Case {
        GameModel::PlayMode mode;
        std::optional<int> time, goalTime;
        int expectedTime, expectedTarget;
    };
    // Classic and time attack read "time" and fall back to 60; goal attack reads only its own key
    // and falls back to 15, ignoring a stored 120. 3599 is still accepted and 3600 is not. Only
    // goal attack gets a target.
    const Case cases[] = {
        {GameModel::TimeAttack, std::nullopt, std::nullopt, 60, 0},
        {GameModel::TimeAttack, 120, 45, 120, 0},
        {GameModel::Classic, 90, std::nullopt, 90, 0},
        // A damaged "time" reads as an absent one: the clock could never end or show it.
        {GameModel::TimeAttack, 0, std::nullopt, 60, 0},
        {GameModel::TimeAttack, -5, std::nullopt, 60, 0},
        {GameModel::TimeAttack, 3600, std::nullopt, 60, 0},
        {GameModel::TimeAttack, 2147483647, std::nullopt, 60, 0},
        {GameModel::Classic, 3599, std::nullopt, 3599, 0},
        {GameModel::GoalAttack, 120, std::nullopt, 15, 3},
        {GameModel::GoalAttack, std::nullopt, 60, 60, 16},
    };
    for (const Case& c : cases) {
        // An empty field in a row means an absent key, so whatever the row before stored has to
        // go.
        engine.prefs().deleteKey("time");
        engine.prefs().deleteKey("goalattacktime");
        if (c.time) engine.prefs().setInt("time", *c.time);
        if (c.goalTime) engine.prefs().setInt("goalattacktime", *c.goalTime);
        GameModel::_GamePlayMode = c.mode;
        // Every value is first set to something a reset would not produce, so a field that it
        // skips, or one that it wrongly touches, shows up.
        GameModel::_TotalScore = 70;
        GameModel::_BallLeft1 = 1;
        GameModel::_BallScoreTarget1 = 0;
        GameModel::_CameraFarCount = 1;
        GameModel::_isCameraZoom = false;
        GameModel::_BallSelected = 5;
        GameModel::_GameState = GameModel::GameStateGameCompleted;
        GameModel::ResetAllGameMemeber1();
        EXPECT_EQ(GameModel::_TimeOnGoal, c.expectedTime);
        EXPECT_EQ(GameModel::_GameTimeLeft1, c.expectedTime);
        EXPECT_EQ(GameModel::_BallScoreTarget1, c.expectedTarget);
        // Starts equal to the target, not at zero, in each mode; outside goal attack both are 0.
        EXPECT_EQ(GameModel::_BallScored, c.expectedTarget);
        EXPECT_EQ(GameModel::_TotalScore, 0);
        EXPECT_EQ(GameModel::_BallLeft1, 4);
        // A reset never touches these:
        EXPECT_EQ(GameModel::_CameraFarCount, 1);
        EXPECT_FALSE(GameModel::_isCameraZoom);
        EXPECT_EQ(GameModel::_BallSelected, 5);
        EXPECT_EQ(GameModel::_GameState, GameModel::GameStateGameCompleted);
    }
}

TEST_F(GameModelFixture, WonStagesGrowByFifteenSecondsAndAreStored) {
    GameModel::_GamePlayMode = GameModel::GoalAttack;
    GameModel::ResetAllGameMemeber1();
    EXPECT_EQ(GameModel::_BallScoreTarget1, 3);
    // A score other than zero, so that the zero checked after the next stage begins is the work of
    // the reset.
    GameModel::_TotalScore = 30;
    // Adds 15 seconds to the stage, 15 + 15 = 30, and derives clock and target from the new
    // length.
    GameModel::ResetAgainGame2();
    EXPECT_EQ(engine.prefs().getInt("goalattacktime", 0), 30);
    EXPECT_EQ(GameModel::_GameTimeLeft1, 30);
    EXPECT_EQ(GameModel::_BallScoreTarget1, 7);
    EXPECT_EQ(GameModel::_TotalScore, 0);
    GameModel::ResetAllGameMemeber1();  // the next goal-attack game starts where the last stage
                                        // left
    EXPECT_EQ(GameModel::_TimeOnGoal, 30);
    // Two more wins go from 30 through 45 to 60 seconds, which crosses into the steeper targets:
    // 16, not 15.
    GameModel::ResetAgainGame2();
    GameModel::ResetAgainGame2();
    EXPECT_EQ(GameModel::_TimeOnGoal, 60);
    EXPECT_EQ(GameModel::_BallScoreTarget1, 16);
}
