// The reminder in a browser: a notification of the page, shown only when the player has
// allowed this page to notify (the notification settings ask).
#include "android/DesktopNotifier.h"
#include "engine/core/Page.h"

namespace platform {

bool showDesktopNotification(const std::string& title, const std::string& body,
                             std::string& error) {
    const int shown = hoops_page_notify(title.c_str(), body.c_str());
    if (shown < 0) error = "this browser shows no notifications";
    if (shown == 0) error = "the page is not allowed to show notifications";
    return shown > 0;
}

}  // namespace platform
