// A sound recipe: instruments and the notes they play, read from a small text format
// (documented in assets/sound/README.md). The renderer turns it into samples.
#pragma once

#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace synth {

enum class Wave { Sine, Triangle, Square, Saw, Noise, Fm };
enum class FilterKind { None, LowPass, HighPass, BandPass };

struct Instrument {
    std::string name;
    Wave wave = Wave::Sine;
    // ADSR envelope: times in seconds, sustain as a level from 0 to 1.
    double attack = 0.005;
    double decay = 0.2;
    double sustain = 0.7;
    double release = 0.1;
    double gain = 1.0;
    double pitch = 440.0;  // Hz, for the "x" token of drum-like instruments
    // Pitch glide at the start of each note: frequency starts at sweep times the note's.
    double sweep = 1.0;
    double sweepTime = 0.05;
    // FM: a sine modulator at ratio times the note frequency, index in radians.
    double fmRatio = 2.0;
    double fmIndex = 0.0;
    double fmIndexDecay = 0.0;  // seconds; 0 keeps the index constant
    FilterKind filter = FilterKind::None;
    double cutoff = 2000.0;
    double cutoffEnd = 0.0;  // Hz reached at the end of the note; 0 keeps the cutoff fixed
    double q = 0.707;
    double detune = 0.0;   // cents; a second oscillator sounds this much above, one below
    double vibrato = 0.0;  // depth in cents
    double vibratoRate = 5.0;
    double echo = 0.0;  // amount sent to the recipe's delay line
};

// A note in beats of the recipe's tempo.
struct Note {
    int instrument = 0;
    double start = 0.0;
    double length = 0.0;
    double frequency = 440.0;
    double velocity = 1.0;
};

struct Recipe {
    int rate = 44100;
    double tempo = 60.0;  // beats per minute; 60 makes one beat one second
    double length = 0.0;  // beats; the clip is exactly this long
    bool loop = false;    // sound past the end wraps round to the start, for seamless repeats
    double peak = 0.9;    // the loudest sample of the mix is scaled to this
    double delayBeats = 0.0;
    double delayFeedback = 0.0;
    std::vector<Instrument> instruments;
    std::vector<Note> notes;

    double secondsPerBeat() const { return 60.0 / tempo; }
    std::size_t sampleCount() const;
};

// Thrown for a recipe that cannot be read; the message starts with "name:line: ".
class RecipeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Frequency in Hz of a note name such as "A4" (440), "C#5" or "Bb2"; throws on a bad name.
double noteFrequency(const std::string& name);

// Reads a recipe; sourceName is used in error messages.
Recipe parseRecipe(std::istream& in, const std::string& sourceName);

}  // namespace synth
