// The platform in a phone's (or any) browser: the desktop backend's messages, dialogs and XML,
// with what a page can do in place of the desktop's programs. Links open in a new tab and mail
// in the browser's mail handler; sharing uses the Web Share API where the browser has it, else
// the clipboard; the notification settings are the browser's permission for this page.
// Traced as the desktop's, with what the page did:
//     {"event":"open_url","url":...,"tab":true}   (a mailto address: "tab":false)
//     {"event":"share","title":...,"subject":...,"text":...,"via":"share"|"clipboard"|"none"}
//     {"event":"notification_permission","state":"granted"|"denied"|"default"|"none"}
#pragma once

#include <string>

#include "android/DesktopBackend.h"

namespace platform {

class BrowserBackend : public DesktopBackend {
  public:
    explicit BrowserBackend(eng::Engine& engine);

    void OpenUrl(const std::string& target) override;
    void shareText(const std::string& title, const std::string& subject,
                   const std::string& text) override;
    // Asks for the permission when the page has neither been granted nor refused it; otherwise
    // a message says where the browser keeps it.
    void showNotificationSettings() override;
};

}  // namespace platform
