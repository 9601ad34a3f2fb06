// Multicast callbacks with keyed receivers: the way components report outcomes to whoever
// subscribed (a banner's end of animation, a download's text, an ad that closed).
//
// The owner keeps a `Signal` and raises it; everyone else gets a `Sink` of it, which can add
// and remove receivers but not raise:
//     class Banner : public eng::Component {
//         eng::Signal<> finished_;
//       public:
//         eng::Sink<> finished{finished_};  // subscribers: banner.finished.add(this, &X::done)
//     };
// `add` answers a `Connection`; keep it in a `ScopedConnection` to drop the receiver when the
// subscriber goes. Flags on add make a receiver one-shot (removed after its first call) or
// deferred (called at the start of the next frame with the raised values). A raise with
// `Raise::Once` is an answer that comes once (a download's, an ad that closed): it takes the
// receivers out before calling them, so one that subscribes again while it is called waits for
// the next raise; `Raise::NextFrame` delivers at the start of the next frame to the receivers
// connected then. Only the owner can forget every receiver (`Signal::removeAll`): a subscriber
// drops its own receivers, through their connections or `remove`.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace eng {

// Queues a call for the start of the next frame of the running engine; without one, calls it
// at once (there is no next frame to wait for). In Engine.cpp.
void callNextFrame(std::function<void()> call);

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

// How a receiver is called; flags combine with |.
enum class Connect : unsigned {
    Default = 0,
    OneShot = 1u << 0,   // removed just before its first call
    Deferred = 1u << 1,  // called at the start of the next frame, not during the raise
};
// How a raise delivers; flags combine with |.
enum class Raise : unsigned {
    Now = 0,
    Once = 1u << 0,       // the receivers are taken out first; one added during it stays
    NextFrame = 1u << 1,  // at the start of the next frame, to the receivers connected then
};
constexpr Connect operator|(Connect a, Connect b) {
    return static_cast<Connect>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr Raise operator|(Raise a, Raise b) {
    return static_cast<Raise>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool has(Connect set, Connect flag) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}
constexpr bool has(Raise set, Raise flag) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

namespace detail {
// What a connection needs of its signal, whatever the signal's arguments.
class ReceiverList {
  public:
    virtual ~ReceiverList() = default;
    virtual void disconnect(std::uint64_t id) = 0;
    virtual bool connected(std::uint64_t id) const = 0;
};
}  // namespace detail

// One receiver of one signal. Copies name the same receiver; disconnecting after the
// receiver or the signal is gone does nothing.
class Connection {
  public:
    Connection() = default;
    Connection(std::weak_ptr<detail::ReceiverList> list, std::uint64_t id)
        : list_(std::move(list)), id_(id) {}

    void disconnect() {
        if (auto list = list_.lock()) list->disconnect(id_);
        list_.reset();
    }
    bool connected() const {
        auto list = list_.lock();
        return list && list->connected(id_);
    }

  private:
    std::weak_ptr<detail::ReceiverList> list_;
    std::uint64_t id_ = 0;
};

// Disconnects its receiver when it goes out of scope, unless released first.
class ScopedConnection {
  public:
    ScopedConnection() = default;
    ScopedConnection(Connection c) : connection_(std::move(c)) {}  // NOLINT: implicit on purpose
    ScopedConnection(ScopedConnection&& o) noexcept : connection_(o.release()) {}
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        if (this != &o) {
            connection_.disconnect();
            connection_ = o.release();
        }
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection() { connection_.disconnect(); }

    // Stops watching: the receiver stays connected.
    Connection release() { return std::exchange(connection_, Connection{}); }
    void disconnect() { connection_.disconnect(); }
    bool connected() const { return connection_.connected(); }

  private:
    Connection connection_;
};

template <class... Args>
class Sink;

template <class... Args>
class Signal {
  public:
    Signal() = default;
    // A signal belongs to one owner: copies would raise to receivers added to the original.
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    Sink<Args...> sink() { return Sink<Args...>(*this); }

    // A member function of an object. When the object is a component, the receiver is
    // skipped once that component has been destroyed.
    template <class T>
    Connection add(T* object, void (T::*member)(Args...), Connect flags = Connect::Default) {
        Handle owner;
        if constexpr (std::is_base_of_v<Component, T>) owner = object->handle();
        return push(
            ReceiverKey::of(object, member),
            [object, member](Args... a) { (object->*member)(a...); }, owner, flags);
    }
    template <class T>
    Connection addUnique(T* object, void (T::*member)(Args...), Connect flags = Connect::Default) {
        if (contains(object, member)) return {};
        return add(object, member, flags);
    }
    template <class T>
    void remove(T* object, void (T::*member)(Args...)) {
        list_->removeKey(ReceiverKey::of(object, member));
    }
    template <class T>
    bool contains(T* object, void (T::*member)(Args...)) const {
        return list_->contains(ReceiverKey::of(object, member));
    }

    // A function under a name; `owner`, when given, is a component whose destruction mutes it.
    Connection add(std::string name, std::function<void(Args...)> fn,
                   const Component* owner = nullptr, Connect flags = Connect::Default) {
        return push(ReceiverKey::named(std::move(name)), std::move(fn),
                    owner ? owner->handle() : Handle{}, flags);
    }
    Connection addUnique(std::string name, std::function<void(Args...)> fn,
                         const Component* owner = nullptr, Connect flags = Connect::Default) {
        if (list_->contains(ReceiverKey::named(name))) return {};
        return add(std::move(name), std::move(fn), owner, flags);
    }
    void remove(const std::string& name) { list_->removeKey(ReceiverKey::named(name)); }

    // Forgets every receiver: the owner's to do (a subscriber removes its own).
    void removeAll() { list_->receivers.clear(); }
    // Trades receivers with `other` (the statics kept aside while a nested engine runs).
    void swapReceivers(Signal& other) noexcept { list_.swap(other.list_); }
    bool empty() const { return list_->receivers.empty(); }
    std::size_t size() const { return list_->receivers.size(); }

    // Calls the receivers in the order they were added. The list is copied first, so a
    // receiver that adds or removes receivers changes the next raise, not this one.
    void raise(Args... args) const { deliver(list_, args...); }
    void raise(Raise how, Args... args) {
        if (has(how, Raise::NextFrame)) {
            std::weak_ptr<List> weak = list_;
            callNextFrame([weak, how, values = std::make_tuple(std::decay_t<Args>(args)...)] {
                auto list = weak.lock();
                if (!list) return;  // the signal went with its owner
                std::apply([&](const auto&... a) { raiseOn(list, how, a...); }, values);
            });
            return;
        }
        raiseOn(list_, how, args...);
    }

  private:
    struct Receiver {
        std::uint64_t id;
        ReceiverKey key;
        std::function<void(Args...)> fn;
        Handle owner;
        Connect flags;
    };
    struct List : detail::ReceiverList {
        std::vector<Receiver> receivers;
        std::uint64_t nextId = 1;

        void disconnect(std::uint64_t id) override {
            for (auto it = receivers.begin(); it != receivers.end(); ++it) {
                if (it->id == id) {
                    receivers.erase(it);
                    return;
                }
            }
        }
        bool connected(std::uint64_t id) const override {
            for (const Receiver& r : receivers)
                if (r.id == id) return true;
            return false;
        }
        bool contains(const ReceiverKey& key) const {
            for (const Receiver& r : receivers)
                if (r.key == key) return true;
            return false;
        }
        // Removes the last receiver with this key, as multicast delegates do.
        void removeKey(const ReceiverKey& key) {
            for (auto it = receivers.rbegin(); it != receivers.rend(); ++it) {
                if (it->key == key) {
                    receivers.erase(std::next(it).base());
                    return;
                }
            }
        }
    };

    Connection push(ReceiverKey key, std::function<void(Args...)> fn, Handle owner, Connect flags) {
        const std::uint64_t id = list_->nextId++;
        list_->receivers.push_back({id, std::move(key), std::move(fn), owner, flags});
        return {list_, id};
    }

    template <class... Values>
    static void raiseOn(const std::shared_ptr<List>& list, Raise how, const Values&... args) {
        if (has(how, Raise::Once)) {
            auto taken = std::make_shared<List>();
            taken->receivers.swap(list->receivers);
            deliver(taken, args...);
        } else {
            deliver(list, args...);
        }
    }

    template <class... Values>
    static void deliver(const std::shared_ptr<List>& list, const Values&... args) {
        if (list->receivers.empty()) return;
        const std::vector<Receiver> snapshot = list->receivers;
        for (const Receiver& r : snapshot) {
            if (r.owner && !resolveHandle(r.owner)) continue;
            const bool oneShot = has(r.flags, Connect::OneShot);
            if (oneShot) {
                // Fired already by a raise from inside an earlier receiver of this one.
                if (!list->connected(r.id)) continue;
                list->disconnect(r.id);
            }
            if (has(r.flags, Connect::Deferred)) {
                // A receiver removed before the next frame is not called; a one-shot one
                // left the list at the raise, so it is called once all the same.
                std::weak_ptr<List> weak = list;
                callNextFrame(
                    [r, weak, oneShot, values = std::make_tuple(std::decay_t<Args>(args)...)] {
                        if (r.owner && !resolveHandle(r.owner)) return;
                        if (!oneShot) {
                            auto alive = weak.lock();
                            if (!alive || !alive->connected(r.id)) return;
                        }
                        std::apply([&](const auto&... a) { r.fn(a...); }, values);
                    });
                continue;
            }
            r.fn(args...);
        }
    }

    std::shared_ptr<List> list_ = std::make_shared<List>();
};

// The subscriber's side of a signal: add and remove, never raise.
template <class... Args>
class Sink {
  public:
    explicit Sink(Signal<Args...>& signal) : signal_(&signal) {}
    // A sink kept as a member points at its owner's signal; a copy would point at another
    // owner's, so sinks are handed out, never copied into place.
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    template <class T>
    Connection add(T* object, void (T::*member)(Args...), Connect flags = Connect::Default) {
        return signal_->add(object, member, flags);
    }
    template <class T>
    Connection addUnique(T* object, void (T::*member)(Args...), Connect flags = Connect::Default) {
        return signal_->addUnique(object, member, flags);
    }
    template <class T>
    void remove(T* object, void (T::*member)(Args...)) {
        signal_->remove(object, member);
    }
    template <class T>
    bool contains(T* object, void (T::*member)(Args...)) const {
        return signal_->contains(object, member);
    }
    Connection add(std::string name, std::function<void(Args...)> fn,
                   const Component* owner = nullptr, Connect flags = Connect::Default) {
        return signal_->add(std::move(name), std::move(fn), owner, flags);
    }
    Connection addUnique(std::string name, std::function<void(Args...)> fn,
                         const Component* owner = nullptr, Connect flags = Connect::Default) {
        return signal_->addUnique(std::move(name), std::move(fn), owner, flags);
    }
    void remove(const std::string& name) { signal_->remove(name); }
    bool empty() const { return signal_->empty(); }
    std::size_t size() const { return signal_->size(); }

  private:
    Signal<Args...>* signal_;
};

}  // namespace eng
