// The ball dialog "Ball_SelectionDlg" of the selection panel: six ball colours, each a frame
// round a swatch of the ball's leather, the chosen one dark and starred, and a close button.
// Its buttons are "Ball1Button" ... "Ball6Button" and "BallCloseButton".
#pragma once

#include "screens/LevelSelection.h"

void buildBallDialog(eng::Engine& engine, eng::GameObject& parent, const look::Sprites& sprites,
                     LevelSelection& panel);
