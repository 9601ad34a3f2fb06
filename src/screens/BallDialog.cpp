#include "screens/BallDialog.h"

#include <fmt/format.h>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "gameplay/GameModel.h"
#include "gameplay/Look.h"
#include "screens/ChoiceMarks.h"
#include "screens/LevelSelection.h"

void buildBallDialog(eng::Engine& e, eng::GameObject& parent, const look::Sprites& sprites,
                     LevelSelection& panel) {
    namespace ui = eng::ui;
    eng::GameObject* card = nullptr;
    eng::GameObject& d = look::dialog(e, parent, LevelSelection::BALL_DIALOG, {420, 470},
                                      {"ball_title"}, sprites, card);
    auto& marks = d.addComponent<ChoiceMarks>();
    marks.key = "ball";
    marks.fallback = GameModel::_BallSelected;
    marks.plainTint = {0.85f, 0.78f, 0.64f, 1};
    marks.chosenTint = look::INK;
    const char* const names[] = {"ball_orange", "ball_red",    "ball_blue",
                                 "ball_green",  "ball_purple", "ball_gold"};
    for (int id = 1; id <= 6; ++id) {
        const int col = (id - 1) % 3, row = (id - 1) / 3;
        const glm::vec2 at{-125.0f + 125.0f * static_cast<float>(col),
                           62.0f - 156.0f * static_cast<float>(row)};
        // A frame round a swatch of the ball's own leather, dark and starred when chosen.
        eng::Button& b =
            look::button(e, *card, fmt::format("Ball{}Button", id), {ui::kCenter, at, {108, 108}},
                         nullptr, nullptr, panel, &LevelSelection::SetBallColor, id);
        ui::makeImage(e, b.gameObject(), "Swatch", ui::fill(6),
                      look::texture(e, fmt::format("Ball/{}", id)));
        eng::GameObject& star = ui::makeImage(e, b.gameObject(), fmt::format("Ball{}Chosen", id),
                                              {ui::kTopRight, {-4, -4}, {44, 44}}, sprites.star)
                                    .gameObject();
        marks.options.push_back({id, b.gameObject().getComponent<eng::Image>(), &star});
        ui::makeText(e, *card, fmt::format("Ball{}Name", id),
                     {ui::kCenter, {at.x, at.y - 72}, {124, 28}}, eng::TextKey{names[id - 1]},
                     look::style(18, look::INK));
    }
    look::closeButton(e, *card, "BallCloseButton", sprites, panel,
                      &LevelSelection::ButtonSelectClicked, LevelSelection::BUTTON_BALL_DLG_EXIT);
}
