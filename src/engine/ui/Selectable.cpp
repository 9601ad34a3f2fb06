/*
 * Clears the pressed state when an element is made non-interactable or disabled, and gives its tap
 * rectangle only while it can react inside a canvas.
 */
#include "engine/ui/Selectable.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace eng {

void Selectable::setInteractable(bool on) {
    interactable_ = on;
    if (!on) pressed_ = false;
}

void Selectable::onDisable() {
    pressed_ = false;
}

std::optional<glm::vec4> Selectable::screenRect() const {
    if (!canReact() || !Canvas::of(gameObject())) return std::nullopt;
    const Engine& e = Engine::instance();
    return toTouchPixels(referenceRectOf(gameObject()), e.screenWidth(), e.screenHeight());
}

}  // namespace eng
