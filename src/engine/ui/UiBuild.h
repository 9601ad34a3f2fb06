// Terse construction of retained UI in code, as the scenes are assembled:
//     GameObject& canvas = ui::makeCanvas(engine, "GameOverDialog", 10);
//     GameObject& panel = ui::makePanel(engine, canvas, "Panel", {ui::kCenter, {0, 0}, {400, 500}},
//                                       Color{0, 0, 0, 0.8f});
//     ui::makeText(engine, panel, "game_over_title", {ui::kTop, {0, -40}, {360, 50}}, "Game Over",
//                  {.fontSize = 32, .align = TextAlign::MiddleCenter});
//     ui::makeButton(engine, panel, "replay", {ui::kBottom, {0, 60}, {160, 60}}, sprite, "Replay")
//         .onClick(handler, &GameOverHandler::HandleGameOverDialogEvent, 3);
// Positions and sizes are in the 480 x 800 reference screen, y up.
#pragma once

#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/Engine.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Texture.h"
#include "engine/ui/Translations.h"

namespace eng {

class Button;
class Image;
class InputField;
class Text;

namespace ui {

struct Anchors {
    glm::vec2 min{0.5f}, max{0.5f};
};

inline constexpr Anchors kCenter{{0.5f, 0.5f}, {0.5f, 0.5f}};
inline constexpr Anchors kTop{{0.5f, 1.0f}, {0.5f, 1.0f}};
inline constexpr Anchors kBottom{{0.5f, 0.0f}, {0.5f, 0.0f}};
inline constexpr Anchors kLeft{{0.0f, 0.5f}, {0.0f, 0.5f}};
inline constexpr Anchors kRight{{1.0f, 0.5f}, {1.0f, 0.5f}};
inline constexpr Anchors kTopLeft{{0.0f, 1.0f}, {0.0f, 1.0f}};
inline constexpr Anchors kTopRight{{1.0f, 1.0f}, {1.0f, 1.0f}};
inline constexpr Anchors kBottomLeft{{0.0f, 0.0f}, {0.0f, 0.0f}};
inline constexpr Anchors kBottomRight{{1.0f, 0.0f}, {1.0f, 0.0f}};
inline constexpr Anchors kStretch{{0.0f, 0.0f}, {1.0f, 1.0f}};

// Where an element goes: anchors, the anchored position of its pivot and its size delta (the
// size for pinned anchors; for stretched ones, negative values inset it).
struct Layout {
    Anchors anchors = kCenter;
    glm::vec2 pos{0.0f};
    glm::vec2 size{100.0f, 100.0f};
    glm::vec2 pivot{0.5f};
};

// Fills the parent, inset by `margin` on every side.
inline Layout fill(float margin = 0) {
    return {kStretch, {0, 0}, {-2 * margin, -2 * margin}};
}

// A canvas spanning the screen; `parent` only for a canvas that lives under another object.
GameObject& makeCanvas(Engine& engine, std::string name, int sortOrder = 0,
                       GameObject* parent = nullptr);
// An element with a rectangle and, when a colour is given, a plain background in it.
GameObject& makePanel(Engine& engine, GameObject& parent, std::string name, const Layout& layout,
                      std::optional<Color> background = std::nullopt);
Image& makeImage(Engine& engine, GameObject& parent, std::string name, const Layout& layout,
                 TexturePtr sprite, Color tint = {});
Text& makeText(Engine& engine, GameObject& parent, std::string name, const Layout& layout,
               std::string text, const TextStyle& style = {});
// The same with a keyed text, shown in the current language.
Text& makeText(Engine& engine, GameObject& parent, std::string name, const Layout& layout,
               const TextKey& text, const TextStyle& style = {});
// A button with an image (the sprite, or a plain rectangle without one) and, when `label` is
// not empty, a child "Text" filling it with the label centred.
Button& makeButton(Engine& engine, GameObject& parent, std::string name, const Layout& layout,
                   TexturePtr sprite = {}, std::string label = {}, TextStyle labelStyle = {});
Button& makeButton(Engine& engine, GameObject& parent, std::string name, const Layout& layout,
                   TexturePtr sprite, const TextKey& label, TextStyle labelStyle = {});
// A field with a white background, a child "Placeholder" holding a grey text with
// `placeholder`, and a child "Text" that shows the value.
InputField& makeInputField(Engine& engine, GameObject& parent, std::string name,
                           const Layout& layout, std::string placeholder,
                           const TextStyle& style = {.align = TextAlign::MiddleLeft,
                                                     .color = {0.1f, 0.1f, 0.1f, 1}},
                           int characterLimit = 0);

}  // namespace ui
}  // namespace eng
