#include "screens/SplashScene.h"

#include "engine/core/Engine.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "gameplay/Look.h"

// Opens the selection panel through the shared reference; while that is unset the call does
// nothing.
void SplashScene::ShowLevelScene() {
    if (mLevelSceneGO) mLevelSceneGO->setActive(true);
}

// Reads the size once for ScaleX and ScaleY, which map a 480 by 800 layout to the screen: at a
// width of 960, ScaleX(10) gives 20. Until this has run both sizes are 0, and so are the results.
void SplashScene::awake() {
    const eng::Engine& e = eng::Engine::instance();
    _ScreenWidth = e.screenWidth();
    _ScreenHeight = e.screenHeight();
}

void SplashScene::fixedUpdate() {
    // Measured from the launch, not from when the splash appeared: a slow start shortens it.
    if (eng::Engine::instance().time() > kSplashSeconds)
        eng::Engine::instance().loadScene("MainMenu");
}

void buildSplashScreen(eng::Engine& e) {
    namespace ui = eng::ui;
    using eng::GameObject;
    using eng::TextKey;
    GameObject& canvas = ui::makeCanvas(e, "SplashCanvas");
    GameObject& backdrop = look::makeReferenceFrame(e, canvas, "SplashBackdrop", true);
    ui::makeImage(e, backdrop, "Background", ui::fill(), look::texture(e, "ui/background"));
    GameObject& frame = look::makeReferenceFrame(e, canvas, "SplashFrame", false);

    // The title drops in and settles with a little bounce.
    GameObject& logo = ui::makeImage(e, frame, "SplashLogo", {ui::kCenter, {0, 110}, {400, 200}},
                                     look::texture(e, "ui/logo"))
                           .gameObject();
    eng::AnimationClip pop;
    pop.scale = {{0.0, {0.4f, 0.4f}, eng::Ease::Out},
                 {0.45, {1.08f, 1.08f}, eng::Ease::InOut},
                 {0.7, {1.0f, 1.0f}}};
    pop.alpha = {{0.0, 0.0f, eng::Ease::Out}, {0.3, 1.0f}};
    logo.addComponent<eng::Animator>().setClip(pop);
    ui::makeText(e, frame, "SplashTagline", {ui::kCenter, {0, -20}, {440, 40}},
                 TextKey{"splash_tagline"},
                 {.fontSize = 26,
                  .align = eng::TextAlign::MiddleCenter,
                  .bold = true,
                  .color = look::WHITE});

    // The bar fills over the time the splash stays.
    GameObject& track =
        ui::makePanel(e, frame, "LoadingTrack", {ui::kBottom, {0, 150}, {320, 26}}, look::INK);
    GameObject& fill = ui::makePanel(e, track, "LoadingFill",
                                     {ui::kStretch, {4, 0}, {-8, -8}, {0.0f, 0.5f}}, look::ORANGE);
    eng::AnimationClip grow;
    grow.scale = {{0.0, {0.0f, 1.0f}}, {SplashScene::kSplashSeconds - 0.1, {1.0f, 1.0f}}};
    fill.addComponent<eng::Animator>().setClip(grow);
    ui::makeText(e, frame, "LoadingText", {ui::kBottom, {0, 108}, {320, 34}}, TextKey{"loading"},
                 {.fontSize = 22, .align = eng::TextAlign::MiddleCenter, .color = look::WHITE});
    // Turns while the launch waits for the start-of-app ad.
    ui::makeImage(e, frame, "loadingImage", {ui::kBottom, {0, 60}, {40, 40}},
                  look::texture(e, "Progress/1"));
}
