// The menu until it has screens of its own: it opens on the selection panel with the panel's
// dialogs closed, keeps the shared panel references up to date, and the back key closes the
// leaderboard, else quits. The scene-flow flags stay as the game set them, for the menu's own
// screens to read.
#pragma once

#include "engine/core/Component.h"

class PanelMenu : public eng::Component {
  public:
    void awake() override;
    void update() override;
};
