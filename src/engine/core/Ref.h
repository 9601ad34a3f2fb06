// Weak references to objects and components: they read as unset once the target is gone
// (destroyed at the end of a frame or by a scene load).
#pragma once

#include <type_traits>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

namespace eng {

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(T* target) {
        reset(target);
    }  // NOLINT: a raw pointer converts implicitly, as in `ref = obj`
    Ref& operator=(T* target) {
        reset(target);
        return *this;
    }

    void reset(T* target = nullptr) {
        // Checked here, not on the class, so a component can hold a Ref to its own type.
        static_assert(std::is_base_of_v<Component, T> || std::is_same_v<GameObject, T>);
        if (!target) {
            handle_ = {};
            return;
        }
        // The handle says whether the target lives; the typed pointer avoids a cast on use.
        handle_ = target->handle();
        ptr_ = target;
    }

    T* get() const {
        if (!handle_) return nullptr;
        return resolveHandle(handle_) ? ptr_ : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    Handle handle() const { return handle_; }

    // An unset reference and a reference to a destroyed target are both "unset".
    bool isSet() const { return get() != nullptr; }

  private:
    Handle handle_;
    T* ptr_ = nullptr;
};

// A weak reference to a component through an interface it implements: how a lower layer of
// the game holds what a higher layer plugged in (the one-shot player, a message banner).
template <class I>
class Port {
  public:
    template <class C>
    void plug(C* component) {
        static_assert(std::is_base_of_v<Component, C> && std::is_base_of_v<I, C>);
        handle_ = component ? component->handle() : Handle{};
        ptr_ = component;
    }
    void unplug() { handle_ = {}; }

    I* get() const { return handle_ && resolveHandle(handle_) ? ptr_ : nullptr; }
    I* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

  private:
    Handle handle_;
    I* ptr_ = nullptr;
};

}  // namespace eng
