// Lookups of scene objects that are expected to be there. A miss answers null, so the caller's
// defaults stay in force, and logs once per name and type what was missing: the object, or the
// component the object lacks.
//     if (auto* player = eng::findNamed<OneShotAudioPlayer>(ONE_SHOT_PLAYER))
//     player->PlayOneShot(1);
// For a test of whether something is there ("is the dialog showing"), use Engine::find.
#pragma once

#include <string_view>
#include <typeinfo>

#include "engine/core/Engine.h"

namespace eng {

namespace detail {
// Logs, once per process for each combination, that `name` (an object name, or a tag when
// `byTag`) was not found, or lacks a component of `type` when one is given.
void reportMiss(std::string_view name, bool byTag, const std::type_info* type);
}  // namespace detail

// The active object of that name, or null after a log line.
GameObject* findNamed(std::string_view name);
// The first active object with that tag, or null after a log line.
GameObject* findTagged(std::string_view tag);

// A component of the named object, on it or on its children.
template <class T>
T* findNamed(std::string_view name) {
    GameObject* o = Engine::instance().find(name);
    T* t = o ? o->template getComponentInChildren<T>() : nullptr;
    if (!t) detail::reportMiss(name, false, o ? &typeid(T) : nullptr);
    return t;
}
template <class T>
T* findTagged(std::string_view tag) {
    GameObject* o = Engine::instance().findWithTag(tag);
    T* t = o ? o->template getComponentInChildren<T>() : nullptr;
    if (!t) detail::reportMiss(tag, true, o ? &typeid(T) : nullptr);
    return t;
}

}  // namespace eng
