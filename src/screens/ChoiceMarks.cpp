/*
 * Reads the choice afresh and repaints every option from it, so buttons need only store a value,
 * not report it here.
 */
#include "screens/ChoiceMarks.h"

#include "engine/core/Engine.h"
#include "engine/ui/Image.h"

void ChoiceMarks::update() {
    const int value = read ? read() : eng::Engine::instance().prefs().getInt(key, fallback);
    for (const Option& o : options) {
        const bool on = o.value == value;
        if (plain || chosen) o.face->setSprite(on ? chosen : plain);
        o.face->setColor(on ? chosenTint : plainTint);
        if (o.badge) o.badge->setActive(on);
    }
}
