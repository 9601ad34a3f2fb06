// The time dialog "TimeSelection" of the selection panel: four game times, the stored one
// marked, and a close button. Its buttons are "Time30Button" ... "Time120Button" and
// "TimeCloseButton".
#pragma once

#include "screens/LevelSelection.h"

void buildTimeDialog(eng::Engine& engine, eng::GameObject& parent, const look::Sprites& sprites,
                     LevelSelection& panel);
