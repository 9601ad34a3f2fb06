// The pause dialog of "MainGame": shown by the back key, with the house promotion's picture
// and the buttons of ResumeGui on the main camera.
#include "ads/TextureLoader.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "gameplay/ResumeGui.h"
#include "scenes/Scenes.h"

namespace scenes {

// A screen-filling element that keeps the reference screen's proportions (in Launch.cpp).
eng::GameObject& makeReferenceFrame(eng::Engine& engine, eng::GameObject& parent, std::string name,
                                    bool cover);

namespace {

constexpr const char* kFallbackPicture = "TarnAdsDialog/promo3";

// Puts the house promotion's picture on the dialog's image each time the dialog opens, the
// fallback until one has loaded, and a picture that arrives while it shows.
class PausePromotion : public eng::Component {
  public:
    eng::Image* picture = nullptr;

    void onEnable() override {
        eng::GameObject* handler = eng::Engine::instance().findWithTag("textureloadertag");
        TextureLoader* promo = handler ? handler->getComponent<TextureLoader>() : nullptr;
        eng::TexturePtr shown = promo ? promo->GetTarnAdvertisemetTexture() : nullptr;
        if (!shown)
            if (auto* textures = eng::Engine::instance().service<eng::TextureCache>())
                shown = textures->load(kFallbackPicture);
        show(shown);
        // The loader forgets its receivers when it moves on, so each opening asks again.
        if (promo) promo->mTextureLoadEvent.addUnique(this, &PausePromotion::show);
    }

    void show(eng::TexturePtr texture) {
        if (picture && texture) picture->setSprite(std::move(texture));
    }
};

}  // namespace

void buildPauseDialog(eng::Engine& e) {
    namespace ui = eng::ui;
    using eng::Color;
    using eng::GameObject;
    auto* textures = e.service<eng::TextureCache>();
    auto texture = [&](const char* path) { return textures ? textures->load(path) : nullptr; };
    GameObject* camera = e.findWithTag("MainCamera");
    ResumeGui* actions = camera ? camera->getComponentInChildren<ResumeGui>() : nullptr;
    auto bind = [&](eng::Button& button, int id) {
        if (actions) button.onClick(actions, &ResumeGui::ButtonClicked, id);
    };
    const Color ink{0.106f, 0.165f, 0.29f, 1};
    const eng::TextStyle label{.fontSize = 23, .bold = true, .color = {1, 1, 1, 1}};

    GameObject& pause = ui::makeCanvas(e, "GamePausedDialog", 30);
    ui::makePanel(e, pause, "Dim", ui::fill(), Color{0, 0, 0, 0.55f});
    GameObject& frame = makeReferenceFrame(e, pause, "PauseFrame", false);
    GameObject& panel = ui::makePanel(e, frame, "PausePanel", {ui::kCenter, {0, 0}, {420, 640}});
    ui::makeImage(e, panel, "PanelBackground", ui::fill(), texture("ui/panel"));
    ui::makeText(
        e, panel, "PausedTitle", {ui::kTop, {0, -50}, {360, 56}}, "Paused",
        {.fontSize = 40, .align = eng::TextAlign::MiddleCenter, .bold = true, .color = ink});

    // A tap on the picture opens the promoted app's page; the dialog stays.
    eng::Button& promo =
        ui::makeButton(e, panel, "advertisementResume", {ui::kTop, {0, -228}, {330, 284}},
                       texture(kFallbackPicture));
    bind(promo, ResumeGui::BUTTON_AD_CLICKED);
    pause.addComponent<PausePromotion>().picture = promo.gameObject().getComponent<eng::Image>();

    eng::Button& resume =
        ui::makeButton(e, panel, "ResumeButton", {ui::kBottom, {0, 196}, {340, 72}},
                       texture("ui/button_orange"), "RESUME", {.fontSize = 30, .bold = true});
    resume.setPressedSprite(texture("ui/button_orange_pressed"));
    bind(resume, ResumeGui::BUTTON_ID_RESUME);
    struct Side {
        const char* name;
        const char* text;
        float x;
        int id;
    };
    for (const Side& s : {Side{"NewGameButton", "NEW GAME", -88, ResumeGui::BUTTON_ID_NEWGAME},
                          Side{"MenuButton", "MENU", 88, ResumeGui::BUTTON_CANCEL}}) {
        eng::Button& b = ui::makeButton(e, panel, s.name, {ui::kBottom, {s.x, 112}, {164, 64}},
                                        texture("ui/button"), s.text, label);
        b.setPressedSprite(texture("ui/button_pressed"));
        bind(b, s.id);
    }
    ui::makeText(
        e, panel, "PausedHint", {ui::kBottom, {0, 60}, {360, 28}}, "Press back again for the menu",
        {.fontSize = 18, .align = eng::TextAlign::MiddleCenter, .color = {0.3f, 0.3f, 0.4f, 1}});
}

}  // namespace scenes
