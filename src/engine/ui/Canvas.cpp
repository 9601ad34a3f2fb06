/*
 * Runs the UI's input pass from a component's update and looks up an object's canvas.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/Engine.h"
#include "engine/ui/UiSystem.h"

namespace eng {

void Canvas::update() {
    if (auto* ui = Engine::instance().service<UiSystem>()) ui->processInput();
}

Canvas* Canvas::of(const GameObject& object) {
    // Starts at the object itself, so a canvas finds itself.
    for (const GameObject* o = &object; o; o = o->parent())
        if (auto* c = o->getComponent<Canvas>()) return c;
    return nullptr;
}

}  // namespace eng
