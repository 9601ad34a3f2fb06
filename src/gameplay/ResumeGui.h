// What the pause dialog's buttons do: resume the game, start it again, leave to the menu, or
// open the link of the house promotion the dialog shows. It sits on the main camera beside
// the camera controller that it puts back at rest.
#pragma once

#include "engine/core/Component.h"

class GameCameraController;
class HousePromotion;

class ResumeGui : public eng::Component {
  public:
    static constexpr int BUTTON_ID_RESUME = 1;
    static constexpr int BUTTON_ID_NEWGAME = 2;
    static constexpr int BUTTON_ID_RATEUS = 3;
    static constexpr int BUTTON_CANCEL = 4;
    static constexpr int BUTTON_AD_CLICKED = 5;

    // The controller of this component's own object.
    GameCameraController* _CameraController = nullptr;

    void awake() override;
    void ButtonClicked(int id);
    // Resume (BUTTON_ID_RESUME) or New Game (BUTTON_ID_NEWGAME), kept in the game's replay at
    // the step it acts before. A replay makes them from its own events, not from its touches.
    void choose(int id);

  private:
    // Back to play with the dialog closed, and the next promotion prepared for its next opening.
    void closeAndPlay();
    static HousePromotion* promotion();
};
