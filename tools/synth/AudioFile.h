// Writes mono samples as a sound file the game's mixer plays: OGG Vorbis or 16-bit WAV.
#pragma once

#include <string>
#include <vector>

namespace synth {

// The format follows the path's ending, ".ogg" or ".wav"; throws std::runtime_error naming the
// path when the file cannot be written or the ending is neither.
void writeAudioFile(const std::string& path, const std::vector<float>& samples, int rate);

}  // namespace synth
