// The two animated message banners of the game scene ("Game Over", "Time Over", "You got
// your best score!"). Both classes behave alike, each with statics of its own so the two
// banners come and go independently; the first one's end of animation moves the end of a
// game on.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/LaunchValues.h"
#include "engine/core/Ref.h"
#include "gameplay/Ports.h"

using MessageAnimationCompleted = eng::Sink<>;

template <class Self>
class MessageBanner : public eng::Component, public MessageBannerPort {
  public:
    // mPanel: the canvas that holds the banner.
#define MESSAGE_BANNER_PUBLIC_STATICS(X) X(eng::Ref<eng::GameObject>, mPanel, )
    MESSAGE_BANNER_PUBLIC_STATICS(LAUNCH_STATIC)

  private:
#define MESSAGE_BANNER_PRIVATE_STATICS(X) X(eng::Signal<>, animationCompleted_, )
    MESSAGE_BANNER_PRIVATE_STATICS(LAUNCH_STATIC)

  public:
    static inline MessageAnimationCompleted _EventMsgAnimCompleted{animationCompleted_};

    static Self* GetInstance() {
        return mPanel ? mPanel->getComponentInChildren<Self>() : nullptr;
    }
    static bool IsVisible() {
        return mPanel && mPanel->activeInHierarchy();
    }
    static void ResetEvent() {
        animationCompleted_.removeAll();
    }
#define MESSAGE_BANNER_STATICS(X) MESSAGE_BANNER_PUBLIC_STATICS(X) MESSAGE_BANNER_PRIVATE_STATICS(X)
    LAUNCH_VALUES(MESSAGE_BANNER_STATICS)

    void awake() override;
    // Shows the banner with the text, its animation from the start.
    void ShowMessage(const std::string& aText) override;
    bool IsShowing() const override {
        return IsVisible();
    }
    eng::Sink<>& AnimationCompletedEvent() override {
        return _EventMsgAnimCompleted;
    }
    // Called by the animation clip at its end.
    void AnimationCompleted();
    void AnimationCompletedWE();
};

// Each banner plugs itself into its slot of the game's ports when it wakes.
class GameMessageHandler : public MessageBanner<GameMessageHandler> {
  public:
    static eng::Port<MessageBannerPort>& port() { return MessageBannerPort::mGameMessage; }
};
class GameMessageHandler1 : public MessageBanner<GameMessageHandler1> {
  public:
    static eng::Port<MessageBannerPort>& port() { return MessageBannerPort::mGameMessage1; }
};

inline const eng::LaunchValues kGameMessageLaunchValues{"GameMessageHandler",
                                                        &GameMessageHandler::resetToLaunchValues,
                                                        &GameMessageHandler::listLaunchValues};
inline const eng::LaunchValues kGameMessage1LaunchValues{"GameMessageHandler1",
                                                         &GameMessageHandler1::resetToLaunchValues,
                                                         &GameMessageHandler1::listLaunchValues};

namespace eng {
class Engine;
class GameObject;
}  // namespace eng

// Builds a banner canvas named `name` with its text and animator (drops in, holds, leaves,
// then calls AnimationCompleted), hidden until a message is shown.
template <class Handler>
eng::GameObject& makeMessageBanner(eng::Engine& engine, const std::string& name, int sortOrder,
                                   float referenceY);
