// The music dialog "SoundSelectionPopup" of the selection panel: three tracks, each with its
// icon "Music1" ... "Music3" that the track rule changes, and the done button. Its buttons are
// "Music1Button" ... "Music3Button" and "MusicDoneButton".
#pragma once

#include "engine/render/Texture.h"
#include "screens/LevelSelection.h"

void buildMusicDialog(eng::Engine& engine, eng::GameObject& parent, const look::Sprites& sprites,
                      LevelSelection& panel, const eng::TexturePtr& icon);
