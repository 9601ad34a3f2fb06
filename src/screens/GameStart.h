// Starting a game of a mode, as the selection panel's mode buttons do: the camera choices from
// the stored preferences, the chosen ball's texture reloaded, a fresh game state, then the
// game scene.
#pragma once

#include <optional>
#include <string>

#include "gameplay/GameModel.h"

void startGame(GameModel::PlayMode mode);
// The same without loading the scene (the developer option that starts in "MainGame").
void prepareGame(GameModel::PlayMode mode);

// "classic", "timeattack" or "goalattack" (any letter case); none for anything else.
std::optional<GameModel::PlayMode> playModeByName(const std::string& name);
