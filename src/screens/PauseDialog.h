// The pause dialog "GamePausedDialog" of the game scene: shown by the back key, with the house
// promotion's picture "advertisementResume" and the buttons "ResumeButton", "NewGameButton"
// and "MenuButton", bound to the ResumeGui on the main camera. The game controller hides it
// when it starts.
#pragma once

#include "engine/core/Component.h"
#include "engine/render/Texture.h"

namespace eng {
class Engine;
class Image;
}  // namespace eng

// Puts the house promotion's picture on the dialog's image each time the dialog opens, the
// fallback until one has loaded, and a picture that arrives while it shows. The one place
// that sets the dialog's picture.
class PausePromotion : public eng::Component {
  public:
    static constexpr const char* FALLBACK_PICTURE = "TarnAdsDialog/promo3";
    eng::Image* picture = nullptr;

    void onEnable() override;
    void show(eng::TexturePtr texture);
};

// Builds the dialog; the main camera with its ResumeGui must be built already.
void buildPauseDialog(eng::Engine& engine);
