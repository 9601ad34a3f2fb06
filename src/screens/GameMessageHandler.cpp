#include "screens/GameMessageHandler.h"

#include "engine/core/Engine.h"
#include "engine/render/Texture.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "gameplay/Look.h"

// The panel is the whole canvas, not the strip this component sits on, so one setActive covers
// ribbon and text together.
template <class Self>
void MessageBanner<Self>::awake() {
    if (!mPanel) {
        if (eng::Canvas* canvas = eng::Canvas::of(gameObject())) mPanel = &canvas->gameObject();
    }
    if (mPanel) mPanel->setActive(false);
    Self::port().plug(this);
}

template <class Self>
void MessageBanner<Self>::ShowMessage(const std::string& aText) {
    if (!mPanel) return;
    mPanel->setActive(true);
    if (auto* text = mPanel->getComponentInChildren<eng::Text>()) text->setText(aText);
    // Rewinding gives a message shown during an earlier one its full run.
    if (auto* animator = mPanel->getComponentInChildren<eng::Animator>()) animator->setTime(0);
}

template <class Self>
void MessageBanner<Self>::AnimationCompleted() {
    // Raised while the panel is still active, so a listener called from here sees IsShowing() as
    // true.
    animationCompleted_.raise();
    if (mPanel) mPanel->setActive(false);
}

// Hides the banner without raising the signal, so listeners are not told.
template <class Self>
void MessageBanner<Self>::AnimationCompletedWE() {
    if (mPanel) mPanel->setActive(false);
}

// The member bodies are in this source file, so each handler type must be instantiated here for
// other files to link.
template class MessageBanner<GameMessageHandler>;
template class MessageBanner<GameMessageHandler1>;

template <class Handler>
eng::GameObject& makeMessageBanner(eng::Engine& engine, const std::string& name, int sortOrder,
                                   float referenceY) {
    namespace ui = eng::ui;
    eng::GameObject& canvas = ui::makeCanvas(engine, name, sortOrder);
    eng::TexturePtr ribbon;
    if (auto* textures = engine.service<eng::TextureCache>()) ribbon = textures->load("hud/banner");
    // The ribbon keeps its shape on any screen, at the same place from the middle.
    eng::GameObject& frame = look::makeReferenceFrame(engine, canvas, "BannerFrame", false);
    eng::GameObject& strip =
        ui::makePanel(engine, frame, "Banner", {ui::kCenter, {0, referenceY}, {440, 96}});
    if (ribbon) {
        ui::makeImage(engine, strip, "Ribbon", ui::fill(), ribbon);
    } else {
        ui::makePanel(engine, strip, "Ribbon", ui::fill(), eng::Color{0.93f, 0.42f, 0.11f, 0.95f});
    }
    ui::makeText(engine, strip, "MessageText", ui::fill(8), "",
                 {.fontSize = 34,
                  .align = eng::TextAlign::MiddleCenter,
                  .wrap = true,
                  .bold = true,
                  .color = {1, 1, 1, 1}});
    auto& handler = strip.addComponent<Handler>();
    auto& animator = strip.addComponent<eng::Animator>();
    eng::AnimationClip clip;
    // Drops in from the left, pops, holds for a moment, fades out to the right.
    clip.position = {{0.0, {-520, referenceY}, eng::Ease::Out},
                     {0.35, {0, referenceY}, eng::Ease::Linear},
                     {1.75, {0, referenceY}, eng::Ease::In},
                     {2.1, {520, referenceY}}};
    clip.scale = {{0.0, {0.8f, 0.8f}, eng::Ease::Out}, {0.35, {1.05f, 1.05f}}, {0.5, {1, 1}}};
    clip.alpha = {
        {0.0, 0.0f, eng::Ease::Out}, {0.25, 1.0f}, {1.8, 1.0f, eng::Ease::In}, {2.1, 0.0f}};
    clip.events = {{2.1, "AnimationCompleted"}};
    animator.setClip(std::move(clip));
    animator.on("AnimationCompleted")
        .add(
            "banner-end", [&handler] { handler.AnimationCompleted(); }, &handler);
    return canvas;
}

template eng::GameObject& makeMessageBanner<GameMessageHandler>(eng::Engine&, const std::string&,
                                                                int, float);
template eng::GameObject& makeMessageBanner<GameMessageHandler1>(eng::Engine&, const std::string&,
                                                                 int, float);
