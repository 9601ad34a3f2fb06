// A behaviour attached to a scene object. The engine calls the hooks below; a component
// overrides only those it needs.
#pragma once

#include <string_view>
#include <typeinfo>

#include "engine/core/Handle.h"

namespace eng {

class GameObject;
class Transform;
class Routine;

// A short type name for messages ("BallMovement", without namespaces).
std::string_view typeName(const std::type_info& type);

class Component {
  public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // Called once when the component first exists in an active object (after the whole scene
    // or template that created it is built, so it can find its neighbours).
    virtual void awake() {}
    // Called once before the component's first fixed step or frame.
    virtual void start() {}
    // A collider of this object (a trigger) was entered by another object's collider.
    virtual void onTriggerEnter(GameObject& /*other*/) {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    // The component's object is being removed (end of frame or scene load).
    virtual void onDestroy() {}

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Handle handle() const { return handle_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled, in an object that is active with all its ancestors, and not being destroyed.
    bool isActiveAndEnabled() const;

    // For a component that only changes how the scene looks (a spinning trophy, a swinging
    // pennant): nothing of play reads what it moves. Its passes (fixedUpdate, update, onGui)
    // are left out while no one looks at the scene (headless, where nothing draws it); it
    // wakes and starts as any other.
    void setOnlyLooks(bool on) { onlyLooks_ = on; }
    bool onlyLooks() const { return onlyLooks_; }

    // Runs a routine hosted by this component: it runs at once up to its first wait, then is
    // resumed by the engine each frame; it ends when it returns or when this component goes.
    void startRoutine(Routine routine);
    void stopAllRoutines();

    // A short type name for messages and lookups that fail ("BallMovement").
    std::string_view typeName() const;

  protected:
    Component() = default;

  private:
    // The engine's passes, overridden by the components that take part in them:
    //   fixedUpdate: each 0.02 s physics step, before the physics world steps;
    //   update: once per frame, after the fixed steps;
    //   onGui: the immediate-mode GUI pass, once per frame after the 3D scene is drawn. It
    //     only draws: a frame whose drawing goes nowhere (headless) leaves it out.
    // The base's do nothing but note that this component has no such hook, and the engine
    // leaves it out of that pass from then on. They are private so that no override calls
    // them (which would take its own component out of the pass).
    virtual void fixedUpdate();
    virtual void update();
    virtual void onGui();

    friend class GameObject;
    friend class Engine;
    enum Hook : unsigned char { FixedUpdateHook = 1, UpdateHook = 2, GuiHook = 4 };
    unsigned char hooksLacking_ = 0;
    unsigned long long order_ = 0;  // the engine's count of components made before it
    bool onlyLooks_ = false;
    GameObject* owner_ = nullptr;
    Handle handle_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
};

}  // namespace eng
