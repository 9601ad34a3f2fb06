// "Splash", the scene the app opens with: the backdrop, the title and a loading bar while
// SplashScene counts to three seconds, and the objects every later scene relies on (the
// house promotion and the three audio players), made here once and kept.
#include <algorithm>

#include "ads/RequestTarnAdsFull.h"
#include "ads/StartAdsHandler.h"
#include "ads/TarnAdsId.h"
#include "ads/TextureLoader.h"
#include "engine/core/Engine.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "scenes/Scenes.h"
#include "screens/AudioPlayers.h"
#include "screens/SplashScene.h"

namespace scenes {

namespace {

using eng::Color;
using eng::Engine;
using eng::GameObject;

// Scales a screen-filling element so that one reference unit is as wide as it is high on any
// screen: "fit" shows the whole 480 x 800 layout, centred (a wide screen gets room at the
// sides); "cover" fills the screen and lets the edges go (a backdrop). Rechecked every frame,
// since a window can change size.
class ReferenceAspect : public eng::Component {
  public:
    bool cover = false;

    void awake() override { apply(); }
    void update() override { apply(); }

  private:
    void apply() {
        const Engine& e = Engine::instance();
        const float sx = static_cast<float>(e.screenWidth()) / eng::kReferenceWidth;
        const float sy = static_cast<float>(e.screenHeight()) / eng::kReferenceHeight;
        if (sx <= 0 || sy <= 0) return;
        const float s = cover ? std::max(sx, sy) : std::min(sx, sy);
        transform().setLocalScale({s / sx, s / sy, 1});
    }
};

}  // namespace

GameObject& makeReferenceFrame(Engine& engine, GameObject& parent, std::string name, bool cover) {
    GameObject& frame = eng::ui::makePanel(engine, parent, std::move(name), eng::ui::fill());
    frame.addComponent<ReferenceAspect>().cover = cover;
    return frame;
}

void buildLaunch(Engine& e) {
    namespace ui = eng::ui;
    auto* textures = e.service<eng::TextureCache>();
    auto texture = [&](const char* path) { return textures ? textures->load(path) : nullptr; };

    if (!e.findWithTag("textureloadertag")) makeTextureLoaderHandler(e);
    makeAudioPlayers(e);
    // The ad settings first (test mode applies to the first loads), then the kept ad component.
    TarnAdsId::configure(e.settings());
    makeStartAdsHandler(e);
    if (!e.find("TarnAdsHandler")) makeTarnAdsHandler(e);

    GameObject& splash = e.createObject("Splash");
    splash.addComponent<SplashScene>()._TextureBg = texture("ui/background");

    GameObject& canvas = ui::makeCanvas(e, "SplashCanvas");
    GameObject& backdrop = makeReferenceFrame(e, canvas, "SplashBackdrop", true);
    ui::makeImage(e, backdrop, "Background", ui::fill(), texture("ui/background"));
    GameObject& frame = makeReferenceFrame(e, canvas, "SplashFrame", false);

    // The title drops in and settles with a little bounce.
    GameObject& logo = ui::makeImage(e, frame, "SplashLogo", {ui::kCenter, {0, 110}, {400, 200}},
                                     texture("ui/logo"))
                           .gameObject();
    eng::AnimationClip pop;
    pop.scale = {{0.0, {0.4f, 0.4f}, eng::Ease::Out},
                 {0.45, {1.08f, 1.08f}, eng::Ease::InOut},
                 {0.7, {1.0f, 1.0f}}};
    pop.alpha = {{0.0, 0.0f, eng::Ease::Out}, {0.3, 1.0f}};
    logo.addComponent<eng::Animator>().setClip(pop);
    ui::makeText(e, frame, "SplashTagline", {ui::kCenter, {0, -20}, {440, 40}},
                 "Flick the ball, sink the shot!",
                 {.fontSize = 26,
                  .align = eng::TextAlign::MiddleCenter,
                  .bold = true,
                  .color = {1, 1, 1, 1}});

    // The bar fills over the time the splash stays.
    const Color ink{0.106f, 0.165f, 0.29f, 1};
    GameObject& track =
        ui::makePanel(e, frame, "LoadingTrack", {ui::kBottom, {0, 150}, {320, 26}}, ink);
    GameObject& fill =
        ui::makePanel(e, track, "LoadingFill", {ui::kStretch, {4, 0}, {-8, -8}, {0.0f, 0.5f}},
                      Color{0.94f, 0.47f, 0.125f, 1});
    eng::AnimationClip grow;
    grow.scale = {{0.0, {0.0f, 1.0f}}, {SplashScene::kSplashSeconds - 0.1, {1.0f, 1.0f}}};
    fill.addComponent<eng::Animator>().setClip(grow);
    ui::makeText(e, frame, "LoadingText", {ui::kBottom, {0, 108}, {320, 34}}, "Loading...",
                 {.fontSize = 22, .align = eng::TextAlign::MiddleCenter, .color = {1, 1, 1, 1}});
    // Turns while the launch waits for the start-of-app ad.
    ui::makeImage(e, frame, "loadingImage", {ui::kBottom, {0, 60}, {40, 40}},
                  texture("Progress/1"));
}

}  // namespace scenes
