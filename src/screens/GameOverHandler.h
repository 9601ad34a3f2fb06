// The game-over dialog "GameOverDialog" of the game scene: the title, the player's name, best
// and current score, and the world's best player of the mode with the flag of the country,
// fetched from the score server as the dialog opens. Its buttons submit the score, play again
// or close (which also plays again); the back key plays again too. The owner learns the
// player's choice through mHandleGameEvent1.
#pragma once

#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/LaunchValues.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture.h"
#include "gameplay/Ports.h"

namespace eng {
class Engine;
class GameObject;
}  // namespace eng

class LoadImageFromServer;

// EGameOverEvents and the event mHandleGameEvent1 are GameOverDialogPort's, the game
// controller's view of this dialog.
class GameOverHandler : public eng::Component, public GameOverDialogPort {
  public:
    // mGameOverDialog: "GameOverDialog"; mGlobal*: the world's best entry last received.
#define GAME_OVER_HANDLER_STATICS(X)                \
    X(eng::Ref<eng::GameObject>, mGameOverDialog, ) \
    X(std::string, mGlobalPlayerName, )             \
    X(std::string, mGlobalCountryName, )            \
    X(std::string, mGlobalTopScore, )
    GAME_OVER_HANDLER_STATICS(LAUNCH_STATIC)

    std::string mGameCode;
    std::shared_ptr<LoadImageFromServer> mImageLoader;
    glm::vec2 mSizeOfFlag{64, 64};

    static GameOverHandler* GetInstance();
    static bool IsVisible();
    // The stored player name, "Not Found" when there is none.
    static std::string GetPlayerName();

    void awake() override;
    void update() override;

    void showGameOverDialog(int aCurrentLocalScore, int aLocalTopScore,
                            const std::string& aPlayerName, const std::string& aGameCode,
                            const std::string& aTitle) override;
    bool IsShowing() const override {
        return IsVisible();
    }
    void Hide() override {
        hide();
    }
    std::string PlayerName() const override {
        return GetPlayerName();
    }
    void HandleGameOverDialogEvent(int aEventNumber);
    void TextLoaded(std::string aText);
    void FlagLoaded(eng::TexturePtr aTexture);
    void DialogClosed();

    LAUNCH_VALUES(GAME_OVER_HANDLER_STATICS)

  private:
    void hide();
};

// Builds the dialog "GameOverDialog", hidden by its component at creation. Its buttons are
// "GameOverSubmitButton", "GameOverReplayButton" and "GameOverCloseButton".
eng::GameObject& buildGameOverDialog(eng::Engine& engine);

inline const eng::LaunchValues kGameOverHandlerLaunchValues{
    "GameOverHandler", &GameOverHandler::resetToLaunchValues, &GameOverHandler::listLaunchValues};
