// Playing a replay's game again: watched in a window, traced headless, or re-simulated by the
// verifier. The game is set up as it began (its choices, the clock where its scene began) and
// run one fixed step a frame on the replay's input, so it plays exactly as it was played.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/InputScript.h"
#include "gameplay/Replay.h"

namespace eng {
class Engine;
class Window;
}  // namespace eng

namespace scenes {

// Before the engine's first frame: the replay's choices as this run's preferences (so the
// engine's preferences should be a scratch copy), the clock where the scene began, nothing
// sent over the network, the game scene built. Nothing of the watched game is kept as the
// player's own replay.
void startReplay(eng::Engine& engine, const Replay& replay);
// The replay's input as a script for the frame loops: touches and the back key at their
// steps, and the game's own steps (a new screen size, a new game in the scene).
eng::InputScript replayScript(const Replay& replay);
// The game time at which the replay's game ends.
double replayEnd(const Replay& replay);
// How long a replay watched in a window goes on after its game's end, so that its end shows.
inline constexpr double kReplayEpilogue = 3.0;

// Watches `replay` from the game, between two frames of `outer`: in an engine of its own,
// nested in the outer one, with every static at its launch value meanwhile (the outer run's
// are kept aside and come back after), it plays as `hoops --replay` plays it, in `window`
// (null: headless, to the game's end) with the outer run's sound device, its lines written
// into the outer run's trace. In a window Escape ends it early, and closing the window ends
// the outer run too.
void watchReplay(eng::Engine& outer, const Replay& replay, eng::Window* window);

// Re-simulates one replay file headless in a fresh engine on the game's assets, and answers
// the verifier's line: "ok <Gamecode> <score>", or "refused <reason>" when the file is no
// replay this game can play or the game does not end as the replay says.
std::string verifyReplay(std::string_view bytes, const std::filesystem::path& assets);

}  // namespace scenes
