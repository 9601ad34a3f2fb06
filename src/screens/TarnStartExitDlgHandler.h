// The start/exit dialog "TarnExitEntryDialog" of the menu. The first time the menu opens after
// a launch it asks "Enable Sound?" (start mode); afterwards back on the bare menu makes it ask
// "Exit Game?" (exit mode). Both show the house promotion's picture, which opens the promoted
// app's page on a tap. The sound answer reaches the menu only after the rate-us step:
//     yes/no -> RateUsHandler::showRateUsDialog() -> rate-us EDialogExit
//            -> handleRateUsDelegates -> mSoundDialogEvent(answer) -> the menu
// Objects: the buttons "tarn_dialog_yes" and "tarn_dialog_no" (texts in their children, images
// "yes_image" and "no_image"), the text "EntryExitDlgText" and the picture tagged
// "tarn_ads_image_tag".
#pragma once

#include <optional>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/LaunchValues.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture.h"
#include "screens/RateUsHandler.h"

namespace eng {
class Engine;
class GameObject;
}  // namespace eng
namespace look {
struct Sprites;
}
class TextureLoader;

class TarnStartExitDlgHandler : public eng::Component {
  public:
    enum EAudioEvents { ESoundOn = 0, ESoundOff = 1, EDialogExit = 2 };

    // Ids of buttonClicked.
    static constexpr int BUTTON_PROMOTION = 1;
    static constexpr int BUTTON_YES = 2;
    static constexpr int BUTTON_NO = 3;

    static constexpr const char* DIALOG = "TarnExitEntryDialog";
    static constexpr const char* YES_BUTTON = "tarn_dialog_yes";
    static constexpr const char* NO_BUTTON = "tarn_dialog_no";
    static constexpr const char* YES_IMAGE = "yes_image";
    static constexpr const char* NO_IMAGE = "no_image";
    static constexpr const char* TEXT = "EntryExitDlgText";
    static constexpr const char* PROMOTION_TAG = "tarn_ads_image_tag";
    static constexpr const char* FALLBACK_PICTURE = "tarn/promo3";
    // A picture this wide or narrower is no promotion card.
    static constexpr int MIN_PICTURE_WIDTH = 30;

  private:
    // unheard_: a sound answer given before the menu listened (see takeUnheardAnswer).
#define TARN_START_EXIT_PRIVATE_STATICS(X)            \
    X(eng::Signal<EAudioEvents>, soundDialogEvent_, ) \
    X(eng::Signal<bool>, exitDialogEvent_, )          \
    X(std::optional<EAudioEvents>, unheard_, )
    TARN_START_EXIT_PRIVATE_STATICS(LAUNCH_STATIC)

  public:
    // mEntryExitDialog: the dialog; unset, or gone with its scene, until the dialog's creation
    // finds it. mIsStartAdsShown: the dialog asks the sound question until one of its buttons
    // is pressed in this run.
#define TARN_START_EXIT_PUBLIC_STATICS(X)            \
    X(eng::Ref<eng::GameObject>, mEntryExitDialog, ) \
    X(bool, mIsStartAdsShown, true)
    TARN_START_EXIT_PUBLIC_STATICS(LAUNCH_STATIC)
    // The sound answer, told to the menu once the rate-us step is over.
    static inline eng::Sink<EAudioEvents> mSoundDialogEvent{soundDialogEvent_};
    // True: the player confirmed the exit.
    static inline eng::Sink<bool> mExitDialogEvent{exitDialogEvent_};

    EAudioEvents mSoundOption = ESoundOff;
    eng::Ref<TextureLoader> mTextureLoader;

    void awake() override;

    void showExitAds();
    void buttonClicked(int aButtonEvent);
    void handleRateUsDelegates(RateUsHandler::ERateUsHandler aEventId);
    // Hides the dialog if it shows; answers whether it did.
    bool DeactivateDialogIfActive();
    void TextureLoaded(eng::TexturePtr texture);
    // The dialog shows now.
    static bool IsShowing();
    // A sound answer given before the menu listened (a quick tap in the menu's first half
    // second), once: the menu takes it when it starts listening, so no answer is lost.
    static std::optional<EAudioEvents> takeUnheardAnswer() {
        return std::exchange(unheard_, {});
    }

#define TARN_START_EXIT_STATICS(X) \
    TARN_START_EXIT_PUBLIC_STATICS(X) TARN_START_EXIT_PRIVATE_STATICS(X)
    LAUNCH_VALUES(TARN_START_EXIT_STATICS)

  private:
    void showStartAds();
    void setTexts(const char* yesDefault, const char* question, const char* questionDefault);
    void loadPromotion();
    void showPicture(const eng::TexturePtr& texture);
    static void raiseSound(EAudioEvents e);
};

inline const eng::LaunchValues kTarnStartExitDlgHandlerLaunchValues{
    "TarnStartExitDlgHandler", &TarnStartExitDlgHandler::resetToLaunchValues,
    &TarnStartExitDlgHandler::listLaunchValues};

// Builds the dialog on a canvas of its own, over the menu's panels.
void buildStartExitDialog(eng::Engine& engine, const look::Sprites& sprites);
