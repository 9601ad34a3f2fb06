#include "engine/core/HeadlessRunner.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace eng {

namespace {
// The finger a click uses, out of the way of a script's own touches.
constexpr int kClickFinger = 9;
// Times are compared with a margin so that 0.1 + 0.2 reaches 0.3.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

bool ScriptPlayer::feed(Engine& engine, double now, std::string& error) {
    Input& input = engine.input();
    for (const PendingUp& up : pendingUps_)
        input.injectTouch(up.finger, TouchPhase::Ended, {up.x, up.y});
    pendingUps_.clear();
    while (next_ < script_.events.size() && script_.events[next_].time <= now + kTimeEpsilon) {
        const ScriptEvent& e = script_.events[next_++];
        switch (e.kind) {
            case ScriptEvent::Kind::Touch:
                input.injectTouch(e.finger, e.phase, {e.x, e.y});
                break;
            case ScriptEvent::Kind::Back:
                input.injectBack();
                break;
            case ScriptEvent::Kind::Type:
                input.injectText(e.name);
                break;
            case ScriptEvent::Kind::Backspace:
                for (int i = 0; i < e.finger; ++i) input.injectBackspace();
                break;
            case ScriptEvent::Kind::Wheel:
                input.injectWheel(e.y);
                break;
            case ScriptEvent::Kind::Enter:
                input.injectEnter();
                break;
            case ScriptEvent::Kind::Tab:
                input.injectTab(e.finger < 0);
                break;
            case ScriptEvent::Kind::Quit:
                quit_ = true;
                return true;
            case ScriptEvent::Kind::Call:
                if (e.call) e.call();
                break;
            case ScriptEvent::Kind::Click: {
                const std::string where =
                    script_.file + ":" + std::to_string(e.line) + ": click '" + e.name + "': ";
                std::string why;
                const std::optional<glm::vec4> rect = tappableRect(engine, e.name, why);
                if (!rect) {
                    error = where + why;
                    return false;
                }
                const float x = (*rect)[0] + (*rect)[2] / 2.0f;
                const float y = (*rect)[1] + (*rect)[3] / 2.0f;
                input.injectTouch(kClickFinger, TouchPhase::Began, {x, y});
                pendingUps_.push_back({kClickFinger, x, y});
                break;
            }
        }
    }
    return true;
}

bool ScriptPlayer::advance(Engine& engine, double frameEnd, int& code) {
    std::string error;
    if (!feed(engine, frameEnd, error)) {
        logError("{}", error);
        code = kExitImpossibleStep;
        return false;
    }
    if (quit_) {
        engine.quit();
        return false;
    }
    return true;
}

int runHeadless(Engine& engine, std::optional<InputScript> script, RunLimits limits) {
    std::optional<ScriptPlayer> player;
    if (script) player.emplace(std::move(*script));
    int code = kExitOk;
    // Safety net for a run with neither a time limit nor a quit: ten hours of game time.
    const double hardStop = limits.until.value_or(36000.0);
    engine.http().holdAnswers(true);
    while (!engine.quitRequested()) {
        // The frame about to run ends at the next fixed step: events due by then apply now.
        const double frameTime = static_cast<double>(engine.fixedStepCount() + 1) * kFixedStep;
        if (frameTime > hardStop + kTimeEpsilon) break;
        if (player && !player->advance(engine, frameTime, code)) break;
        // Outside answers take no game time here: every request in flight ends (or times out)
        // and is answered, in the order the requests were made, and every background decode
        // finishes before the next step, so a run against a live server gives the same trace
        // each time, however fast it answers.
        engine.http().settle();
        engine.worker().waitIdle();
        engine.frame(kFixedStep);
        if (limits.afterFrame) limits.afterFrame();
    }
    engine.trace().writeState(engine.time());
    return code;
}

std::optional<glm::vec4> tappableRect(Engine& engine, const std::string& path, std::string& why) {
    GameObject* target = engine.findPath(path);
    if (!target) {
        why = "no active element of that name";
        return std::nullopt;
    }
    std::optional<glm::vec4> rect;
    bool isUi = false;
    for (const auto& c : target->components()) {
        if (auto* t = dynamic_cast<ClickTarget*>(c.get())) {
            isUi = true;
            if (c->isActiveAndEnabled()) rect = t->screenRect();
            if (rect) break;
        }
    }
    if (!isUi)
        why = "the object is not a UI element that can be tapped";
    else if (!rect)
        why = "the element is hidden or disabled";
    return rect;
}

}  // namespace eng
