// What gameplay asks of the layers above it. The game controller plays one-shot sounds, shows
// the message banners, opens and moves on the house promotion, shows interstitials and the
// game-over dialog; those live in screens and ads, which gameplay must not include. So gameplay
// publishes each as a small interface here, a component of the higher layer implements it,
// and gameplay reaches the implementation by the object's name (through the interface) or
// through a `eng::Port` that the implementation plugs itself into when it wakes. Nothing
// plugged or found: the call is skipped and the game's defaults stay.
//
// To call up from gameplay, add an interface here with the object name it is found by; a
// static slot goes in the interface's list of statics, which empties it for a fresh process.
#pragma once

#include <string>

#include "engine/core/Event.h"
#include "engine/core/LaunchValues.h"
#include "engine/core/Ref.h"

// The player of the game's short sounds ("OneShotPlayer", screens' OneShotAudioPlayer).
class OneShotSounds {
  public:
    static constexpr const char* OBJECT = "OneShotPlayer";
    // mInstance: the player that woke last.
#define ONE_SHOT_SOUNDS_STATICS(X) X(eng::Port<OneShotSounds>, mInstance, )
    ONE_SHOT_SOUNDS_STATICS(LAUNCH_STATIC)
    LAUNCH_VALUES(ONE_SHOT_SOUNDS_STATICS)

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
#define MESSAGE_BANNER_PORT_STATICS(X)              \
    X(eng::Port<MessageBannerPort>, mGameMessage, ) \
    X(eng::Port<MessageBannerPort>, mGameMessage1, )
    MESSAGE_BANNER_PORT_STATICS(LAUNCH_STATIC)
    LAUNCH_VALUES(MESSAGE_BANNER_PORT_STATICS)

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
    // closedAd_: raised by the implementation.
#define INTERSTITIAL_ADS_STATICS(X) X(eng::Signal<>, closedAd_, )
    INTERSTITIAL_ADS_STATICS(LAUNCH_STATIC)

  public:
    LAUNCH_VALUES(INTERSTITIAL_ADS_STATICS)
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
    // handleGameEvent_: raised by the dialog.
#define GAME_OVER_PORT_PROTECTED_STATICS(X) X(eng::Signal<EGameOverEvents>, handleGameEvent_, )
    GAME_OVER_PORT_PROTECTED_STATICS(LAUNCH_STATIC)

  public:
    using HandleGameOverDelegate = eng::Sink<EGameOverEvents>;
    // Told the player's choice; a press of replay forgets every receiver afterwards.
    static inline HandleGameOverDelegate mHandleGameEvent1{handleGameEvent_};
#define GAME_OVER_PORT_PUBLIC_STATICS(X) X(eng::Port<GameOverDialogPort>, mInstance, )
    GAME_OVER_PORT_PUBLIC_STATICS(LAUNCH_STATIC)
#define GAME_OVER_PORT_STATICS(X) \
    GAME_OVER_PORT_PROTECTED_STATICS(X) GAME_OVER_PORT_PUBLIC_STATICS(X)
    LAUNCH_VALUES(GAME_OVER_PORT_STATICS)

    virtual void showGameOverDialog(int aCurrentLocalScore, int aLocalTopScore,
                                    const std::string& aPlayerName, const std::string& aGameCode,
                                    const std::string& aTitle) = 0;
    // The dialog shows.
    virtual bool IsShowing() const = 0;
    // Closes it without a choice (a replay plays the choice itself).
    virtual void Hide() = 0;
    // The stored player name, "Not Found" when there is none.
    virtual std::string PlayerName() const = 0;

  protected:
    ~GameOverDialogPort() = default;
};

inline const eng::LaunchValues kOneShotSoundsLaunchValues{
    "OneShotSounds", &OneShotSounds::resetToLaunchValues, &OneShotSounds::listLaunchValues};
inline const eng::LaunchValues kMessageBannerPortLaunchValues{
    "MessageBannerPort", &MessageBannerPort::resetToLaunchValues,
    &MessageBannerPort::listLaunchValues};
inline const eng::LaunchValues kInterstitialAdsLaunchValues{
    "InterstitialAds", &InterstitialAds::resetToLaunchValues, &InterstitialAds::listLaunchValues};
inline const eng::LaunchValues kGameOverDialogPortLaunchValues{
    "GameOverDialogPort", &GameOverDialogPort::resetToLaunchValues,
    &GameOverDialogPort::listLaunchValues};
