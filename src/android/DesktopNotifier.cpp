#include "android/DesktopNotifier.h"

#include <libnotify/notify.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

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

}  // namespace

bool showDesktopNotification(const std::string& title, const std::string& body,
                             std::string& error) {
    if (!sessionBusKnown()) {
        error = "no D-Bus session bus";
        return false;
    }
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (!notify_is_initted() && !notify_init("hoops")) {
        error = "libnotify did not start";
        return false;
    }
    NotifyNotification* note = notify_notification_new(title.c_str(), body.c_str(), "hoops");
    GError* failure = nullptr;
    const bool shown = notify_notification_show(note, &failure);
    if (!shown) error = failure ? failure->message : "the notification service did not answer";
    if (failure) g_error_free(failure);
    g_object_unref(G_OBJECT(note));
    return shown;
}

}  // namespace platform
