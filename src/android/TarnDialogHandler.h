// The platform's alert dialog with one button; everyone subscribed is told which button was
// pressed (true for the positive one), on the main loop.
//
//     TarnDialogHandler& alert = TarnDialogHandler::getInstance();
//     alert._mDialogEvent.addUnique(this, &SubmitScoreHandler::handleDialogButtons);
//     alert.showAlertDialogOneButton("Ok", "Note", "You are number one in the world!");
//
// The shared instance belongs to one run of the game (RunScope.h).
#pragma once

#include <memory>
#include <string>

#include "engine/core/Event.h"

class TarnDialogHandler {
    eng::Signal<bool> pressed_;

  public:
    using dialogHandler = eng::Sink<bool>;
    // Told each press; never emptied.
    dialogHandler _mDialogEvent{pressed_};

    static TarnDialogHandler& getInstance();

    void showAlertDialogOneButton(const std::string& aButtonTitle, const std::string& aTitle,
                                  const std::string& aMsg);

  private:
    class TarnDialogHandlerCallback;
    void buttonPressed(bool aPositiveOrNegative);
    static inline std::shared_ptr<TarnDialogHandler> mInstance;
};
