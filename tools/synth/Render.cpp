#include "Render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>

namespace synth {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// exp(-4.6) is about 1 %: an envelope segment of length T has all but faded after T.
constexpr double kFadeRate = 4.6;
constexpr double kVibratoOnset = 0.25;  // seconds for the vibrato to reach its full depth
constexpr double kEndFade = 0.005;      // seconds faded out at the end of a one-shot clip

// xorshift32: cheap, and the same numbers on every machine, so noise renders the same.
class Noise {
  public:
    explicit Noise(std::uint32_t seed) : mState(seed == 0 ? 1 : seed) {}
    double next() {
        mState ^= mState << 13;
        mState ^= mState >> 17;
        mState ^= mState << 5;
        return mState / 2147483648.0 - 1.0;
    }

  private:
    std::uint32_t mState;
};

// Band-limited step correction; keeps saw and square waves from aliasing into harsh tones.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

struct Oscillator {
    double phase = 0.0;  // in cycles, [0, 1)
    double modPhase = 0.0;

    double next(const Instrument& ins, double frequency, double fmIndex, double rate) {
        const double dt = std::min(frequency / rate, 0.5);
        const double t = phase;
        double value = 0.0;
        switch (ins.wave) {
            case Wave::Sine:
                value = std::sin(kTwoPi * t);
                break;
            case Wave::Triangle:
                value = 4.0 * std::abs(t - 0.5) - 1.0;
                break;
            case Wave::Saw:
                value = 2.0 * t - 1.0 - polyBlep(t, dt);
                break;
            case Wave::Square:
                value = (t < 0.5 ? 1.0 : -1.0) + polyBlep(t, dt) -
                        polyBlep(std::fmod(t + 0.5, 1.0), dt);
                break;
            case Wave::Fm:
                value = std::sin(kTwoPi * t + fmIndex * std::sin(kTwoPi * modPhase));
                modPhase = std::fmod(modPhase + dt * ins.fmRatio, 1.0);
                break;
            case Wave::Noise:
                break;  // drawn by the voice from its own generator
        }
        phase = std::fmod(phase + dt, 1.0);
        return value;
    }
};

// Topology-preserving state-variable filter: stays stable while its cutoff moves every sample.
class Filter {
  public:
    double next(FilterKind kind, double input, double cutoff, double q, double rate) {
        const double g = std::tan(std::numbers::pi * std::min(cutoff, 0.45 * rate) / rate);
        const double k = 1.0 / q;
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;
        const double v3 = input - mIc2;
        const double v1 = a1 * mIc1 + a2 * v3;
        const double v2 = mIc2 + a2 * mIc1 + a3 * v3;
        mIc1 = 2.0 * v1 - mIc1;
        mIc2 = 2.0 * v2 - mIc2;
        switch (kind) {
            case FilterKind::LowPass:
                return v2;
            case FilterKind::HighPass:
                return input - k * v1 - v2;
            case FilterKind::BandPass:
                return k * v1;  // scaled to unity gain at the centre frequency
            case FilterKind::None:
                break;
        }
        return input;
    }

  private:
    double mIc1 = 0.0;
    double mIc2 = 0.0;
};

double envelope(const Instrument& ins, double t, double noteLength) {
    const auto held = [&](double at) {
        if (at < ins.attack) return at / ins.attack;
        return ins.sustain +
               (1.0 - ins.sustain) * std::exp(-kFadeRate * (at - ins.attack) / ins.decay);
    };
    if (t < noteLength) return held(t);
    const double r = t - noteLength;
    if (r >= ins.release) return 0.0;
    // The linear factor takes the exponential tail the last 1 % down to exact silence.
    return held(noteLength) * std::exp(-kFadeRate * r / ins.release) * (1.0 - r / ins.release);
}

// Adds one note into dry and, scaled by the instrument's echo amount, into send.
void renderNote(const Recipe& recipe, const Note& note, std::uint32_t seed,
                std::vector<double>& dry, std::vector<double>& send) {
    const Instrument& ins = recipe.instruments[note.instrument];
    const double rate = recipe.rate;
    const double noteLength = note.length * recipe.secondsPerBeat();
    const double total = noteLength + ins.release;
    const auto first =
        static_cast<std::size_t>(std::llround(note.start * recipe.secondsPerBeat() * rate));
    const auto count = static_cast<std::size_t>(std::ceil(total * rate));
    const double detune = std::pow(2.0, ins.detune / 1200.0);
    const double cutoffEnd = ins.cutoffEnd > 0.0 ? ins.cutoffEnd : ins.cutoff;

    Oscillator low;
    Oscillator high;
    high.phase = 0.25;  // start the detuned pair apart so they do not click together
    Noise noise(seed);
    Filter filter;
    const double amplitude = ins.gain * note.velocity;
    for (std::size_t i = 0; i < count && first + i < dry.size(); ++i) {
        const double t = i / rate;
        double frequency =
            note.frequency * (1.0 + (ins.sweep - 1.0) * std::exp(-t / ins.sweepTime));
        if (ins.vibrato > 0.0) {
            const double depth = ins.vibrato * std::min(1.0, t / kVibratoOnset);
            frequency *= std::pow(2.0, depth * std::sin(kTwoPi * ins.vibratoRate * t) / 1200.0);
        }
        const double index =
            ins.fmIndexDecay > 0.0 ? ins.fmIndex * std::exp(-t / ins.fmIndexDecay) : ins.fmIndex;
        double value = 0.0;
        if (ins.wave == Wave::Noise) {
            value = noise.next();
        } else if (ins.detune > 0.0) {
            value = 0.5 * (low.next(ins, frequency / detune, index, rate) +
                           high.next(ins, frequency * detune, index, rate));
        } else {
            value = low.next(ins, frequency, index, rate);
        }
        if (ins.filter != FilterKind::None) {
            const double cutoff = ins.cutoff * std::pow(cutoffEnd / ins.cutoff, t / total);
            value = filter.next(ins.filter, value, cutoff, ins.q, rate);
        }
        value *= amplitude * envelope(ins, t, noteLength);
        dry[first + i] += value;
        send[first + i] += value * ins.echo;
    }
}

// Folds what rings past the end of a loop back onto its start, so the repeat is seamless.
void wrapTail(std::vector<double>& buffer, std::size_t length) {
    for (std::size_t i = length; i < buffer.size(); ++i) buffer[i % length] += buffer[i];
    buffer.resize(length);
}

std::vector<double> echo(const Recipe& recipe, const std::vector<double>& send) {
    const std::size_t length = send.size();
    std::vector<double> wet(length, 0.0);
    const auto delay = static_cast<std::size_t>(
        std::llround(recipe.delayBeats * recipe.secondsPerBeat() * recipe.rate));
    if (delay == 0 || length == 0) return wet;
    const double fb = recipe.delayFeedback;
    if (!recipe.loop) {
        for (std::size_t i = delay; i < length; ++i) wet[i] = send[i - delay] + fb * wet[i - delay];
        return wet;
    }
    // A loop hears the echoes of its own previous repeat: run the delay round the buffer until
    // what the earlier repeats still add has died away (below a millionth).
    int passes = 1;
    if (fb > 0.0) {
        const double repeats = std::log(1e-6) / std::log(fb);  // echoes until inaudible
        passes = 1 + static_cast<int>(std::ceil(repeats * delay / length));
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (std::size_t i = 0; i < length; ++i) {
            const std::size_t j = (i + length - delay % length) % length;
            wet[i] = send[j] + fb * wet[j];
        }
    }
    return wet;
}

}  // namespace

std::vector<float> render(const Recipe& recipe) {
    const std::size_t length = recipe.sampleCount();
    if (length == 0) throw std::runtime_error("the clip is shorter than one sample");
    std::size_t end = length;
    for (const auto& note : recipe.notes) {
        const double stop = (note.start + note.length) * recipe.secondsPerBeat() +
                            recipe.instruments[note.instrument].release;
        end = std::max(end, static_cast<std::size_t>(std::ceil(stop * recipe.rate)) + 1);
    }
    std::vector<double> dry(end, 0.0);
    std::vector<double> send(end, 0.0);
    for (std::size_t n = 0; n < recipe.notes.size(); ++n) {
        // Each note gets its own noise seed so that drum hits are not identical copies.
        const auto seed = static_cast<std::uint32_t>(0x9E3779B9u * (n + 1));
        renderNote(recipe, recipe.notes[n], seed, dry, send);
    }
    if (recipe.loop) {
        wrapTail(dry, length);
        wrapTail(send, length);
    } else {
        dry.resize(length);
        send.resize(length);
    }
    const auto wet = echo(recipe, send);

    std::vector<double> mix(length);
    double loudest = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        mix[i] = dry[i] + wet[i];
        loudest = std::max(loudest, std::abs(mix[i]));
    }
    if (loudest == 0.0) throw std::runtime_error("the recipe renders only silence");
    const double scale = recipe.peak / loudest;
    std::vector<float> out(length);
    const auto fade = static_cast<std::size_t>(kEndFade * recipe.rate);
    for (std::size_t i = 0; i < length; ++i) {
        double value = mix[i] * scale;
        if (!recipe.loop && i + fade >= length) {
            value *= static_cast<double>(length - 1 - i) / fade;  // down to 0 at the last sample
        }
        out[i] = static_cast<float>(value);
    }
    return out;
}

}  // namespace synth
