// The game keeps some state in statics (its game model, panel references, menu flags, the
// sound switch), which outlive any one engine. Each holder lists its statics once, each with
// its type, name and launch value; that one list declares them, puts them back to what a fresh
// process has, and names their values. One call resets every holder: tests run many games in
// one process, and none may see what an earlier one left.
//
//     class MainMenu {
//       public:
//     #define MAIN_MENU_STATICS(X) X(bool, mIsShow, false) X(eng::Ref<eng::GameObject>, mPanel, )
//         MAIN_MENU_STATICS(LAUNCH_STATIC)   // static inline bool mIsShow{false}; ...
//         LAUNCH_VALUES(MAIN_MENU_STATICS)   // resetToLaunchValues(), listLaunchValues()
//     };
//     inline const eng::LaunchValues kMainMenuLaunchValues{
//         "MainMenu", &MainMenu::resetToLaunchValues, &MainMenu::listLaunchValues};
//
// A static keeps its plain type and access (`MainMenu::mIsShow` is a bool). Private statics go
// in a list of their own under `private:`, and LAUNCH_VALUES takes the lists joined. Register
// next to the statics, in their header, so whatever uses them registers them too.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace eng {

class LaunchValues {
  public:
    // One static's value as text ("English", 4, true, "set", "2 receivers"), now and at launch.
    struct Value {
        std::string holder, name, now, atLaunch;
    };
    using Listing = std::vector<Value>;
    using Reset = void (*)();
    using List = void (*)(const char* holder, Listing& out);

    // Registers `reset` and `list` for `holder`; a holder registered again keeps its first.
    LaunchValues(const char* holder, Reset reset, List list);

    // Runs every registered reset, in the order registered.
    static void resetAll();
    // The holders registered so far.
    static std::vector<std::string> holders();
    // Every registered static with its value now and at launch, holder by holder.
    static Listing values();

    // Every static's value, kept aside while the statics are at their launch values again:
    // a nested engine (a replay watched from the menu) runs as in a fresh process, and the
    // run it interrupted finds its own values back. Restoring drops what the nested one left.
    class Parked {
      public:
        Parked(const Parked&) = delete;
        Parked& operator=(const Parked&) = delete;
        Parked(Parked&&) = default;
        ~Parked();
        void restore();

      private:
        friend class LaunchValues;
        Parked() = default;
        std::vector<std::pair<void (*)(void*), std::shared_ptr<void>>> kept_;
        bool restored_ = false;
    };
    static Parked park();

    // Registered by LAUNCH_VALUES for each holder: a fresh set of launch values, and the swap
    // of the statics with such a set.
    using NewSet = std::shared_ptr<void> (*)();
    using SwapSet = void (*)(void*);
    struct Parking {
        Parking(NewSet make, SwapSet swap);
    };
};

// Trades a static's value with a kept one.
template <class T>
void swapLaunchValue(T& a, T& b) {
    using std::swap;
    swap(a, b);
}
template <class... A>
void swapLaunchValue(Signal<A...>& a, Signal<A...>& b) {
    a.swapReceivers(b);
}

// Puts a static back to its launch value.
template <class T>
void restoreLaunchValue(T& value, T launch) {
    value = std::move(launch);
}
template <class... A>
void restoreLaunchValue(Signal<A...>& signal, const Signal<A...>&) {
    signal.removeAll();
}

// A static's value as text, for comparing runs.
std::string launchValueText(bool v);
std::string launchValueText(std::int64_t v);
std::string launchValueText(const std::string& v);
template <class T>
requires std::is_enum_v<T> || std::is_integral_v<T> std::string launchValueText(T v) {
    return launchValueText(static_cast<std::int64_t>(v));
}
template <class T>
std::string launchValueText(const std::optional<T>& v) {
    return v ? "some" : "none";
}
template <class T>
std::string launchValueText(const std::shared_ptr<T>& v) {
    return v ? "set" : "unset";
}
template <class T>
std::string launchValueText(const std::unique_ptr<T>& v) {
    return v ? "set" : "unset";
}
template <class T>
std::string launchValueText(const Ref<T>& v) {
    return v.isSet() ? "set" : "unset";
}
template <class T>
std::string launchValueText(const Port<T>& v) {
    return v ? "set" : "unset";
}
template <class... A>
std::string launchValueText(const Signal<A...>& v) {
    return std::to_string(v.size()) + " receivers";
}

}  // namespace eng

// X(type, name, launch value...) in a holder's list: declares the static.
#define LAUNCH_STATIC(type, name, ...) static inline type name{__VA_ARGS__};
// Puts the static back.
#define LAUNCH_RESET(type, name, ...) ::eng::restoreLaunchValue(name, type{__VA_ARGS__});
// Names the static's value now and at launch.
#define LAUNCH_LIST(type, name, ...)                            \
    out.push_back({holder, #name, ::eng::launchValueText(name), \
                   ::eng::launchValueText(static_cast<const type&>(type{__VA_ARGS__}))});
// A kept value of the static, and its trade with the static.
#define LAUNCH_PARKED_FIELD(type, name, ...) type name{__VA_ARGS__};
#define LAUNCH_SWAP(type, name, ...) ::eng::swapLaunchValue(name, parked.name);
// The holder's reset, listing and parking, read from its lists (inside the class, after them).
#define LAUNCH_VALUES(LIST)                                                                 \
    static void resetToLaunchValues() {                                                     \
        LIST(LAUNCH_RESET)                                                                  \
    }                                                                                       \
    static void listLaunchValues(const char* holder, ::eng::LaunchValues::Listing& out) {   \
        LIST(LAUNCH_LIST)                                                                   \
    }                                                                                       \
    struct ParkedLaunchValues {                                                             \
        LIST(LAUNCH_PARKED_FIELD)                                                           \
    };                                                                                      \
    static std::shared_ptr<void> newParkedLaunchValues() {                                  \
        return std::make_shared<ParkedLaunchValues>();                                      \
    }                                                                                       \
    static void swapParkedLaunchValues(void* set) {                                         \
        [[maybe_unused]] auto& parked = *static_cast<ParkedLaunchValues*>(set);             \
        LIST(LAUNCH_SWAP)                                                                   \
    }                                                                                       \
    static inline const ::eng::LaunchValues::Parking launchParking_{&newParkedLaunchValues, \
                                                                    &swapParkedLaunchValues};
