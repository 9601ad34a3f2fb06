// A second pause dialog of the game scene, "GamePauseDialog": its title "game_pause_title",
// the house promotion's picture "advertisement" (a tap opens the promoted app's page) and the
// buttons "GamePauseResumeButton" and "GamePausePlayAgainButton". Nothing in the game opens
// it: the back key pauses with "GamePausedDialog". Whoever opens it learns the choice from
// _mHandleGameEvent, whose receivers are forgotten after each choice but a tap on the picture:
//
//     GamePauseHandler::_mHandleGameEvent.add("pause", [](auto e) { ... });
//     GamePauseHandler::GetInstance()->showGamePauseDialog();
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/LaunchValues.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture.h"

namespace eng {
class Engine;
class GameObject;
}  // namespace eng

class GamePauseHandler : public eng::Component {
  public:
    enum EGamePauseEvents { EAdsClicked = 1, EBackKeyClicked = 2, EResume = 3, EPlayAgain = 4 };
    using HandleGamePauseDelegate = eng::Sink<EGamePauseEvents>;

    // mGamePauseOject: "GamePauseDialog"; mTextureLoader: tagged "textureloadertag".
#define GAME_PAUSE_HANDLER_PUBLIC_STATICS(X)        \
    X(eng::Ref<eng::GameObject>, mGamePauseOject, ) \
    X(eng::Ref<eng::GameObject>, mTextureLoader, )
    GAME_PAUSE_HANDLER_PUBLIC_STATICS(LAUNCH_STATIC)
    static constexpr const char* FALLBACK_PICTURE = "TarnAdsDialog/promo3";

  private:
#define GAME_PAUSE_HANDLER_PRIVATE_STATICS(X) X(eng::Signal<EGamePauseEvents>, handleGameEvent_, )
    GAME_PAUSE_HANDLER_PRIVATE_STATICS(LAUNCH_STATIC)

  public:
    static inline HandleGamePauseDelegate _mHandleGameEvent{handleGameEvent_};

    static GamePauseHandler* GetInstance();
    static bool IsVisible();

    void awake() override;
    void update() override;

    void showGamePauseDialog();
    void HandleGamePauseEvents(int aEventKey);
    void TextureLoaded(eng::TexturePtr aTexture);

#define GAME_PAUSE_HANDLER_STATICS(X) \
    GAME_PAUSE_HANDLER_PUBLIC_STATICS(X) GAME_PAUSE_HANDLER_PRIVATE_STATICS(X)
    LAUNCH_VALUES(GAME_PAUSE_HANDLER_STATICS)
};

inline const eng::LaunchValues kGamePauseHandlerLaunchValues{"GamePauseHandler",
                                                             &GamePauseHandler::resetToLaunchValues,
                                                             &GamePauseHandler::listLaunchValues};

// Builds the dialog "GamePauseDialog", hidden by its component at creation.
eng::GameObject& buildGamePauseDialog(eng::Engine& engine);
