// Draws the retained UI and routes touches and typing to it. Each frame the active canvases
// are drawn in sort order: those with a negative order under the immediate-mode GUI pass (a
// hint card that the game's own panels cover), the others over it, each one's objects in hierarchy
// order (a later sibling lies on top of an earlier one, a child on top of its parent). Touches are
// handled once per frame in the update phase (see Canvas::update): a touch reaches the topmost
// button or input field under it, and only if no other element lies over it there.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/render/Painter2D.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"

namespace eng {

// One thing drawn or touched, in drawing order.
struct UiItem {
    enum class Kind { Graphic, TouchArea, Caret };
    Kind kind = Kind::Graphic;
    GameObject* object = nullptr;
    Component* component = nullptr;  // the Graphic, the Selectable or the InputField
    Rect pixels;                     // screen pixels, origin at the top-left
    float alpha = 1.0f;
    bool takesTouches = false;
    bool underGui = false;  // its canvas draws before the GUI pass
};

class UiSystem : public System {
  public:
    explicit UiSystem(Engine& engine);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    void beginGui() override;
    void renderUi() override;

    // Touches and typing of the current frame; runs once a frame however often it is called.
    void processInput();

    // Everything the active canvases would draw now, bottom first.
    std::vector<UiItem> collect() const;
    // What a touch at `pixel` (origin bottom-left) would press: null when nothing is there,
    // when something that takes no touch covers it, or when the element cannot react.
    Selectable* selectableAt(glm::vec2 pixel) const;

    InputField* focused() const { return focused_.get(); }
    void setFocus(InputField* field);
    // The focus to the next (`step` 1) or the previous (-1) field on screen, in drawing order,
    // round from the last to the first.
    void moveFocus(int step);
    // The window layer starts the platform's text input (and its on-screen keyboard) while
    // this is true, and puts the candidate window at textInputRect().
    bool textInputActive() const { return focused_.isSet(); }
    std::optional<Rect> textInputRect() const;

  private:
    void draw(bool underGui);
    Signal<bool> textInputChanged_;

  public:
    Sink<bool> textInputChanged{textInputChanged_};

  private:
    struct Press {
        int finger;
        Ref<Selectable> target;
        bool inside;  // the finger is over its target now
    };
    Selectable* resolve(const std::vector<UiItem>& items, glm::vec2 pixel) const;
    // Drops a focus whose field cannot react any more and tells the window layer when text
    // input starts or stops.
    void syncTextInput();
    void prunePresses();

    Engine& engine_;
    long lastInputFrame_ = -1;
    std::vector<Press> presses_;
    Ref<InputField> focused_;
    bool textInputOn_ = false;
};

namespace ui {
// Creates the UI system, adds it to the engine and makes it the engine's UiSystem service;
// it leaves both when destroyed (before the engine).
std::unique_ptr<UiSystem> install(Engine& engine);
}  // namespace ui

}  // namespace eng
