/*
 * Relays the press of a dialog button to everyone subscribed to the handler. Showing a dialog
 * gives the current backend a fresh callback; its answer waits for the next frame and then raises
 * the signal.
 */
#include "android/TarnDialogHandler.h"

#include "android/PlatformBackend.h"
#include "android/RunScope.h"

// The platform may answer from a thread of its own: the press is handed to the main loop.
class TarnDialogHandler::TarnDialogHandlerCallback : public platform::IAlertDialogCallback {
  public:
    void positiveButtonClicked() override {
        // The instance is looked up when the frame runs, so no reference to a replaced handler is
        // kept.
        eng::callNextFrame([] { TarnDialogHandler::getInstance().buttonPressed(true); });
    }
    void negativeButtonClicked() override {
        eng::callNextFrame([] { TarnDialogHandler::getInstance().buttonPressed(false); });
    }
};

TarnDialogHandler& TarnDialogHandler::getInstance() {
    // The run check comes first, so an instance left from an earlier engine is replaced.
    if (platform::beginsNewRun<TarnDialogHandler>() || !mInstance)
        mInstance = std::make_shared<TarnDialogHandler>();
    return *mInstance;
}

void TarnDialogHandler::showAlertDialogOneButton(const std::string& aButtonTitle,
                                                 const std::string& aTitle,
                                                 const std::string& aMsg) {
    platform::PlatformBackend::current().showAlertDialogOneButton(
        std::make_shared<TarnDialogHandlerCallback>(), aButtonTitle, aTitle, aMsg);
}

void TarnDialogHandler::buttonPressed(bool aPositiveOrNegative) {
    pressed_.raise(aPositiveOrNegative);
}
