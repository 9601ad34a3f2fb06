#include "engine/core/Component.h"

#include <cxxabi.h>
#include <cstdlib>
#include <map>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace eng {

void Component::fixedUpdate() {
    hooksLacking_ |= FixedUpdateHook;
}

void Component::update() {
    hooksLacking_ |= UpdateHook;
}

void Component::onGui() {
    hooksLacking_ |= GuiHook;
}

Transform& Component::transform() const {
    return owner_->transform();
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Without an owner only the flag changes and no hook runs.
    if (owner_) Engine::instance().componentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy() && !owner_->destroyPending();
}

void Component::startRoutine(Routine routine) {
    Engine::instance().routines().start(handle_, std::move(routine));
}

void Component::stopAllRoutines() {
    Engine::instance().routines().stopFor(handle_);
}

std::string_view Component::typeName() const {
    return eng::typeName(typeid(*this));
}

std::string_view typeName(const std::type_info& info) {
    // Map nodes stay put as the map grows, so the returned views remain valid.
    static std::map<std::type_index, std::string> names;
    auto it = names.find(info);
    if (it == names.end()) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
        std::string name = status == 0 && demangled ? demangled : info.name();
        std::free(demangled);
        // Keeps what follows the last "::": in "eng::BallMovement" it is found at 3, so substr(5)
        // gives "BallMovement".
        if (auto colon = name.rfind("::"); colon != std::string::npos)
            name = name.substr(colon + 2);
        it = names.emplace(info, std::move(name)).first;
    }
    return it->second;
}

}  // namespace eng
