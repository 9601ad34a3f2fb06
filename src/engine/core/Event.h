// Multicast callbacks with keyed receivers: the way components report outcomes to whoever
// subscribed (a banner's end of animation, a download's text, an ad that closed).
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace eng {

// Identifies a receiver so it can be removed or added only once: the object and the member
// function, or a caller-chosen name for free functions and lambdas.
struct ReceiverKey {
    const void* object = nullptr;
    std::array<unsigned char, 32> member{};
    std::string name;
    friend bool operator==(const ReceiverKey&, const ReceiverKey&) = default;

    template <class T, class F>
    static ReceiverKey of(const T* object, F member) {
        static_assert(sizeof(F) <= 32);
        ReceiverKey key;
        key.object = object;
        std::memcpy(key.member.data(), &member, sizeof(F));
        return key;
    }
    static ReceiverKey named(std::string name) {
        ReceiverKey key;
        key.name = std::move(name);
        return key;
    }
};

template <class... Args>
class Event {
  public:
    // A member function of an object. When the object is a component, the receiver is
    // skipped once that component has been destroyed.
    template <class T>
    void add(T* object, void (T::*member)(Args...)) {
        receivers_.push_back(make(object, member));
    }
    template <class T>
    void addUnique(T* object, void (T::*member)(Args...)) {
        if (!contains(ReceiverKey::of(object, member))) add(object, member);
    }
    template <class T>
    void remove(T* object, void (T::*member)(Args...)) {
        removeKey(ReceiverKey::of(object, member));
    }
    template <class T>
    bool contains(T* object, void (T::*member)(Args...)) const {
        return contains(ReceiverKey::of(object, member));
    }

    // A function under a name; `owner`, when given, is a component whose destruction mutes it.
    void add(std::string name, std::function<void(Args...)> fn, const Component* owner = nullptr) {
        receivers_.push_back({ReceiverKey::named(std::move(name)), std::move(fn),
                              owner ? owner->handle() : Handle{}});
    }
    void addUnique(std::string name, std::function<void(Args...)> fn,
                   const Component* owner = nullptr) {
        if (!contains(ReceiverKey::named(name))) add(std::move(name), std::move(fn), owner);
    }
    void remove(const std::string& name) { removeKey(ReceiverKey::named(name)); }

    void removeAll() { receivers_.clear(); }
    bool empty() const { return receivers_.empty(); }
    std::size_t size() const { return receivers_.size(); }

    // Calls the receivers in the order they were added. The list is copied first, so a
    // receiver that adds or removes receivers changes the next raise, not this one.
    void raise(Args... args) const {
        if (receivers_.empty()) return;
        const std::vector<Receiver> snapshot = receivers_;
        for (const Receiver& r : snapshot) {
            if (r.owner && !resolveHandle(r.owner)) continue;
            r.fn(args...);
        }
    }

  private:
    struct Receiver {
        ReceiverKey key;
        std::function<void(Args...)> fn;
        Handle owner;
    };

    template <class T>
    static Receiver make(T* object, void (T::*member)(Args...)) {
        Handle owner;
        if constexpr (std::is_base_of_v<Component, T>) owner = object->handle();
        return {ReceiverKey::of(object, member),
                [object, member](Args... a) { (object->*member)(a...); }, owner};
    }
    bool contains(const ReceiverKey& key) const {
        for (const Receiver& r : receivers_)
            if (r.key == key) return true;
        return false;
    }
    // Removes the last receiver with this key, as multicast delegates do.
    void removeKey(const ReceiverKey& key) {
        for (auto it = receivers_.rbegin(); it != receivers_.rend(); ++it) {
            if (it->key == key) {
                receivers_.erase(std::next(it).base());
                return;
            }
        }
    }

    std::vector<Receiver> receivers_;
};

}  // namespace eng
