#include "gameplay/GameModel.h"

#include "engine/core/Engine.h"

namespace {

eng::Prefs& prefs() {
    return eng::Engine::instance().prefs();
}

}  // namespace

std::int32_t GameModel::goalTargetFor(std::int32_t stageSeconds) {
    const std::int32_t percent = stageSeconds < 60 ? 25 : 28;
    // Integer division rounds down: 15 s gives 3 goals, 60 s gives 16.
    return stageSeconds * percent / 100;
}

void GameModel::ResetAllGameMemeber1() {
    _BallLeft1 = 4;
    _TotalScore = 0;
    _TimeOnGoal =
        _GamePlayMode == GoalAttack ? prefs().getInt("goalattacktime", 15) : storedGameTime();
    _GameTimeLeft1 = _TimeOnGoal;
    _BallScored = 0;
    if (_GamePlayMode == GoalAttack) {
        _BallScoreTarget1 = goalTargetFor(_TimeOnGoal);
        // Goal attack starts this counter at the target instead of 0.
        _BallScored = _BallScoreTarget1;
    }
}

std::int32_t GameModel::storedGameTime() {
    const std::int32_t seconds = prefs().getInt("time", kDefaultGameTime);
    return seconds > 0 && seconds <= kLongestGameTime ? seconds : kDefaultGameTime;
}

void GameModel::ResetAgainGame2() {
    // Stored before the reset, which reads it back: after a 15 s stage the next has 30 s and a
    // target of 7.
    prefs().setInt("goalattacktime", prefs().getInt("goalattacktime", 15) + 15);
    ResetAllGameMemeber1();
}
