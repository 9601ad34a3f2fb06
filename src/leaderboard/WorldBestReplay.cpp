#include "leaderboard/WorldBestReplay.h"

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
    if (mDownload || !board) return;
    mDownload = eng::Engine::instance().http().get(
        TarnUrl::replayUrl(board->mGameCode, 1),
        [this](eng::HttpRequest& answer) { answered(answer); }, handle(), Replay::MAX_BYTES);
}

void WorldBestReplay::answered(const eng::HttpRequest& answer) {
    mDownload.reset();
    AlertHandlerPlugin& alert = AlertHandlerPlugin::GetInstance();
    if (!answer.ok()) {
        eng::logWarn("the world's best replay: {}", answer.error());
        // Refused for its size, the answer is no replay this game would take.
        const bool oversize = answer.error().rfind("answer larger than", 0) == 0;
        alert.showMsg(eng::translate(answer.status() == 404 ? "msg_no_world_replay"
                                     : oversize             ? "msg_replay_damaged"
                                                            : "msg_replay_not_downloaded"));
        return;
    }
    std::string reason;
    std::optional<Replay> replay = Replay::decode(answer.body(), reason);
    if (!replay) {
        eng::logWarn("the world's best replay: {}", reason);
        alert.showMsg(eng::translate("msg_replay_damaged"));
        return;
    }
    ReplayWatch::ask(std::move(*replay));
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
