// What a touch can press in the retained UI: buttons and input fields. Only the topmost one
// under a touch reacts, and only while it is shown, enabled and interactable.
#pragma once

#include <optional>

#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"

namespace eng {

class Selectable : public Component, public ClickTarget {
  public:
    bool interactable() const { return interactable_; }
    void setInteractable(bool on);
    // Shown (with every ancestor), enabled and interactable.
    bool canReact() const { return interactable_ && isActiveAndEnabled(); }
    // True while a finger that went down on it is held over it.
    bool pressed() const { return pressed_; }

    // The rectangle to tap, in pixels from the bottom-left; none while it cannot react or
    // lies in no canvas.
    std::optional<glm::vec4> screenRect() const override;

    void onDisable() override;

  protected:
    friend class UiSystem;
    // A finger went down on it.
    virtual void pointerDown() {}
    // A finger that went down on it came up on it.
    virtual void clicked() {}

  private:
    bool interactable_ = true;
    bool pressed_ = false;
};

}  // namespace eng
