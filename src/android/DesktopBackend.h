// The platform on a Linux desktop: messages and the progress dialog drawn over the game,
// links opened in the desktop's browser through xdg-open, desktop entries as the installed
// apps, and XML fetched with the engine's HTTP client and flattened with pugixml.
//
// It installs itself as the engine's PlatformBackend service and draws in the UI pass, over
// the retained UI of the systems set up before it.
// Every event a player would notice goes to the trace:
//     {"event":"toast","text":...}
//     {"event":"progress","text":...}   and   {"event":"progress_cancel"}
//     {"event":"open_url","argv":["xdg-open", url]}
//     {"event":"notification","title":...,"subtitle":...,"summary":...,"status":...}
//     {"event":"reminder","title":...,"body":...,"shown":...}
//     {"event":"share","title":...,"subject":...,"text":...,"clipboard":...}
//     {"event":"open_settings","argv":[...]}
//     {"event":"country_list"}   and   {"event":"country_chosen","country":...}
//     {"event":"alert","title":...,"message":...,"button":...}   and
//     {"event":"alert_closed","positive":...}
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "android/Launcher.h"
#include "android/PlatformBackend.h"
#include "engine/core/Engine.h"

namespace platform {

class DesktopBackend : public PlatformBackend, public eng::System {
  public:
    // Seconds a message stays, as long as a short message on a phone.
    static constexpr double kToastSeconds = 2.0;
    // Seconds each frame of the spinner ("Progress/1" to "Progress/11") stays.
    static constexpr double kSpinnerFrameSeconds = 0.2;
    static constexpr int kSpinnerFrames = 11;

    // Without a launcher, a windowed engine opens links with SpawnLauncher and a headless one
    // starts no program at all (the trace still records the link).
    explicit DesktopBackend(eng::Engine& engine, std::unique_ptr<Launcher> launcher = nullptr);
    ~DesktopBackend() override;
    DesktopBackend(const DesktopBackend&) = delete;
    DesktopBackend& operator=(const DesktopBackend&) = delete;

    void ShowMsg(const std::string& text) override;
    void showProgressBarDialog(const std::string& text) override;
    void cancelProgressBar() override;
    // Opens a well-formed http, https or mailto address, or a bare application id on the
    // store's page, as one argument of xdg-open (no shell reads it). Bytes outside ASCII are
    // percent-encoded first. Refused, with a log line: any other scheme, and any address with
    // an ASCII character outside letters, digits and -._~:/?#[]@!$&'()*+,;=% (RFC 3986), a
    // '%' without two hex digits, a second '#', an empty host or a port that is no number.
    void OpenUrl(const std::string& target) override;
    std::string getApplicationVersion() override;
    void sendEmail(const std::optional<std::string>& address) override;

    // The reminder shows as a desktop notification once the player has left the game alone
    // for the setting `reminder_idle_seconds` (a touch or the back key starts the wait again),
    // once a run. With no notification service on the session's D-Bus it is a log line.
    void registerNotification(const std::string& title, const std::string& subTitle,
                              const std::string& summary, const std::string& status) override;
    // Copies the subject and the text to the clipboard, as a desktop shares a link, and says
    // so in a message; a message says so too when there is no clipboard (a headless run).
    void shareText(const std::string& title, const std::string& subject,
                   const std::string& text) override;
    // Starts the desktop's notification settings (the first of kSettingsCommands found in
    // PATH), else a message tells where to look.
    void showNotificationSettings() override;
    static const std::vector<std::vector<std::string>> kSettingsCommands;
    static std::optional<std::vector<std::string>> notificationSettingsCommand();

    std::string getPackageName() override;
    std::string getApplicationLabel() override;
    // A desktop entry "<id>.desktop" in the "applications" folder of $XDG_DATA_HOME (or
    // ~/.local/share) or of one of $XDG_DATA_DIRS (or /usr/local/share:/usr/share).
    bool isPackageInstalled(const std::string& id) override;

    void FetchXmlAndParse(const std::string& url,
                          std::shared_ptr<IXmlParsingCompleted> callback) override;
    void FetchXmlAndParseFromString(const std::string& text,
                                    std::shared_ptr<IXmlParsingCompleted> callback) override;
    // The country picker and the alert dialog of DesktopDialogs.h, over the running scene;
    // their answers come on the main loop.
    void showCountryListDialog(std::shared_ptr<ICountryListCallback> callback) override;
    void showAlertDialogOneButton(std::shared_ptr<IAlertDialogCallback> callback,
                                  const std::string& buttonTitle, const std::string& title,
                                  const std::string& message) override;
    std::vector<std::string> getTagArray() const override { return tags_; }
    std::vector<std::string> getValueArray() const override { return values_; }

    // What the player sees now.
    std::optional<std::string> toastShown() const;
    std::optional<std::string> progressShown() const { return progress_; }

    // The address a target opens in the browser, or none when it is refused.
    static std::optional<std::string> browserAddress(std::string_view target,
                                                     std::string_view storeAppUrl);

    void renderUi() override;

  protected:
    eng::Engine& engine() const { return engine_; }
    // The address OpenUrl opens for a target, or none (logged) when it is refused.
    std::optional<std::string> addressToOpen(const std::string& target) const;

  private:
    eng::Routine parse(std::shared_ptr<eng::HttpRequest> request, std::string text,
                       std::shared_ptr<IXmlParsingCompleted> callback);
    eng::Routine remind(int generation, std::string title, std::string body);
    // A link handed to xdg-open: pending, opened, or not opened (no program for it).
    enum : int { LinkPending, LinkOpened, LinkFailed };
    using LinkOutcome = std::atomic<int>;
    eng::Routine watchLink(std::shared_ptr<LinkOutcome> outcome, std::string url);
    // What the worker hands back from the notification service.
    struct ReminderJob {
        std::string title, body, error;
        bool shown = false;
        std::atomic<bool> done{false};
    };
    void reportReminder(const ReminderJob& job);
    bool attached() const;

    eng::Engine& engine_;
    std::unique_ptr<Launcher> launcher_;
    eng::Handle handle_;  // hosts the parsing routines
    std::string toast_;
    double toastStart_ = 0.0;
    bool toastOn_ = false;
    std::optional<std::string> progress_;
    double progressStart_ = 0.0;
    std::vector<std::string> tags_, values_;
    int reminderGeneration_ = 0;
    bool reminderShown_ = false;
};

}  // namespace platform
