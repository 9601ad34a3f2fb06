#include "gameplay/ReplayRecorder.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "gameplay/PlayingGame.h"

namespace {

ReplayEvent::Kind kindOf(eng::TouchPhase phase) {
    switch (phase) {
        case eng::TouchPhase::Began:
            return ReplayEvent::TouchBegan;
        case eng::TouchPhase::Moved:
            return ReplayEvent::TouchMoved;
        case eng::TouchPhase::Ended:
            return ReplayEvent::TouchEnded;
        default:
            return ReplayEvent::TouchCancelled;
    }
}

}  // namespace

std::filesystem::path ReplayRecorder::lastFile(GameModel::PlayMode mode) {
    return mFolder / (std::string(replayModeName(mode)) + "-last.replay");
}

std::filesystem::path ReplayRecorder::bestFile(GameModel::PlayMode mode) {
    return mFolder / (std::string(replayModeName(mode)) + "-best.replay");
}

void ReplayRecorder::begin(eng::Engine& engine) {
    eng::Prefs& prefs = engine.prefs();
    Replay r;
    r.mode = GameModel::_GamePlayMode;
    r.zoom = GameModel::_isCameraZoom;
    r.sound = mSoundSwitch ? mSoundSwitch() : true;
    r.far = GameModel::_CameraFarCount;
    r.ball = std::clamp(GameModel::_BallSelected, 1, 6);
    r.gameTime = GameModel::storedGameTime();
    r.goalTime = std::clamp(prefs.getInt("goalattacktime", 15), 1, GameModel::kLongestGameTime);
    r.best = std::max(prefs.getInt(PlayingGame::bestScoreKey(), 0), 0);
    r.width = mWidth = engine.screenWidth();
    r.height = mHeight = engine.screenHeight();
    r.startStep = static_cast<std::uint32_t>(engine.fixedStepCount());
    r.startTime = engine.time();
    mRecording = std::move(r);
    mInGame = true;
    engine.stepInputSampled = [&engine](long step) { sample(engine, step); };
}

void ReplayRecorder::stop(eng::Engine& engine) {
    engine.stepInputSampled = nullptr;
    mRecording.reset();
    mInGame = false;
}

void ReplayRecorder::sample(eng::Engine& engine, long step) {
    if (!mRecording || !mInGame) return;
    Replay& r = *mRecording;
    const long since = step - static_cast<long>(r.startStep);
    if (since < 1 || since > static_cast<long>(Replay::MAX_STEPS)) return;
    const auto at = static_cast<std::uint32_t>(since);
    if (engine.screenWidth() != mWidth || engine.screenHeight() != mHeight) {
        mWidth = engine.screenWidth();
        mHeight = engine.screenHeight();
        r.events.push_back(
            {at, ReplayEvent::Screen, 0, static_cast<float>(mWidth), static_cast<float>(mHeight)});
    }
    const eng::Input& in = engine.input();
    if (in.backPressed()) r.events.push_back({at, ReplayEvent::Back, 0, 0, 0});
    for (const eng::Touch& t : in.touches()) {
        if (t.phase == eng::TouchPhase::Stationary) continue;
        if (t.fingerId < 0 || t.fingerId > Replay::MAX_FINGER) continue;
        // A finger held past the window's edge is where the game's screen ends.
        const float x = std::clamp(t.position.x, 0.0f, static_cast<float>(mWidth));
        const float y = std::clamp(t.position.y, 0.0f, static_cast<float>(mHeight));
        r.events.push_back({at, kindOf(t.phase), static_cast<std::uint8_t>(t.fingerId), x, y});
    }
}

void ReplayRecorder::gameEnded(eng::Engine& engine, std::int32_t score) {
    if (!mRecording || !mInGame) return;
    mInGame = false;
    const long since = engine.fixedStepCount() - static_cast<long>(mRecording->startStep);
    if (since < 1 || since > static_cast<long>(Replay::MAX_STEPS) ||
        mRecording->events.size() > Replay::MAX_EVENTS) {
        eng::logWarn("this game is too long for a replay: none kept");
        return;
    }
    mRecording->endStep = static_cast<std::uint32_t>(since);
    mRecording->score = score;
    mLast = mRecording;
    keep(*mLast);
}

void ReplayRecorder::restarted(eng::Engine& engine) {
    if (!mRecording) return;
    if (beforeNextStep(engine, ReplayEvent::Restart, 0)) mInGame = true;
}

void ReplayRecorder::pauseClosed(eng::Engine& engine, std::uint8_t choice) {
    if (mRecording && mInGame) beforeNextStep(engine, ReplayEvent::PauseClosed, choice);
}

bool ReplayRecorder::beforeNextStep(eng::Engine& engine, ReplayEvent::Kind kind,
                                    std::uint8_t finger) {
    const long since = engine.fixedStepCount() + 1 - static_cast<long>(mRecording->startStep);
    if (since < 1 || since > static_cast<long>(Replay::MAX_STEPS)) return false;
    mRecording->events.push_back({static_cast<std::uint32_t>(since), kind, finger, 0, 0});
    return true;
}

void ReplayRecorder::keep(const Replay& replay) {
    if (mFolder.empty() || !mKeepFiles) return;
    std::string error;
    if (!replay.save(lastFile(replay.mode), error))
        eng::logWarn("the last game's replay: {}", error);
    const std::filesystem::path best = bestFile(replay.mode);
    std::string why;
    const std::optional<Replay> kept = Replay::load(best, why);
    if (kept && kept->score >= replay.score) return;
    if (!replay.save(best, error)) eng::logWarn("the best game's replay: {}", error);
}
