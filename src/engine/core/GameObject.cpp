/*
 * Keeps the object tree and the active state derived from it. A change to an object's own flag or
 * parent runs refreshActive down the subtree, which tells the engine only about objects whose
 * effective state flipped. Objects and components register in the engine's handle table, so
 * handles to them stop resolving once they are removed.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace eng {

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(engine), name_(std::move(name)), transform_(*this) {
    handle_ = engine_.handles().add(this);
}

GameObject::~GameObject() {
    // Runs before the members are destroyed, so the handle already resolves to null while the
    // components go.
    engine_.handles().remove(handle_);
}

void GameObject::attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.owner_ = this;
    c.handle_ = engine_.handles().add(&c);
    components_.push_back(std::move(component));
    // Comes last, so the engine receives a component that already has its owner and handle and is
    // in the list.
    engine_.componentAdded(c);
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (!engine_.building())
        engine_.trace().write(engine_.time(), "active", {{"object", name_}, {"active", active}});
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::refreshActive(bool parentActive) {
    // Under a hidden parent a child keeps its own flag: showing the parent brings back a child
    // whose flag is true and leaves one switched off itself hidden.
    const bool now = parentActive && activeSelf_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        if (now)
            engine_.objectActivated(*this);
        else
            engine_.objectDeactivated(*this);
    }
    // Copy: a component's onEnable may add children.
    const std::vector<GameObject*> kids = children_;
    for (GameObject* child : kids) child->refreshActive(activeInHierarchy_);
}

void GameObject::detachFromParent() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
}

void GameObject::setParent(GameObject* parent) {
    if (parent == parent_) return;
    // Refuse a cycle: an object cannot become a child of its own descendant.
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this) return;
    // Read while the old parent is still linked and written back after the new one is, so the
    // world pose survives the change of parent. Scale is not carried over.
    const glm::vec3 pos = transform_.position();
    const glm::quat rot = transform_.rotation();
    detachFromParent();
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    transform_.setPosition(pos);
    transform_.setRotation(rot);
    // Without a parent the object is a root, and only its own flag counts.
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

GameObject* GameObject::findChild(std::string_view nameOrPath) const {
    if (auto slash = nameOrPath.find('/'); slash != std::string_view::npos) {
        const GameObject* at = this;
        std::string_view rest = nameOrPath;
        while (!rest.empty()) {
            const auto cut = rest.find('/');
            const std::string_view part = rest.substr(0, cut);
            // "A/B" gives part "A" and rest "B", then part "B" and an empty rest, which ends the
            // walk. Each part matches direct children only, and the first of equal names is taken
            // without backtracking.
            rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
            const GameObject* next = nullptr;
            for (GameObject* c : at->children_)
                if (c->name_ == part) {
                    next = c;
                    break;
                }
            if (!next) return nullptr;
            at = next;
        }
        return const_cast<GameObject*>(at);
    }
    for (GameObject* c : children_)
        if (c->name_ == nameOrPath) return c;
    for (GameObject* c : children_)
        if (GameObject* found = c->findChild(nameOrPath)) return found;
    return nullptr;
}

}  // namespace eng
