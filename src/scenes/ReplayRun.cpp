#include "scenes/ReplayRun.h"

#include <algorithm>

#include "ads/RequestTarnAdsFull.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Engine.h"
#include "engine/core/Find.h"
#include "engine/core/HeadlessRunner.h"
#include "engine/core/LaunchValues.h"
#include "engine/gui/Gui.h"
#include "engine/render/Graphics.h"
#include "engine/render/Window.h"
#include "engine/render/WindowedRunner.h"
#include "gameplay/GameModel.h"
#include "gameplay/PlayingGame.h"
#include "gameplay/ReplayRecorder.h"
#include "gameplay/ResumeGui.h"
#include "gameplay/TarnUrl.h"
#include "scenes/Runtime.h"
#include "scenes/Scenes.h"
#include "screens/AudioPlayers.h"
#include "screens/GameStart.h"
#include "screens/LanguageLoader.h"

namespace scenes {

namespace {

double stepTime(const Replay& replay, std::uint32_t step) {
    return static_cast<double>(static_cast<long>(replay.startStep) + step) * eng::kFixedStep;
}

// Where the replay's fingers are, drawn over the game in a window so that the watcher sees
// each swipe: a white square with a dark edge under each finger of the frame.
class ReplayTouches : public eng::Component {
  public:
    void onGui() override {
        const eng::Engine& e = eng::Engine::instance();
        const float side = 36.0f * static_cast<float>(e.screenWidth()) / 480.0f;
        const float edge = std::max(2.0f, side / 9);
        for (const eng::Touch& t : eng::Engine::instance().input().touches()) {
            const float x = t.position.x - side / 2;
            const float y = static_cast<float>(e.screenHeight()) - t.position.y - side / 2;
            eng::Gui::fillRect({x, y, side, side}, {0.1f, 0.1f, 0.15f, 0.7f});
            eng::Gui::fillRect({x + edge, y + edge, side - 2 * edge, side - 2 * edge},
                               {1, 1, 1, 0.75f});
        }
    }
};

}  // namespace

void startReplay(eng::Engine& engine, const Replay& replay) {
    eng::Prefs& prefs = engine.prefs();
    prefs.setInt("time", replay.gameTime);
    prefs.setInt("goalattacktime", replay.goalTime);
    prefs.setInt("zoom", replay.zoom ? 1 : 0);
    prefs.setInt("far", replay.far);
    prefs.setInt("ball", replay.ball);
    GameModel::_GamePlayMode = replay.mode;
    prefs.setInt(PlayingGame::bestScoreKey(), replay.best);
    GameModel::_BallSelected = replay.ball;
    BackgroundMusicHandler::mIsSoundEnabled = replay.sound;
    ReplayRecorder::mKeepFiles = false;
    ReplayRecorder::mPlayingReplay = true;
    engine.http().setOffline("a replay sends nothing");
    engine.setScreenSize(replay.width, replay.height);
    engine.startClockAt(static_cast<long>(replay.startStep), replay.startTime);
    // No ads: the game scene finds the ad component's object and makes none, and its end
    // goes on as after an attempt that showed nothing.
    engine.keepAcrossLoads(engine.createObject(RequestTarnAdsFull::HANDLER_OBJECT));
    if (!engine.headless()) {
        eng::GameObject& touches = engine.createObject("ReplayTouches");
        touches.addComponent<ReplayTouches>();
        engine.keepAcrossLoads(touches);
    }
    prepareGame(replay.mode);
    engine.loadSceneNow("MainGame");
}

double replayEnd(const Replay& replay) {
    return stepTime(replay, replay.endStep);
}

eng::InputScript replayScript(const Replay& replay) {
    eng::InputScript script;
    script.file = "replay";
    script.events.reserve(replay.events.size());
    for (const ReplayEvent& e : replay.events) {
        eng::ScriptEvent s;
        s.time = stepTime(replay, e.step);
        s.finger = e.finger;
        s.x = e.x;
        s.y = e.y;
        switch (e.kind) {
            case ReplayEvent::TouchBegan:
            case ReplayEvent::TouchMoved:
            case ReplayEvent::TouchEnded:
            case ReplayEvent::TouchCancelled:
                s.kind = eng::ScriptEvent::Kind::Touch;
                s.phase = e.kind == ReplayEvent::TouchBegan   ? eng::TouchPhase::Began
                          : e.kind == ReplayEvent::TouchMoved ? eng::TouchPhase::Moved
                          : e.kind == ReplayEvent::TouchEnded ? eng::TouchPhase::Ended
                                                              : eng::TouchPhase::Cancelled;
                break;
            case ReplayEvent::Back:
                s.kind = eng::ScriptEvent::Kind::Back;
                break;
            case ReplayEvent::Screen: {
                s.kind = eng::ScriptEvent::Kind::Call;
                const int w = static_cast<int>(e.x), h = static_cast<int>(e.y);
                s.call = [w, h] { eng::Engine::instance().setScreenSize(w, h); };
                break;
            }
            case ReplayEvent::Restart:
                s.kind = eng::ScriptEvent::Kind::Call;
                s.call = [] {
                    if (auto* game = eng::Engine::instance().findComponent<PlayingGame>())
                        game->replayRestart();
                };
                break;
            case ReplayEvent::PauseClosed: {
                s.kind = eng::ScriptEvent::Kind::Call;
                const int id = e.finger == ReplayEvent::NEW_GAME ? ResumeGui::BUTTON_ID_NEWGAME
                                                                 : ResumeGui::BUTTON_ID_RESUME;
                s.call = [id] {
                    if (auto* dialog = eng::Engine::instance().findComponent<ResumeGui>())
                        dialog->choose(id);
                };
                break;
            }
        }
        script.events.push_back(std::move(s));
    }
    return script;
}

void watchReplay(eng::Engine& outer, const Replay& replay, eng::Window* window) {
    eng::AudioDevice* sound = window ? outer.service<eng::AudioDevice>() : nullptr;
    bool closed = false;
    outer.trace().write(
        outer.time(), "watch",
        {{"what", "begins"}, {"mode", replayModeName(replay.mode)}, {"score", replay.score}});
    // Shown in the player's language, not in the one it was played in: texts decide nothing.
    const auto texts = LanguageLoader::storedTexts(outer.prefs());
    {
        eng::LaunchValues::Parked parked = eng::LaunchValues::park();
        eng::EngineConfig config;
        config.headless = window == nullptr;
        config.nested = true;
        config.screenWidth = replay.width;
        config.screenHeight = replay.height;
        config.assetsRoot = outer.resources().root();
        config.settings = outer.settings();
        eng::Engine engine(config);
        engine.prefs().setMany(texts);
        engine.trace().writeInto(outer.trace());
        eng::Graphics graphics(engine, window);
        // A window's watch sounds through the outer run's device (one sound card), on
        // channels of its own; else it has a silent device of its own, on its own clock.
        const bool sounds = sound && !sound->silent();
        GameServices services(engine, !sounds, sounds ? sound : nullptr);
        registerScenes(engine);
        startReplay(engine, replay);
        if (window) {
            // The replay's screen, whole: the window takes its size for the watch.
            const glm::ivec2 menuSize = window->drawableSize();
            window->setDrawableSize({replay.width, replay.height});
            eng::WindowedLimits limits;
            limits.script = replayScript(replay);
            limits.until = replayEnd(replay) + kReplayEpilogue;
            limits.fixedSteps = true;
            limits.windowInput = false;
            eng::WindowedLoop loop(engine, *window, graphics, limits);
            while (loop.step()) {
            }
            closed = window->closeAsked();
            window->setDrawableSize(menuSize);
        } else {
            eng::ScriptPlayer player(replayScript(replay));
            const double end = replayEnd(replay);
            int code = eng::kExitOk;
            while (!engine.quitRequested()) {
                const double next =
                    static_cast<double>(engine.fixedStepCount() + 1) * eng::kFixedStep;
                if (next > end + 1e-6 || !player.advance(engine, next, code)) break;
                engine.frame(eng::kFixedStep);
            }
        }
    }
    // The outer run's statics are its own again.
    outer.trace().write(outer.time(), "watch", {{"what", "ends"}});
    if (closed) outer.quit();
    if (BackgroundMusicHandler::mIsSoundEnabled)
        if (auto* music = eng::findNamed<BackgroundMusicHandler>(AUDIO_BG_MUSIC))
            music->PlayBackgroundMusic(0, true);
}

std::string verifyReplay(std::string_view bytes, const std::filesystem::path& assets) {
    std::string reason;
    const std::optional<Replay> replay = Replay::decode(bytes, reason);
    if (!replay) return "refused " + reason;
    eng::LaunchValues::resetAll();
    std::string answer;
    {
        eng::EngineConfig config;
        config.headless = true;
        config.assetsRoot = assets;
        config.screenWidth = replay->width;
        config.screenHeight = replay->height;
        eng::Engine engine(config);
        eng::Graphics graphics(engine, nullptr);
        GameServices services(engine, true);
        registerScenes(engine);
        startReplay(engine, *replay);
        eng::ScriptPlayer player(replayScript(*replay));
        const long last = static_cast<long>(replay->startStep) + replay->endStep;
        int code = eng::kExitOk;
        while (engine.fixedStepCount() < last && !engine.quitRequested()) {
            const double next = static_cast<double>(engine.fixedStepCount() + 1) * eng::kFixedStep;
            if (!player.advance(engine, next, code)) break;
            engine.frame(eng::kFixedStep);
        }
        const std::optional<Replay>& played = ReplayRecorder::lastGame();
        if (!played || played->endStep != replay->endStep) {
            answer = "refused the game does not end at step " + std::to_string(replay->endStep) +
                     " as the replay says: " +
                     (played ? "it ended at step " + std::to_string(played->endStep)
                             : std::string("it had not ended"));
        } else if (played->events != replay->events) {
            answer = "refused the game did not see the replay's input as the replay has it";
        } else {
            answer = "ok " + TarnUrl::gameCode(replay->mode) + " " + std::to_string(played->score);
        }
    }
    eng::LaunchValues::resetAll();
    return answer;
}

}  // namespace scenes
