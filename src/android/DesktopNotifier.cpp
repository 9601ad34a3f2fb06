#include "android/DesktopNotifier.h"

#include <libnotify/notify.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "engine/core/LateLibrary.h"

namespace platform {

namespace {

// Whether the session has a bus to ask. Without one, GLib would try to start a bus of its own
// through the X server; a game does not do that.
bool sessionBusKnown() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    return runtime && *runtime &&
           std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", ec);
}

// libnotify and the GLib it brings (GIO, GdkPixbuf and their own libraries) are opened when the
// first notification is shown, not when the game starts: the reminder comes after minutes of
// play, if ever.
struct Libnotify {
    decltype(&::notify_is_initted) isInitted = nullptr;
    decltype(&::notify_init) init = nullptr;
    decltype(&::notify_notification_new) notificationNew = nullptr;
    decltype(&::notify_notification_show) notificationShow = nullptr;
    decltype(&::g_error_free) errorFree = nullptr;
    decltype(&::g_object_unref) objectUnref = nullptr;
};

// Opened once and kept for the rest of the run; null, with `error` set, when it is missing.
const Libnotify* libnotify(std::string& error) {
    static std::string failure;
    static const Libnotify* const loaded = []() -> const Libnotify* {
        static Libnotify l;
        eng::LateLibrary library("libnotify.so.4");
        library.find("notify_is_initted", l.isInitted)
            .find("notify_init", l.init)
            .find("notify_notification_new", l.notificationNew)
            .find("notify_notification_show", l.notificationShow)
            .find("g_error_free", l.errorFree)
            .find("g_object_unref", l.objectUnref);
        failure = library.error();
        return library.ok() ? &l : nullptr;
    }();
    if (!loaded) error = failure;
    return loaded;
}

}  // namespace

bool showDesktopNotification(const std::string& title, const std::string& body,
                             std::string& error) {
    if (!sessionBusKnown()) {
        error = "no D-Bus session bus";
        return false;
    }
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    const Libnotify* n = libnotify(error);
    if (!n) return false;
    if (!n->isInitted() && !n->init("hoops")) {
        error = "libnotify did not start";
        return false;
    }
    NotifyNotification* note = n->notificationNew(title.c_str(), body.c_str(), "hoops");
    GError* failure = nullptr;
    const bool shown = n->notificationShow(note, &failure);
    if (!shown) error = failure ? failure->message : "the notification service did not answer";
    if (failure) n->errorFree(failure);
    n->objectUnref(note);
    return shown;
}

}  // namespace platform
