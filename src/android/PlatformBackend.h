// What the game asks of the platform beyond the engine: short messages, the progress dialog,
// links, mail, package checks, XML parsing. AlertHandlerPlugin and XmlParser are the game's
// way in; a backend does the work (the desktop one now, an Android one over the Java utility
// plug-in later). Every call returns at once; answers that take time come through callbacks
// on the main loop, never from inside the call.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Told how an XML request ended; after completed() the backend's tag and value arrays hold
// that document.
class IXmlParsingCompleted {
  public:
    virtual ~IXmlParsingCompleted() = default;
    virtual void completed() = 0;
    virtual void failedToLoad() = 0;
};

// Told the country the player picked in the country picker, once per opening; a name
// containing "nothing" when the picker was closed without a choice.
class ICountryListCallback {
  public:
    virtual ~ICountryListCallback() = default;
    virtual void selectedCountry(const std::string& country) = 0;
};

// Told which button of an alert dialog was pressed (a one-button dialog closed by the back
// key counts as the negative one).
class IAlertDialogCallback {
  public:
    virtual ~IAlertDialogCallback() = default;
    virtual void positiveButtonClicked() = 0;
    virtual void negativeButtonClicked() = 0;
};

class PlatformBackend {
  public:
    virtual ~PlatformBackend() = default;

    // The backend of the running engine: the one installed as its service, else a desktop
    // backend made for it on first use. Throws when no engine runs.
    static PlatformBackend& current();

    // A short message over the game that goes away by itself.
    virtual void ShowMsg(const std::string& text) = 0;
    // A modal progress dialog with the text, until cancelProgressBar.
    virtual void showProgressBarDialog(const std::string& text) = 0;
    virtual void cancelProgressBar() = 0;
    // A web or mail address, or a bare application id whose store page opens.
    virtual void OpenUrl(const std::string& target) = 0;
    virtual std::string getApplicationVersion() = 0;
    // A mail composer to the address; none: the backend's own support address.
    virtual void sendEmail(const std::optional<std::string>& address) = 0;

    // The reminder notification: title, sub-title, summary and status.
    virtual void registerNotification(const std::string& title, const std::string& subTitle,
                                      const std::string& summary, const std::string& status) = 0;

    // This app's id and label, and whether another app is installed.
    virtual std::string getPackageName() = 0;
    virtual std::string getApplicationLabel() = 0;
    virtual bool isPackageInstalled(const std::string& id) = 0;

    // Fetches (or takes) a document and flattens it into parallel tag and value arrays; the
    // callback says when. The arrays are those of the parse that finished last.
    virtual void FetchXmlAndParse(const std::string& url,
                                  std::shared_ptr<IXmlParsingCompleted> callback) = 0;
    virtual void FetchXmlAndParseFromString(const std::string& text,
                                            std::shared_ptr<IXmlParsingCompleted> callback) = 0;
    virtual std::vector<std::string> getTagArray() const = 0;
    virtual std::vector<std::string> getValueArray() const = 0;

    // The country picker over the game.
    virtual void showCountryListDialog(std::shared_ptr<ICountryListCallback> callback) = 0;
    // An alert dialog with a title, a message and one button.
    virtual void showAlertDialogOneButton(std::shared_ptr<IAlertDialogCallback> callback,
                                          const std::string& buttonTitle, const std::string& title,
                                          const std::string& message) = 0;

    // Offers a text to other apps: the chooser's title, the subject and the text.
    virtual void shareText(const std::string& title, const std::string& subject,
                           const std::string& text) = 0;
    // The platform's settings of the game's notifications.
    virtual void showNotificationSettings() = 0;
};

}  // namespace platform
