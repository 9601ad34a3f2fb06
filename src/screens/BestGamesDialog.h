// Watching the player's own best games: a small button at the selection panel's top right
// ("SelectionBestButton", beside the logo, where no other button is) opens the dialog
// "BestGamesDialog" with a button for each mode that shows the best game kept of that mode
// and plays it when tapped. A mode with no game kept has its button greyed; a kept game whose
// file is damaged is refused with a message, never played in part.
#pragma once

#include <array>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace eng {
class Button;
class Engine;
class GameObject;
class Text;
}  // namespace eng
namespace look {
struct Sprites;
}

class BestGames : public eng::Component {
  public:
    static constexpr const char* DIALOG = "BestGamesDialog";
    static constexpr const char* OPEN_BUTTON = "SelectionBestButton";
    // ButtonClicked's ids: open the dialog, watch the best game of a mode (GameModel's
    // PlayMode values), close the dialog.
    static constexpr int OPEN = 0, CLOSE = 4;

    struct Row {
        eng::Button* button = nullptr;
        eng::Text* line = nullptr;
    };
    std::array<Row, 3> mRows;
    eng::Ref<eng::GameObject> mDialog;

    void awake() override;
    // The panel went (the back key closes it with its dialogs): it opens without this one.
    void onDisable() override;
    void ButtonClicked(int id);

  private:
    // Each mode's button says what is kept of it.
    void showKept();
};

// The opener on `frame` (the selection panel's reference frame) and the dialog on `parent`
// (the panel's canvas), shown only where this run can watch a replay.
void buildBestGamesDialog(eng::Engine& engine, eng::GameObject& parent, eng::GameObject& frame,
                          const look::Sprites& sprites);
