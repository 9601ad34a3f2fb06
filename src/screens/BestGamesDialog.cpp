#include "screens/BestGamesDialog.h"

#include <fmt/format.h>
#include <filesystem>

#include "android/AlertHandlerPlugin.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Translations.h"
#include "engine/ui/UiBuild.h"
#include "gameplay/Look.h"
#include "gameplay/Replay.h"
#include "gameplay/ReplayRecorder.h"
#include "gameplay/ReplayWatch.h"

namespace {

constexpr GameModel::PlayMode kModes[] = {GameModel::Classic, GameModel::TimeAttack,
                                          GameModel::GoalAttack};

}  // namespace

void BestGames::awake() {
    if (mDialog) mDialog->setActive(false);
}

void BestGames::onDisable() {
    if (mDialog) mDialog->setActive(false);
}

void BestGames::showKept() {
    for (std::size_t i = 0; i < mRows.size(); ++i) {
        const Row& row = mRows[i];
        if (!row.button || !row.line) continue;
        std::error_code ec;
        const auto file = ReplayRecorder::bestFile(kModes[i]);
        const bool kept = !ReplayRecorder::mFolder.empty() && std::filesystem::exists(file, ec);
        std::string error;
        const std::optional<Replay> best = kept ? Replay::load(file, error) : std::nullopt;
        row.button->setInteractable(kept);
        if (auto* face = row.button->gameObject().getComponent<eng::Image>())
            face->setColor(kept ? look::WHITE : eng::Color{0.8f, 0.8f, 0.85f, 0.5f});
        row.line->setText(
            !kept  ? eng::translate("no_game_kept")
            : best ? fmt::format("{}: {}", eng::translate("Best_Score", "Best Score"), best->score)
                   : eng::translate("replay_damaged_short"));
    }
}

void BestGames::ButtonClicked(int id) {
    if (id == OPEN) {
        showKept();
        if (mDialog) mDialog->setActive(true);
        return;
    }
    if (id == CLOSE || id < 1 || id > 3) {
        if (mDialog) mDialog->setActive(false);
        return;
    }
    std::string error;
    std::optional<Replay> best =
        Replay::load(ReplayRecorder::bestFile(kModes[static_cast<std::size_t>(id - 1)]), error);
    if (!best) {
        eng::logWarn("best game: {}", error);
        AlertHandlerPlugin::GetInstance().showMsg(eng::translate("msg_replay_damaged"));
        return;
    }
    if (ReplayWatch::ask(std::move(*best)) && mDialog) mDialog->setActive(false);
}

void buildBestGamesDialog(eng::Engine& e, eng::GameObject& parent, eng::GameObject& frame,
                          const look::Sprites& sprites) {
    namespace ui = eng::ui;
    eng::GameObject* card = nullptr;
    eng::GameObject& d =
        look::dialog(e, parent, BestGames::DIALOG, {420, 440}, {"best_games_title"}, sprites, card);
    auto& games = parent.addComponent<BestGames>();
    games.mDialog = &d;
    const auto clicked = &BestGames::ButtonClicked;
    eng::TextStyle hint = look::style(18, look::INK, false);
    hint.wrap = true;
    ui::makeText(e, *card, "BestGamesHint", {ui::kTop, {0, -92}, {360, 44}},
                 eng::TextKey{"best_games_hint"}, hint);
    const struct {
        const char* name;
        const char* title;
    } modes[] = {{"WatchClassicButton", "mode_classic"},
                 {"WatchTimeAttackButton", "mode_time_attack"},
                 {"WatchGoalAttackButton", "mode_goal_attack"}};
    for (int i = 0; i < 3; ++i) {
        eng::Button& b =
            look::button(e, *card, modes[i].name,
                         {ui::kTop, {0, -162.0f - 84.0f * static_cast<float>(i)}, {340, 74}},
                         i == 0 ? sprites.orange : sprites.blue,
                         i == 0 ? sprites.orangePressed : sprites.bluePressed, games, clicked,
                         static_cast<int>(kModes[i]));
        ui::makeText(e, b.gameObject(), "Title", {ui::kCenter, {0, 11}, {310, 32}},
                     eng::TextKey{modes[i].title}, look::style(26, look::WHITE));
        games.mRows[static_cast<std::size_t>(i)] = {
            &b, &ui::makeText(e, b.gameObject(), "Kept", {ui::kCenter, {0, -18}, {310, 22}}, "",
                              look::style(16, {1, 0.96f, 0.88f, 1}, false))};
    }
    look::closeButton(e, *card, "BestGamesCloseButton", sprites, games, clicked, BestGames::CLOSE);

    // Mirrors the panel's leaderboard button on the other side of the logo.
    eng::Button& open =
        look::button(e, frame, BestGames::OPEN_BUTTON, {ui::kTopRight, {-52, -86}, {88, 52}},
                     sprites.blue, sprites.bluePressed, games, clicked, BestGames::OPEN);
    ui::makeText(e, open.gameObject(), "Text", ui::fill(4), eng::TextKey{"watch_mine"},
                 {.fontSize = 13,
                  .align = eng::TextAlign::MiddleCenter,
                  .wrap = true,
                  .bold = true,
                  .color = look::WHITE});
    open.gameObject().setActive(ReplayWatch::mOffered);
}
