#include "screens/TimeDialog.h"

#include <fmt/format.h>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "gameplay/GameModel.h"
#include "gameplay/Look.h"
#include "screens/ChoiceMarks.h"
#include "screens/LevelSelection.h"

void buildTimeDialog(eng::Engine& e, eng::GameObject& parent, const look::Sprites& sprites,
                     LevelSelection& panel) {
    namespace ui = eng::ui;
    eng::GameObject* card = nullptr;
    eng::GameObject& d = look::dialog(e, parent, LevelSelection::TIME_DIALOG, {400, 380},
                                      {"time_title"}, sprites, card);
    ui::makeText(e, *card, "TimeHint", {ui::kTop, {0, -88}, {340, 30}}, eng::TextKey{"time_hint"},
                 look::style(18, look::INK, false));
    auto& marks = d.addComponent<ChoiceMarks>();
    // A damaged stored time marks the 60 s the game will run.
    marks.read = &GameModel::storedGameTime;
    marks.plain = sprites.blue;
    marks.chosen = sprites.orange;
    const int seconds[] = {30, 60, 90, 120};
    for (int i = 0; i < 4; ++i) {
        const float x = i % 2 == 0 ? -85.0f : 85.0f, y = i < 2 ? 10.0f : -80.0f;
        eng::Button& b = look::button(e, *card, fmt::format("Time{}Button", seconds[i]),
                                      {ui::kCenter, {x, y}, {156, 72}}, sprites.blue, nullptr,
                                      panel, &LevelSelection::SetTime, seconds[i]);
        b.setPressedTint({0.8f, 0.8f, 0.8f, 1});
        ui::makeText(e, b.gameObject(), "Text", ui::fill(), fmt::format("{} s", seconds[i]),
                     look::style(30, look::WHITE));
        marks.options.push_back({seconds[i], b.gameObject().getComponent<eng::Image>()});
    }
    look::closeButton(e, *card, "TimeCloseButton", sprites, panel,
                      &LevelSelection::ButtonSelectClicked,
                      LevelSelection::BUTTON_ID_TIME_DLG_CANCEL);
}
