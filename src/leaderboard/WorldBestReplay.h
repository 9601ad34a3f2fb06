// The leaderboard's "watch the best game" button: under the ten rows while the board lists
// someone, it downloads the world's best game of the mode shown from the score server and has
// it watched. The download is bounded by a replay's largest size (refused from its declared
// length before any of it is kept) and read whole, on the engine's worker, before anything
// plays: an answer that is refused, cut short or damaged plays nothing and says so.
#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace eng {
class Engine;
class GameObject;
class HttpRequest;
}  // namespace eng
namespace look {
struct Sprites;
}

class WorldBestReplay : public eng::Component {
  public:
    static constexpr const char* BUTTON = "LeaderboardWatchBestButton";

    // The button, shown while the board lists someone and this run can watch a replay.
    eng::Ref<eng::GameObject> mButton;

    void update() override;
    // The button's tap: the download starts (a tap while one runs does nothing).
    void WatchClicked(int aUnused);

  private:
    eng::Routine download(std::string url);
    bool mBusy = false;
};

// The button under the rows of the leaderboard's card, with its component on the dialog.
void buildWorldBestButton(eng::Engine& engine, eng::GameObject& dialog, eng::GameObject& card,
                          const look::Sprites& sprites);
