#include "screens/MusicDialog.h"

#include <fmt/format.h>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "gameplay/Look.h"
#include "screens/LevelSelection.h"

void buildMusicDialog(eng::Engine& e, eng::GameObject& parent, const look::Sprites& sprites,
                      LevelSelection& panel, const eng::TexturePtr& icon) {
    namespace ui = eng::ui;
    eng::GameObject* card = nullptr;
    look::dialog(e, parent, LevelSelection::MUSIC_DIALOG, {400, 480}, {"music_title"}, sprites,
                 card);
    struct Track {
        const char* title;
        const char* mood;
    };
    const Track tracks[] = {{"Warm-up", "bright pop"},
                            {"Sunset Court", "mellow and easy"},
                            {"Fast Break", "energetic arcade"}};
    for (int i = 0; i < 3; ++i) {
        eng::Button& b = look::button(
            e, *card, fmt::format("Music{}Button", i + 1),
            {ui::kTop, {0, -128.0f - 96.0f * static_cast<float>(i)}, {330, 84}}, sprites.blue,
            sprites.bluePressed, panel, &LevelSelection::ButtonSelectClicked,
            LevelSelection::BUTTON_ID_MUSIC_1 + i);
        eng::GameObject& face = b.gameObject();
        // The icon object carries the name the track rule changes ("Music1" ...).
        ui::makeImage(e, face, fmt::format("Music{}", i + 1), {ui::kLeft, {46, 0}, {64, 64}}, icon);
        ui::makeText(e, face, "Title", {ui::kLeft, {190, 12}, {210, 34}},
                     eng::TextKey{fmt::format("track_{}", i + 1), tracks[i].title},
                     {.fontSize = 26,
                      .align = eng::TextAlign::MiddleLeft,
                      .bold = true,
                      .color = look::WHITE});
        ui::makeText(
            e, face, "Mood", {ui::kLeft, {190, -16}, {210, 26}},
            eng::TextKey{fmt::format("track_{}_mood", i + 1), tracks[i].mood},
            {.fontSize = 17, .align = eng::TextAlign::MiddleLeft, .color = {0.88f, 0.94f, 1, 1}});
    }
    eng::Button& done =
        look::button(e, *card, "MusicDoneButton", {ui::kBottom, {0, 73}, {220, 68}}, sprites.orange,
                     sprites.orangePressed, panel, &LevelSelection::ButtonSelectClicked,
                     LevelSelection::BUTTON_ID_SOUND_SAVE);
    ui::makeText(e, done.gameObject(), "Text", ui::fill(), eng::TextKey{"done"},
                 look::style(28, look::WHITE));
}
