// A desktop notification through the freedesktop notification service on the session's D-Bus
// (libnotify). Blocking for as long as the service takes to answer: call it off the main loop.
#pragma once

#include <string>

namespace platform {

// Shows the notification; false, with the reason in `error`, when the session has no bus or
// no notification service answers on it.
bool showDesktopNotification(const std::string& title, const std::string& body, std::string& error);

}  // namespace platform
