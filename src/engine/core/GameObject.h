// An object of a scene: a name, a tag, an active flag, a place in the hierarchy, a transform
// and its components. The engine owns every object; others hold Ref<GameObject>.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"

namespace eng {

class Engine;

class GameObject {
  public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }

    // Showing and hiding: activeSelf is this object's own flag; activeInHierarchy also needs
    // every ancestor active. Changes reach onEnable/onDisable of the components below.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    GameObject* parent() const { return parent_; }
    // Re-parents keeping the world position and rotation.
    void setParent(GameObject* parent);
    const std::vector<GameObject*>& children() const { return children_; }
    // A descendant by name, searched depth-first, inactive ones included; "A/B" walks a path.
    GameObject* findChild(std::string_view nameOrPath) const;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        attach(std::move(owned));
        return ref;
    }

    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }

    // This object or any descendant, inactive ones included.
    template <class T>
    T* getComponentInChildren() const {
        if (T* t = getComponent<T>()) return t;
        for (GameObject* child : children_)
            if (T* t = child->getComponentInChildren<T>()) return t;
        return nullptr;
    }

    template <class T>
    void getComponentsInChildren(std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (GameObject* child : children_) child->getComponentsInChildren(out);
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    Handle handle() const { return handle_; }
    bool persistent() const { return persistent_; }
    // Destruction is deferred to the end of the frame; until then the object is skipped by
    // the engine's passes and by find.
    bool destroyPending() const { return destroyPending_; }

  private:
    friend class Engine;
    GameObject(Engine& engine, std::string name);
    void attach(std::unique_ptr<Component> component);
    void refreshActive(bool parentActive);
    void detachFromParent();

    Engine& engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool persistent_ = false;
    bool destroyPending_ = false;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    Handle handle_;
};

}  // namespace eng
