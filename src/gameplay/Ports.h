// What gameplay asks of the layers above it. The game controller plays one-shot sounds, shows
// the message banners, opens and moves on the house promotion, shows interstitials and the
// game-over dialog; those live in screens and ads, which gameplay must not include. So gameplay
// publishes each as a small interface here, a component of the higher layer implements it,
// and gameplay reaches the implementation by the object's name (through the interface) or
// through a `eng::Port` that the implementation plugs itself into when it wakes. Nothing
// plugged or found: the call is skipped and the game's defaults stay.
//
// To call up from gameplay, add an interface here with the object name it is found by; a
// static slot gets a resetToLaunchValues entry below.
#pragma once

#include <string>

#include "engine/core/Event.h"
#include "engine/core/LaunchValues.h"
#include "engine/core/Ref.h"

// The player of the game's short sounds ("OneShotPlayer", screens' OneShotAudioPlayer).
class OneShotSounds {
  public:
    static constexpr const char* OBJECT = "OneShotPlayer";
    // The player that woke last.
    static inline eng::Port<OneShotSounds> mInstance;

    // Clips: 0 basket, 1 new best, 2 ball on the floor, 3 end of game.
    virtual void PlayOneShot(int aIndexOfClip) = 0;

  protected:
    ~OneShotSounds() = default;
};

// One of the two animated message banners of the game scene (screens' GameMessageHandler and
// GameMessageHandler1), plugged into its slot when it wakes.
class MessageBannerPort {
  public:
    // The first banner ends a game ("Game Over", "Time Over"); the second tells news ("You got
    // your best score!").
    static inline eng::Port<MessageBannerPort> mGameMessage, mGameMessage1;

    // Shows the banner with the text, its animation from the start.
    virtual void ShowMessage(const std::string& aText) = 0;
    // The banner's canvas shows.
    virtual bool IsShowing() const = 0;
    // Raised at the end of the banner's animation.
    virtual eng::Sink<>& AnimationCompletedEvent() = 0;

  protected:
    ~MessageBannerPort() = default;
};

// The house promotion ("TextureLoaderHandler", ads' TextureLoader): the pause dialog's actions
// open its link and move it on to the next app.
class HousePromotion {
  public:
    static constexpr const char* OBJECT = "TextureLoaderHandler";
    static constexpr const char* TAG = "textureloadertag";

    // The store page of the app shown, or of the fallback app when none is.
    virtual void OpenUrlOnClick() = 0;
    // Moves to the next app and loads its picture.
    virtual void reloadTexture() = 0;

  protected:
    ~HousePromotion() = default;
};

// The interstitial ads ("TarnAdsHandler", ads' RequestTarnAdsFull), for the end of a game:
// subscribe to the ad-finished event, ask for an interstitial, go on when the event comes.
// The event is static, so a subscription does not need the component to exist.
class InterstitialAds {
  protected:
    static inline eng::Signal<> closedAd_;  // raised by the implementation

  public:
    static constexpr const char* OBJECT = "TarnAdsHandler";

    // The ad-finished event: one frame after an attempt ends; a subscription is consumed by
    // the next raise.
    static inline eng::Sink<> _mClosedAd{closedAd_};

    // 1 lets the second ad network take part.
    virtual void ShowInterstitial(int mIsShowFbForStart) = 0;

  protected:
    ~InterstitialAds() = default;
};

// The game-over dialog ("GameOverDialog", screens' GameOverHandler), plugged into its slot
// when it wakes. The controller shows it once the banner and the interstitial are over, and
// hears the player's choice through the static event.
class GameOverDialogPort {
  public:
    enum EGameOverEvents {
        EActionSubmit = 1,
        EActionNextLevel = 2,
        EActionReplay = 3,
        ECancel = 4,
    };

  protected:
    static inline eng::Signal<EGameOverEvents> handleGameEvent_;  // raised by the dialog

  public:
    using HandleGameOverDelegate = eng::Sink<EGameOverEvents>;
    // Told the player's choice; a press of replay forgets every receiver afterwards.
    static inline HandleGameOverDelegate mHandleGameEvent1{handleGameEvent_};
    static inline eng::Port<GameOverDialogPort> mInstance;

    virtual void showGameOverDialog(int aCurrentLocalScore, int aLocalTopScore,
                                    const std::string& aPlayerName, const std::string& aGameCode,
                                    const std::string& aTitle) = 0;
    // The dialog shows.
    virtual bool IsShowing() const = 0;
    // The stored player name, "Not Found" when there is none.
    virtual std::string PlayerName() const = 0;

  protected:
    ~GameOverDialogPort() = default;
};

// The plugged slots, emptied for a fresh process.
struct GamePorts {
    static void resetToLaunchValues() {
        OneShotSounds::mInstance.unplug();
        MessageBannerPort::mGameMessage.unplug();
        MessageBannerPort::mGameMessage1.unplug();
        GameOverDialogPort::mInstance.unplug();
    }
};
inline const eng::LaunchValues kGamePortsLaunchValues{"GamePorts", &GamePorts::resetToLaunchValues};
