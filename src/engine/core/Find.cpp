/*
 * Turns a failed lookup into one log line instead of one per call, so a search repeated each frame
 * does not flood the log. The caller still gets the null.
 */
#include "engine/core/Find.h"

#include <string>

#include "engine/core/Log.h"

namespace eng {

void detail::reportMiss(std::string_view name, bool byTag, const std::type_info* type) {
    const std::string what =
        byTag ? fmt::format("object tagged \"{}\"", name) : fmt::format("object \"{}\"", name);
    if (!type) {
        logOnce("find:" + what, fmt::format("no active {}: its defaults stay", what));
        return;
    }
    const std::string component(typeName(*type));
    // The component is part of the key, so an object lacking two different types gets a line for
    // each.
    logOnce("find:" + what + ":" + component,
            fmt::format("the {} has no {}: its defaults stay", what, component));
}

GameObject* findNamed(std::string_view name) {
    GameObject* o = Engine::instance().find(name);
    if (!o) detail::reportMiss(name, false, nullptr);
    return o;
}

GameObject* findTagged(std::string_view tag) {
    GameObject* o = Engine::instance().findWithTag(tag);
    if (!o) detail::reportMiss(tag, true, nullptr);
    return o;
}

}  // namespace eng
