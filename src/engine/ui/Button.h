// A button: a tap (a touch that goes down on it and comes up on it) calls the operations bound
// to it, each with the integer argument given when it was bound, e.g.
//     button.onClick(menu, &MainMenu::ButtonClicked, MainMenu::BUTTON_ID_PLAY);
// While pressed, the image on its object shows the pressed sprite if one is set, else the
// image's colour times the pressed tint.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/Event.h"
#include "engine/render/Painter2D.h"
#include "engine/render/Texture.h"
#include "engine/ui/Selectable.h"

namespace eng {

class Button : public Selectable {
  public:
    const Color& pressedTint() const { return pressedTint_; }
    void setPressedTint(const Color& c) { pressedTint_ = c; }
    const TexturePtr& pressedSprite() const { return pressedSprite_; }
    void setPressedSprite(TexturePtr t) { pressedSprite_ = std::move(t); }

    // A member operation taking the button's argument. A component target that is destroyed
    // is skipped.
    template <class T>
    void onClick(T* target, void (T::*operation)(int), int argument) {
        const Component* owner = nullptr;
        if constexpr (std::is_base_of_v<Component, T>) owner = target;
        onClick([target, operation](int a) { (target->*operation)(a); }, argument, owner);
    }
    void onClick(std::function<void(int)> fn, int argument, const Component* owner = nullptr);
    // Every bound operation, in the order bound.
    Sink<> clickedEvent() { return clicked_.sink(); }

  protected:
    void clicked() override { clicked_.raise(); }

  private:
    Color pressedTint_{0.78f, 0.78f, 0.78f, 1.0f};
    TexturePtr pressedSprite_;
    Signal<> clicked_;
};

}  // namespace eng
