// What the next scene needs on the GL before its first frame, asked of the window's preloader
// while the scene before plays: the splash asks for the menu's court, ball and dialogs, the menu
// for its selection panel's pictures and the game's help card. A scene that draws something new in
// its first frame adds it here (a test checks the lists against what the first frames draw).
#include "scenes/Preload.h"

#include "engine/core/Engine.h"
#include "engine/render/Material.h"
#include "engine/render/Preloader.h"
#include "gameplay/Look.h"
#include "scenes/Scenes.h"
#include "screens/LanguageSelectionDlg.h"
#include "screens/TarnStartExitDlgHandler.h"

namespace scenes {

namespace {

void addPictures(Preloads& p, eng::Engine& e, std::initializer_list<std::string> paths,
                 bool drawnSmaller) {
    for (const std::string& path : paths)
        if (eng::TexturePtr t = look::texture(e, path)) p.pictures.push_back({t, drawnSmaller});
}

}  // namespace

Preloads menuPreloads(eng::Engine& e) {
    Preloads p;
    for (const auto& [material, faceted] : CourtMaterials::make(e).surfaces())
        p.surfaces.push_back({material, faceted});
    p.surfaces.push_back({previewBallMaterial(e), false});
    p.sky = true;
    // The menu's title, and the sound question over it with the house promotion's own
    // picture until one is downloaded.
    // The buttons show at their own size on the menu and smaller in the dialog.
    addPictures(p, e, {"ui/button", "ui/button_orange", "menu/exit_icon", "menu/exit_cancel"},
                true);
    addPictures(p, e,
                {"ui/logo", "ui/panel", "ui/dim", "ui/button", "ui/button_orange",
                 LanguageSelectionDlg::chosenFlag(), TarnStartExitDlgHandler::FALLBACK_PICTURE},
                false);
    // The menu's buttons, its play button, the sound question and its answers.
    p.faces = {{20, true}, {36, true}, {30, true}, {24, true}};
    return p;
}

Preloads gamePreloads(eng::Engine& e) {
    Preloads p;
    // The selection panel's music and ball buttons, the buttons' pressed look, and the game's
    // help card.
    addPictures(
        p, e, {"Level/musicp", "ui/button_pressed", "ui/button_orange_pressed", "hud/swipe"}, true);
    addPictures(p, e, {"GameImge/ball1", "ui/button_pressed", "ui/button_orange_pressed"}, false);
    // The panel's captions and choices, and the help card's line.
    p.faces = {{13, true}, {16, false}, {17, true}, {29, true}, {26, true}};
    return p;
}

void preload(eng::Engine& e, Preloads (*what)(eng::Engine&)) {
    if (!e.service<eng::Preloader>()) return;
    // From the scene's second frame: its first, which the player waits for, has enough to do.
    e.callNextFrame([&e, what, scene = e.sceneName()] {
        auto* preloader = e.service<eng::Preloader>();
        if (!preloader || e.sceneName() != scene) return;
        const Preloads p = what(e);
        for (const Preloads::Surface& s : p.surfaces) preloader->material(s.material, s.faceted);
        if (p.sky) preloader->sky();
        for (const auto& [size, bold] : p.faces) preloader->font(size, bold);
        for (const Preloads::Picture& picture : p.pictures)
            preloader->picture(picture.texture, picture.drawnSmaller);
    });
}

}  // namespace scenes
