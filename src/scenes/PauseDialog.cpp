// The pause dialog of "MainGame": shown by the back key, with the house promotion's picture.
#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "scenes/Scenes.h"

namespace scenes {

void buildPauseDialog(eng::Engine& e) {
    namespace ui = eng::ui;
    using eng::Color;
    using eng::GameObject;
    auto* textures = e.service<eng::TextureCache>();
    auto texture = [&](const char* path) { return textures ? textures->load(path) : nullptr; };
    GameObject& pause = ui::makeCanvas(e, "GamePausedDialog", 30);
    ui::makePanel(e, pause, "Dim", ui::fill(), Color{0, 0, 0, 0.55f});
    GameObject& panel = ui::makePanel(e, pause, "PausePanel", {ui::kCenter, {0, 0}, {400, 520}});
    ui::makeImage(e, panel, "PanelBackground", ui::fill(), texture("ui/panel"));
    ui::makeText(e, panel, "PausedTitle", {ui::kTop, {0, -50}, {360, 60}}, "Paused",
                 {.fontSize = 40,
                  .align = eng::TextAlign::MiddleCenter,
                  .bold = true,
                  .color = {0.15f, 0.2f, 0.35f, 1}});
    ui::makeImage(e, panel, "advertisementResume", {ui::kCenter, {0, 5}, {330, 284}},
                  texture("TarnAdsDialog/promo3"));
    ui::makeText(
        e, panel, "PausedHint", {ui::kBottom, {0, 88}, {340, 40}}, "Press back again for the menu",
        {.fontSize = 20, .align = eng::TextAlign::MiddleCenter, .color = {0.3f, 0.3f, 0.4f, 1}});
}

}  // namespace scenes
