// The rate-us dialog "RateUsCanvas" of the menu: five stars, "Feedback" and "Later". It may
// follow the answer to the sound question: on every second launch (the counter
// "rate_us_counter" advances once a run, at that answer) until the player has rated or sent
// feedback once ("rate_us_status" 0). One to three stars and "Feedback" open the feedback
// mail, four or five stars the game's own store page. Buttons: "Star1Button" ...
// "Star5Button", "FeedbackButton", "RemindMeLetter" (Later); the text "tap_Smiley_to_rate_us".
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/LaunchValues.h"
#include "engine/core/Ref.h"

namespace eng {
class Engine;
class GameObject;
}  // namespace eng
namespace look {
struct Sprites;
}

class RateUsHandler : public eng::Component {
  public:
    enum ERateUsHandler {
        EStar1 = 1,
        EStar2 = 2,
        EStar3 = 3,
        EStar4 = 4,
        EStar5 = 5,
        EFeedack = 6,
        ERemindMeLater = 7,
        EDialogExit = 8,
    };

    static constexpr const char* DIALOG = "RateUsCanvas";
    static constexpr const char* RATE_US_DIALOG_PREFEB = "rate_us_status";
    static constexpr const char* RATE_US_SHOW_COUNTER_PREFEB = "rate_us_counter";

  private:
#define RATE_US_HANDLER_PRIVATE_STATICS(X) X(eng::Signal<ERateUsHandler>, rateUsEvent_, )
    RATE_US_HANDLER_PRIVATE_STATICS(LAUNCH_STATIC)

  public:
    static inline eng::Sink<ERateUsHandler> _mRateUsEvent{rateUsEvent_};
    // mIsRateUsShown: the launch counter was advanced in this run.
#define RATE_US_HANDLER_PUBLIC_STATICS(X)          \
    X(eng::Ref<eng::GameObject>, mRateUsHandler, ) \
    X(bool, mIsRateUsShown, false)
    RATE_US_HANDLER_PUBLIC_STATICS(LAUNCH_STATIC)

    // The component of the dialog object; null when there is none.
    static RateUsHandler* GetInstance();

    void awake() override;
    void update() override;

    void showRateUsDialog();
    bool CanShowRateUsDialog();
    void HandleRateUsDialog(int aEventId);
    bool DeactivateDialogIfActive();
    static bool IsShowing();

#define RATE_US_HANDLER_STATICS(X) \
    RATE_US_HANDLER_PUBLIC_STATICS(X) RATE_US_HANDLER_PRIVATE_STATICS(X)
    LAUNCH_VALUES(RATE_US_HANDLER_STATICS)

  private:
    static void raiseExit();
    void hide();
};

inline const eng::LaunchValues kRateUsHandlerLaunchValues{
    "RateUsHandler", &RateUsHandler::resetToLaunchValues, &RateUsHandler::listLaunchValues};

// Builds the dialog on a canvas of its own, over the start/exit dialog.
void buildRateUsDialog(eng::Engine& engine, const look::Sprites& sprites);
