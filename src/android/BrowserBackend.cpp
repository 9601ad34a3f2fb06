#include "android/BrowserBackend.h"

#include "engine/core/Page.h"
#include "engine/ui/Translations.h"

namespace platform {

// Every use of the desktop's launcher is done here with the page's own means.
BrowserBackend::BrowserBackend(eng::Engine& engine) : DesktopBackend(engine) {}

void BrowserBackend::OpenUrl(const std::string& target) {
    const auto url = addressToOpen(target);
    if (!url) return;
    const bool mail = url->rfind("mailto:", 0) == 0;
    engine().trace().write(engine().time(), "open_url", {{"url", *url}, {"tab", !mail}});
    hoops_page_open(url->c_str(), mail ? 1 : 0);
}

void BrowserBackend::shareText(const std::string& title, const std::string& subject,
                               const std::string& text) {
    const std::string shared = subject + "\n" + text;
    const std::string via = eng::pageText(hoops_page_share(title.c_str(), shared.c_str()));
    engine().trace().write(engine().time(), "share",
                           {{"title", title}, {"subject", subject}, {"text", text}, {"via", via}});
    if (via == "clipboard")
        ShowMsg(title + ": " +
                eng::translate("share_copied", "copied to the clipboard, paste it anywhere"));
    else if (via == "none")
        ShowMsg(eng::translate("share_no_clipboard", "There is no clipboard to share with here"));
}

void BrowserBackend::showNotificationSettings() {
    const std::string state = eng::pageText(hoops_page_notification_permission(1));
    engine().trace().write(engine().time(), "notification_permission", {{"state", state}});
    if (state == "none")
        ShowMsg(eng::translate("no_browser_notifications", "This browser shows no notifications"));
    else if (state != "default")
        ShowMsg(eng::translate("browser_notification_settings",
                               "Notifications for this page are set in your browser's site "
                               "settings"));
}

}  // namespace platform
