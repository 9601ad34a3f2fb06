// The game's shared look: its colours, the sprites of panels and buttons, the frame that keeps
// the 480 x 800 reference screen's proportions, and the dialog card with its buttons. Every
// screen and dialog builds from these, in whatever layer it lives, so the look is in one place.
//
//     const look::Sprites sprites = look::Sprites::load(e);
//     eng::GameObject* card = nullptr;
//     eng::GameObject& d = look::dialog(e, parent, "TimeSelection", {400, 380},
//                                       {"time_title"}, sprites, card);
//     look::closeButton(e, *card, "TimeCloseButton", sprites, panel,
//                       &LevelSelection::ButtonSelectClicked, LevelSelection::BUTTON_ID_...);
#pragma once

#include <string>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Translations.h"
#include "engine/ui/UiBuild.h"

namespace look {

// The dark blue of titles and dialog texts, and the white of button labels.
inline constexpr eng::Color INK{0.106f, 0.165f, 0.29f, 1};
inline constexpr eng::Color WHITE{1, 1, 1, 1};
// The orange of the loading bar and the chosen things.
inline constexpr eng::Color ORANGE{0.94f, 0.47f, 0.125f, 1};

// A texture by resource path, or none when the engine draws nothing (no texture cache).
eng::TexturePtr texture(eng::Engine& engine, const std::string& path);

// The sprites of panels and buttons.
struct Sprites {
    eng::TexturePtr blue, bluePressed, orange, orangePressed, panel, dim, close, star;
    static Sprites load(eng::Engine& engine);
};

// A centred text style.
eng::TextStyle style(int size, eng::Color color, bool bold = true);

// A screen-filling element that keeps the reference screen's proportions: "fit" (cover false)
// shows the whole 480 x 800 layout, centred; "cover" fills the screen and lets the edges go.
// `keep` is the point of the screen (fractions, from the bottom-left) where the layout's same
// point stays: the bottom's middle keeps what is laid out from the bottom edge on that edge.
eng::GameObject& makeReferenceFrame(eng::Engine& engine, eng::GameObject& parent, std::string name,
                                    bool cover, glm::vec2 keep = {0.5f, 0.5f});

// Keeps one element in the reference screen's proportions where it sits, for an element that
// cannot live in a reference frame (one across the whole width): its pinned sides take
// `size` and its distance from its anchors takes `position` (reference units, as in its
// layout), both scaled by the smaller of the two screen ratios; a stretched side keeps its
// stretch. Rechecked every frame. The element's owner may change `position` at any time.
class KeepShape : public eng::Component {
  public:
    glm::vec2 size{0.0f}, position{0.0f};

    void awake() override { apply(); }
    void update() override { apply(); }
    void apply();
};

// Adds KeepShape to the element with its layout's present size and position.
KeepShape& keepShape(eng::GameObject& element);

// A dialog: a dim layer over everything that keeps taps from what is under it, and a card with
// a title in the middle. Answers the dialog object; `card` is set to the card. The title is
// named `name` + "Title" unless `titleName` names it.
eng::GameObject& dialog(eng::Engine& engine, eng::GameObject& parent, const std::string& name,
                        glm::vec2 size, const eng::TextKey& title, const Sprites& sprites,
                        eng::GameObject*& card, const std::string& titleName = {});

// A button whose tap calls `action(argument)` on `target`, with a sprite for its pressed look.
template <class T>
eng::Button& button(eng::Engine& engine, eng::GameObject& parent, const std::string& name,
                    const eng::ui::Layout& at, const eng::TexturePtr& face,
                    const eng::TexturePtr& pressed, T& target, void (T::*action)(int),
                    int argument) {
    eng::Button& b = eng::ui::makeButton(engine, parent, name, at, face);
    b.setPressedSprite(pressed);
    b.onClick(&target, action, argument);
    return b;
}

// A labelled button in the dialogs' colours, orange for the main choice and blue for the
// others, whose tap calls `action(argument)` on `target`. `label` is a text or a text key.
template <class T, class Label>
eng::Button& choiceButton(eng::Engine& engine, eng::GameObject& parent, const std::string& name,
                          const eng::ui::Layout& at, const Sprites& sprites, bool main,
                          const Label& label, const eng::TextStyle& style, T& target,
                          void (T::*action)(int), int argument) {
    eng::Button& b = eng::ui::makeButton(engine, parent, name, at,
                                         main ? sprites.orange : sprites.blue, label, style);
    b.setPressedSprite(main ? sprites.orangePressed : sprites.bluePressed);
    b.onClick(&target, action, argument);
    return b;
}

// One of the two choices along a dialog's bottom: its button's name, its label (a text, or a
// text key that follows the language) and the argument its tap passes.
template <class Label>
struct Choice {
    const char* name;
    Label label;
    int argument;
};

// The row of a dialog's two choices along its card's bottom, `main` orange on the left and
// `other` blue on the right: buttons of `size` whose middles stand `at.x` either side of the
// card's middle and `at.y` above its bottom edge, with bold white labels of `fontSize`; a tap
// calls `action(argument)` on `target`.
template <class Label, class T>
void choiceRow(eng::Engine& engine, eng::GameObject& card, const Sprites& sprites,
               const Choice<Label>& main, const Choice<Label>& other, glm::vec2 at, glm::vec2 size,
               int fontSize, T& target, void (T::*action)(int)) {
    const eng::TextStyle label{.fontSize = fontSize,
                               .align = eng::TextAlign::MiddleCenter,
                               .wrap = true,
                               .bold = true,
                               .color = WHITE};
    for (const bool isMain : {true, false}) {
        const Choice<Label>& c = isMain ? main : other;
        choiceButton(engine, card, c.name, {eng::ui::kBottom, {isMain ? -at.x : at.x, at.y}, size},
                     sprites, isMain, c.label, label, target, action, c.argument);
    }
}

// The close cross in the top-right corner of a dialog's card.
template <class T>
eng::Button& closeButton(eng::Engine& engine, eng::GameObject& card, const std::string& name,
                         const Sprites& sprites, T& target, void (T::*action)(int), int argument) {
    return button(engine, card, name, {eng::ui::kTopRight, {-18, -18}, {56, 56}}, sprites.close,
                  nullptr, target, action, argument);
}

}  // namespace look
