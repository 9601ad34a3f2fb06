#include "screens/PauseDialog.h"

#include "ads/TextureLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/Find.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "gameplay/Look.h"
#include "gameplay/PlayingGame.h"
#include "gameplay/ResumeGui.h"

// Shows a picture at once, the loader's if it has one and the fallback otherwise, then listens for
// a later texture to replace it.
void PausePromotion::onEnable() {
    eng::Engine& e = eng::Engine::instance();
    TextureLoader* promo = eng::findTagged<TextureLoader>(TextureLoader::HANDLER_TAG);
    eng::TexturePtr shown = promo ? promo->GetTarnAdvertisemetTexture() : nullptr;
    if (!shown) shown = look::texture(e, FALLBACK_PICTURE);
    show(shown);
    // The loader forgets its receivers when it moves on, so each opening asks again.
    if (promo) promo->mTextureLoadEvent.addUnique(this, &PausePromotion::show);
}

// A null texture leaves the present picture in place, so the space does not go blank.
void PausePromotion::show(eng::TexturePtr texture) {
    if (picture && texture) picture->setSprite(std::move(texture));
}

void buildPauseDialog(eng::Engine& e) {
    namespace ui = eng::ui;
    using eng::GameObject;
    using eng::TextKey;
    auto texture = [&](const char* path) { return look::texture(e, path); };
    ResumeGui* actions = eng::findTagged<ResumeGui>(eng::kMainCameraTag);
    auto bind = [&](eng::Button& button, int id) {
        if (actions) button.onClick(actions, &ResumeGui::ButtonClicked, id);
    };
    const eng::TextStyle label{.fontSize = 23, .bold = true, .color = look::WHITE};

    GameObject& pause = ui::makeCanvas(e, PlayingGame::PAUSE_DIALOG, 30);
    // The dialogs' own shade, over the whole game and its help card.
    ui::makeImage(e, pause, "Dim", ui::fill(), texture("ui/dim"));
    GameObject& frame = look::makeReferenceFrame(e, pause, "PauseFrame", false);
    GameObject& panel = ui::makePanel(e, frame, "PausePanel", {ui::kCenter, {0, 0}, {420, 640}});
    ui::makeImage(e, panel, "PanelBackground", ui::fill(), texture("ui/panel"));
    ui::makeText(
        e, panel, "PausedTitle", {ui::kTop, {0, -50}, {360, 56}}, TextKey{"game_pause"},
        {.fontSize = 40, .align = eng::TextAlign::MiddleCenter, .bold = true, .color = look::INK});

    // A tap on the picture opens the promoted app's page; the dialog stays.
    eng::Button& promo =
        ui::makeButton(e, panel, "advertisementResume", {ui::kTop, {0, -228}, {330, 284}},
                       texture(PausePromotion::FALLBACK_PICTURE));
    bind(promo, ResumeGui::BUTTON_AD_CLICKED);
    pause.addComponent<PausePromotion>().picture = promo.gameObject().getComponent<eng::Image>();

    eng::Button& resume = ui::makeButton(
        e, panel, "ResumeButton", {ui::kBottom, {0, 196}, {340, 72}}, texture("ui/button_orange"),
        TextKey{"resume"}, {.fontSize = 30, .bold = true});
    resume.setPressedSprite(texture("ui/button_orange_pressed"));
    bind(resume, ResumeGui::BUTTON_ID_RESUME);
    struct Side {
        const char* name;
        TextKey text;
        float x;
        int id;
    };
    for (const Side& s : {Side{"NewGameButton", {"new_game"}, -88, ResumeGui::BUTTON_ID_NEWGAME},
                          Side{"MenuButton", {"menu"}, 88, ResumeGui::BUTTON_CANCEL}}) {
        eng::Button& b = ui::makeButton(e, panel, s.name, {ui::kBottom, {s.x, 112}, {164, 64}},
                                        texture("ui/button"), s.text, label);
        b.setPressedSprite(texture("ui/button_pressed"));
        bind(b, s.id);
    }
    ui::makeText(e, panel, "PausedHint", {ui::kBottom, {0, 60}, {360, 40}}, TextKey{"pause_hint"},
                 {.fontSize = 18,
                  .align = eng::TextAlign::MiddleCenter,
                  .wrap = true,
                  .color = {0.3f, 0.3f, 0.4f, 1}});
}
