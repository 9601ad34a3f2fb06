#include "leaderboard/WorldBestReplay.h"

#include <atomic>

#include "android/AlertHandlerPlugin.h"
#include "engine/core/Engine.h"
#include "engine/core/Http.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Translations.h"
#include "engine/ui/UiBuild.h"
#include "gameplay/Look.h"
#include "gameplay/Replay.h"
#include "gameplay/ReplayWatch.h"
#include "gameplay/TarnUrl.h"
#include "leaderboard/ScoreModuleHandler.h"

void WorldBestReplay::update() {
    const ScoreModuleHandler* board = ScoreModuleHandler::GetInstance();
    const bool shown = ReplayWatch::mOffered && board && board->rowsFilled() > 0;
    if (mButton && mButton->activeSelf() != shown) mButton->setActive(shown);
}

void WorldBestReplay::WatchClicked(int) {
    const ScoreModuleHandler* board = ScoreModuleHandler::GetInstance();
    if (mBusy || !board) return;
    mBusy = true;
    startRoutine(download(TarnUrl::replayUrl(board->mGameCode, 1)));
}

namespace {

// A downloaded replay read on the worker: a file the size of the largest one takes a few
// milliseconds to read (the README's figures), which no frame waits for.
struct Reading {
    std::string bytes;
    std::optional<Replay> replay;
    std::string reason;
    std::atomic<bool> done{false};
};

}  // namespace

eng::Routine WorldBestReplay::download(std::string url) {
    eng::Engine& e = eng::Engine::instance();
    auto request = e.http().get(url, {}, handle(), Replay::MAX_BYTES);
    co_await eng::WaitDownload{request};
    AlertHandlerPlugin& alert = AlertHandlerPlugin::GetInstance();
    if (!request->ok()) {
        mBusy = false;
        eng::logWarn("the world's best replay: {}", request->error());
        // Refused for its size, the answer is no replay this game would take.
        const bool oversize = request->error().rfind("answer larger than", 0) == 0;
        alert.showMsg(eng::translate(request->status() == 404 ? "msg_no_world_replay"
                                     : oversize               ? "msg_replay_damaged"
                                                              : "msg_replay_not_downloaded"));
        co_return;
    }
    auto job = std::make_shared<Reading>();
    job->bytes = request->body();
    e.worker().post([job] {
        job->replay = Replay::decode(job->bytes, job->reason);
        job->done = true;
    });
    const Reading* waited = job.get();
    eng::WaitUntil read{[waited] { return waited->done.load(); }};
    co_await read;
    mBusy = false;
    if (!job->replay) {
        eng::logWarn("the world's best replay: {}", job->reason);
        alert.showMsg(eng::translate("msg_replay_damaged"));
        co_return;
    }
    ReplayWatch::ask(std::move(*job->replay));
}

void buildWorldBestButton(eng::Engine& e, eng::GameObject& dialog, eng::GameObject& card,
                          const look::Sprites& sprites) {
    namespace ui = eng::ui;
    auto& watch = dialog.addComponent<WorldBestReplay>();
    // Below the tenth row, where the empty board's message stands when nobody is listed.
    eng::Button& b =
        look::choiceButton(e, card, WorldBestReplay::BUTTON, {ui::kBottom, {0, 86}, {300, 46}},
                           sprites, false, eng::TextKey{"watch_world_best"},
                           {.fontSize = 18,
                            .align = eng::TextAlign::MiddleCenter,
                            .wrap = true,
                            .bold = true,
                            .color = look::WHITE},
                           watch, &WorldBestReplay::WatchClicked, 0);
    watch.mButton = &b.gameObject();
    b.gameObject().setActive(false);
}
