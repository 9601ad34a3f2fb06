/*
 * Reads a text recipe line by line and builds a Recipe of settings, instruments and notes timed in
 * beats. The first word of a line selects its handler, and names are looked up at once, so an
 * instrument or pattern must be defined above the lines that use it. Token sequences first become
 * a Pattern counted in steps, which place() scales to beats and appends to the recipe. Checks that
 * need the whole recipe wait for finish(). Errors found while parsing carry the source name and
 * line number.
 */
#include "Recipe.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>

namespace synth {

std::size_t Recipe::sampleCount() const {
    return static_cast<std::size_t>(std::llround(length * secondsPerBeat() * rate));
}

// Takes a capital letter, an optional '#' or 'b' and an octave from 0 to 9. Anything else throws
// std::invalid_argument, to which Parser::parse adds the source and line.
double noteFrequency(const std::string& name) {
    static const std::map<char, int> kSemitoneOfLetter = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                                          {'G', 7}, {'A', 9}, {'B', 11}};
    const auto bad = [&] { return std::invalid_argument("not a note name: '" + name + "'"); };
    // From here on name[1] exists, which the test for an accidental relies on.
    if (name.size() < 2) throw bad();
    const auto letter = kSemitoneOfLetter.find(name[0]);
    if (letter == kSemitoneOfLetter.end()) throw bad();
    int semitone = letter->second;
    std::size_t pos = 1;
    // The semitone may leave 0 to 11 without harm, because it is simply added to the octave: "Cb4"
    // gives 59, the same as "B3", and "B#4" gives 72, the same as "C5".
    if (name[pos] == '#') {
        ++semitone;
        ++pos;
    } else if (name[pos] == 'b') {
        --semitone;
        ++pos;
    }
    int octave = 0;
    const char* first = name.data() + pos;
    const char* last = name.data() + name.size();
    const auto [end, error] = std::from_chars(first, last, octave);
    // The digits must reach the end of the name, so "C4x" is refused, and so is "C#" for lack of
    // an octave. "C-1" does parse as a number and fails on the range.
    if (error != std::errc() || end != last || first == last || octave < 0 || octave > 9) {
        throw bad();
    }
    // MIDI numbering: C4 is 60 and A4 (69) is 440 Hz.
    const int midi = (octave + 1) * 12 + semitone;
    // Twelve semitones double the frequency: C4 is 9 below A4, so 440 * 2^(-9/12) gives about
    // 261.63 Hz.
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

namespace {

// A pattern's notes have their start and length counted in steps, not beats.
struct Pattern {
    // Beats per step.
    double step = 0.25;
    // Counts rests and holds too, so a repeated pattern keeps the silence at its end.
    int steps = 0;
    std::vector<Note> events;
};

// Holds the state of one parse. An instance serves for a single source, because parse() moves the
// recipe out and the line counter is not reset.
class Parser {
  public:
    explicit Parser(std::string sourceName) : mSource(std::move(sourceName)) {}

    Recipe parse(std::istream& in) {
        std::string line;
        while (std::getline(in, line)) {
            ++mLine;
            // Without a comment the position is the line's size, where erase removes nothing.
            line.erase(commentStart(line));
            try {
                parseLine(line);
            } catch (const RecipeError&) {
                // A RecipeError already names its place, so it passes unchanged. The handler below
                // would put the source and line in front a second time.
                throw;
            } catch (const std::exception& e) {
                fail(e.what());
            }
        }
        // mLine now holds the last line read, which is where errors about the recipe as a whole
        // are reported.
        finish();
        return std::move(mRecipe);
    }

  private:
    // A '#' that starts a word begins a comment; inside a word it is a sharp ("F#4").
    static std::size_t commentStart(const std::string& line) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '#' &&
                (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) {
                return i;
            }
        }
        return line.size();
    }

    // Being noreturn, it lets callers use a looked-up iterator right after the check without an
    // else branch.
    [[noreturn]] void fail(const std::string& what) const {
        throw RecipeError(mSource + ":" + std::to_string(mLine) + ": " + what);
    }

    static std::vector<std::string> words(const std::string& text) {
        std::istringstream stream(text);
        std::vector<std::string> out;
        for (std::string w; stream >> w;) out.push_back(w);
        return out;
    }

    double number(const std::string& text) const {
        double value = 0.0;
        // from_chars ignores the locale, so the decimal sign is a point everywhere. The whole word
        // must be consumed, which refuses "1.5s", and isfinite refuses "inf" and "nan", which
        // from_chars accepts.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
            fail("not a number: '" + text + "'");
        }
        return value;
    }

    double positive(const std::string& text) const {
        const double value = number(text);
        if (value <= 0.0) fail("must be greater than 0: '" + text + "'");
        return value;
    }

    double nonNegative(const std::string& text) const {
        const double value = number(text);
        if (value < 0.0) fail("must not be negative: '" + text + "'");
        return value;
    }

    // Splits "key=value" words after the first `skip` words; a word without '=' is an error.
    std::map<std::string, std::string> options(const std::vector<std::string>& ws,
                                               std::size_t skip) const {
        std::map<std::string, std::string> out;
        for (std::size_t i = skip; i < ws.size(); ++i) {
            const auto eq = ws[i].find('=');
            if (eq == std::string::npos || eq == 0) fail("expected key=value, got '" + ws[i] + "'");
            // The first '=' splits the word. A key given twice keeps its last value, and an empty
            // value is left for the reader of that key to judge.
            out[ws[i].substr(0, eq)] = ws[i].substr(eq + 1);
        }
        return out;
    }

    void parseLine(const std::string& line) {
        // Sequences carry their tokens after a colon; everything before it is words.
        const auto colon = line.find(':');
        // Without a colon substr gets npos as its count and takes the whole line.
        const auto ws = words(line.substr(0, colon));
        // Blank lines and lines holding just a comment end here.
        if (ws.empty()) {
            if (colon != std::string::npos) fail("a line cannot start with ':'");
            return;
        }
        const std::string& keyword = ws[0];
        const bool takesTokens = keyword == "pattern" || keyword == "seq";
        // The two sides differ in both wrong cases: a sequence keyword without a colon, and
        // another keyword with one.
        if (takesTokens != (colon != std::string::npos)) {
            fail(takesTokens ? "'" + keyword + "' needs ': tokens' at the end"
                             : "unexpected ':' after '" + keyword + "'");
        }
        const std::string tokens = takesTokens ? line.substr(colon + 1) : std::string();

        if (keyword == "rate") {
            expectCount(ws, 2);
            const double rate = number(ws[1]);
            // These whole numbers are exact in a double, so comparing with != works, and 44100.5
            // is refused instead of being cut to 44100.
            if (rate != 22050 && rate != 44100 && rate != 48000) {
                fail("rate must be 22050, 44100 or 48000");
            }
            mRecipe.rate = static_cast<int>(rate);
        } else if (keyword == "tempo") {
            expectCount(ws, 2);
            // Notes are stored in beats, so the tempo, rate and length lines may also come after
            // the notes. A repeated line replaces the earlier value.
            mRecipe.tempo = positive(ws[1]);
        } else if (keyword == "length") {
            expectCount(ws, 2);
            mRecipe.length = positive(ws[1]);
        } else if (keyword == "loop") {
            expectCount(ws, 1);
            mRecipe.loop = true;
        } else if (keyword == "peak") {
            expectCount(ws, 2);
            mRecipe.peak = positive(ws[1]);
            if (mRecipe.peak > 1.0) fail("peak must be at most 1");
        } else if (keyword == "delay") {
            expectCount(ws, 3);
            mRecipe.delayBeats = positive(ws[1]);
            mRecipe.delayFeedback = nonNegative(ws[2]);
            // A feedback of 1 or more would describe an echo that does not fade.
            if (mRecipe.delayFeedback >= 1.0) fail("delay feedback must be below 1");
        } else if (keyword == "instrument") {
            parseInstrument(ws);
        } else if (keyword == "pattern") {
            parsePattern(ws, tokens);
        } else if (keyword == "play") {
            parsePlay(ws);
        } else if (keyword == "seq") {
            parseSeq(ws, tokens);
        } else {
            fail("unknown keyword '" + keyword + "'");
        }
    }

    // The count includes the keyword, hence the minus one in the message: "delay" expects 3 words
    // and is reported as taking 2 values.
    void expectCount(const std::vector<std::string>& ws, std::size_t count) const {
        if (ws.size() != count) {
            fail("'" + ws[0] + "' takes " + std::to_string(count - 1) + " value(s)");
        }
    }

    // Gives a position instead of a pointer, since the vector may move its elements as it grows.
    // Instruments are appended and not removed, so a stored index stays valid.
    int instrumentIndex(const std::string& name) const {
        const auto& all = mRecipe.instruments;
        const auto it = std::find_if(all.begin(), all.end(),
                                     [&](const Instrument& i) { return i.name == name; });
        if (it == all.end()) fail("unknown instrument '" + name + "'");
        return static_cast<int>(it - all.begin());
    }

    double frequencyOf(const std::string& text) const {
        // The first character decides: "440" is read as hertz and "A4" as a note name, both giving
        // 440.
        if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
            return positive(text);
        }
        return noteFrequency(text);
    }

    void parseInstrument(const std::vector<std::string>& ws) {
        if (ws.size() < 2) fail("'instrument' needs a name");
        for (const auto& existing : mRecipe.instruments) {
            if (existing.name == ws[1]) fail("instrument '" + ws[1] + "' is defined twice");
        }
        Instrument ins;
        ins.name = ws[1];
        using Setter = std::function<void(const std::string&)>;
        // Maps each key to the code that converts, checks and stores its value. The setters
        // capture the local instrument by reference, so the table must not outlive this call.
        const std::map<std::string, Setter> setters = {
            {"wave",
             [&](const std::string& v) {
                 static const std::map<std::string, Wave> kWaves = {
                     {"sine", Wave::Sine}, {"triangle", Wave::Triangle}, {"square", Wave::Square},
                     {"saw", Wave::Saw},   {"noise", Wave::Noise},       {"fm", Wave::Fm}};
                 const auto it = kWaves.find(v);
                 if (it == kWaves.end()) fail("unknown wave '" + v + "'");
                 ins.wave = it->second;
             }},
            {"filter",
             [&](const std::string& v) {
                 static const std::map<std::string, FilterKind> kFilters = {
                     {"lowpass", FilterKind::LowPass},
                     {"highpass", FilterKind::HighPass},
                     {"bandpass", FilterKind::BandPass}};
                 const auto it = kFilters.find(v);
                 if (it == kFilters.end()) fail("unknown filter '" + v + "'");
                 ins.filter = it->second;
             }},
            {"pitch", [&](const std::string& v) { ins.pitch = frequencyOf(v); }},
            {"attack", [&](const std::string& v) { ins.attack = nonNegative(v); }},
            {"decay", [&](const std::string& v) { ins.decay = positive(v); }},
            {"sustain",
             [&](const std::string& v) {
                 ins.sustain = nonNegative(v);
                 if (ins.sustain > 1.0) fail("sustain must be at most 1");
             }},
            {"release", [&](const std::string& v) { ins.release = nonNegative(v); }},
            {"gain", [&](const std::string& v) { ins.gain = nonNegative(v); }},
            {"sweep", [&](const std::string& v) { ins.sweep = positive(v); }},
            {"sweeptime", [&](const std::string& v) { ins.sweepTime = positive(v); }},
            {"ratio", [&](const std::string& v) { ins.fmRatio = positive(v); }},
            {"index", [&](const std::string& v) { ins.fmIndex = nonNegative(v); }},
            {"indexdecay", [&](const std::string& v) { ins.fmIndexDecay = nonNegative(v); }},
            {"cutoff", [&](const std::string& v) { ins.cutoff = positive(v); }},
            {"cutoffend", [&](const std::string& v) { ins.cutoffEnd = positive(v); }},
            {"q", [&](const std::string& v) { ins.q = positive(v); }},
            {"detune", [&](const std::string& v) { ins.detune = nonNegative(v); }},
            {"vibrato", [&](const std::string& v) { ins.vibrato = nonNegative(v); }},
            {"vibratorate", [&](const std::string& v) { ins.vibratoRate = positive(v); }},
            {"echo", [&](const std::string& v) { ins.echo = nonNegative(v); }},
        };
        // The map yields keys in alphabetical order, not as written. That is harmless because each
        // setter touches a field of its own.
        for (const auto& [key, value] : options(ws, 2)) {
            const auto it = setters.find(key);
            if (it == setters.end()) fail("unknown instrument setting '" + key + "'");
            it->second(value);
        }
        // Appended after every setting has passed, and its position becomes the index that notes
        // store.
        mRecipe.instruments.push_back(ins);
    }

    // Tokens: a note ("C4"), a chord ("C4+E4+G4"), "x" (the instrument's own pitch), each with
    // an optional "@velocity"; "-" holds the previous notes one more step; "." is a rest; "|"
    // divides bars, which must all have the same number of steps (a lost token shows at once).
    Pattern parseTokens(int instrument, double step, const std::string& text) const {
        Pattern p;
        p.step = step;
        // Indexes, because growing the events vector would invalidate pointers into it.
        std::vector<std::size_t> held;  // events that a "-" lengthens
        int bars = 0;
        int barStart = 0;
        int barSteps = 0;
        // The first bar sets the size for the rest: "x . | x . ." fails with bar 2 having 3 steps
        // against 2.
        const auto endBar = [&] {
            const int steps = p.steps - barStart;
            ++bars;
            if (bars == 1) {
                barSteps = steps;
            } else if (steps != barSteps) {
                fail("bar " + std::to_string(bars) + " has " + std::to_string(steps) +
                     " steps, bar 1 has " + std::to_string(barSteps));
            }
            barStart = p.steps;
        };
        for (const auto& token : words(text)) {
            // A bar line takes no step and leaves the held notes alone, so in "C4 - | - ." the
            // note lasts 3 steps across the bar.
            if (token == "|") {
                endBar();
                continue;
            }
            if (token == "-") {
                // Nothing is held at the start or after a rest, so a '-' there is an error.
                if (held.empty()) fail("'-' holds nothing");
                for (auto i : held) p.events[i].length += 1.0;
            } else if (token == ".") {
                held.clear();
            } else {
                held.clear();
                std::string body = token;
                double velocity = 1.0;
                const auto at = token.find('@');
                if (at != std::string::npos) {
                    body = token.substr(0, at);
                    velocity = nonNegative(token.substr(at + 1));
                }
                std::istringstream chord(body);
                // The parts of a chord become separate notes with the same start and length, all
                // of them held for a following '-'.
                for (std::string part; std::getline(chord, part, '+');) {
                    Note e;
                    e.instrument = instrument;
                    e.start = p.steps;
                    e.length = 1.0;
                    e.velocity = velocity;
                    e.frequency =
                        part == "x" ? mRecipe.instruments[instrument].pitch : frequencyOf(part);
                    held.push_back(p.events.size());
                    p.events.push_back(e);
                }
            }
            // Notes, chords, rests and holds each take one step, so this count is also the start
            // of the next note.
            ++p.steps;
        }
        if (p.steps == 0) fail("a sequence needs at least one token");
        // Checks the last bar, which has no '|' after it. The sign therefore stands between bars:
        // one at the very end would open a bar of 0 steps and fail.
        if (bars > 0) endBar();
        return p;
    }

    void parsePattern(const std::vector<std::string>& ws, const std::string& tokens) {
        if (ws.size() < 3) fail("'pattern' needs a name and an instrument");
        if (mPatterns.count(ws[1]) != 0) fail("pattern '" + ws[1] + "' is defined twice");
        const auto opts = options(ws, 3);
        for (const auto& [key, value] : opts) {
            if (key != "step") fail("unknown pattern setting '" + key + "'");
        }
        if (opts.count("step") == 0) fail("'pattern' needs step=BEATS");
        // The tokens are parsed at the definition, so a bad one is reported on the pattern's line
        // and not where it is played.
        mPatterns[ws[1]] = parseTokens(instrumentIndex(ws[2]), positive(opts.at("step")), tokens);
    }

    // Places a pattern at a beat: at=, repeat=, transpose= (semitones), vel=.
    void place(const Pattern& p, const std::map<std::string, std::string>& opts) {
        for (const auto& [key, value] : opts) {
            // "step" is let through because parseSeq hands over its options whole, after using
            // that one itself.
            if (key != "at" && key != "repeat" && key != "transpose" && key != "vel" &&
                key != "step") {
                fail("unknown setting '" + key + "'");
            }
        }
        if (opts.count("at") == 0) fail("needs at=BEAT");
        const double at = nonNegative(opts.at("at"));
        const double repeat = opts.count("repeat") ? positive(opts.at("repeat")) : 1.0;
        // Being positive and whole, the count is at least 1.
        if (repeat != std::floor(repeat)) fail("repeat must be a whole number");
        const double transpose = opts.count("transpose") ? number(opts.at("transpose")) : 0.0;
        const double velocity = opts.count("vel") ? nonNegative(opts.at("vel")) : 1.0;
        // A transpose of 12 gives a ratio of 2, one of -12 gives 0.5, and 0 leaves the pitch as it
        // is.
        const double ratio = std::pow(2.0, transpose / 12.0);
        for (int r = 0; r < static_cast<int>(repeat); ++r) {
            // With at=4 and 8 steps of 0.25 beats the rounds start at beats 4, 6 and 8. A note on
            // step 2 of the second round starts at 6.5.
            const double base = at + r * p.steps * p.step;
            // Each note is a copy, so the pattern stays in steps and can be played again with
            // other settings.
            for (Note n : p.events) {
                n.start = base + n.start * p.step;
                n.length *= p.step;
                n.frequency *= ratio;
                n.velocity *= velocity;
                mRecipe.notes.push_back(n);
                // Must go along with each note added, since finish() uses the same index for both
                // lists.
                mNoteLines.push_back(mLine);
            }
        }
    }

    void parsePlay(const std::vector<std::string>& ws) {
        if (ws.size() < 2) fail("'play' needs a pattern name");
        const auto it = mPatterns.find(ws[1]);
        if (it == mPatterns.end()) fail("unknown pattern '" + ws[1] + "'");
        const auto opts = options(ws, 2);
        // Refused here because place() would accept the key and ignore it.
        if (opts.count("step") != 0) fail("a pattern's step is set where it is defined");
        place(it->second, opts);
    }

    void parseSeq(const std::vector<std::string>& ws, const std::string& tokens) {
        if (ws.size() < 2) fail("'seq' needs an instrument");
        const int instrument = instrumentIndex(ws[1]);
        const auto opts = options(ws, 2);
        if (opts.count("step") == 0) fail("'seq' needs step=BEATS");
        // Works like an unnamed pattern placed once: the step scales the tokens, and the other
        // options say where and how they sound.
        place(parseTokens(instrument, positive(opts.at("step")), tokens), opts);
    }

    void finish() {
        // positive() refuses 0, so a length not above 0 means that no length line was read.
        if (mRecipe.length <= 0.0) {
            fail("the recipe needs 'length BEATS'");
        }
        // Waits until the end because the length may be set after the notes.
        for (std::size_t i = 0; i < mRecipe.notes.size(); ++i) {
            // A start exactly at the length is refused too. A note that starts earlier and rings
            // past the end is accepted.
            if (mRecipe.notes[i].start >= mRecipe.length) {
                // Points the error at the line that placed the note instead of the last line of
                // the source.
                mLine = mNoteLines[i];
                std::ostringstream what;
                what << "a note starts at beat " << mRecipe.notes[i].start
                     << ", past the clip's length of " << mRecipe.length << " beats";
                fail(what.str());
            }
        }
        // Also reached when patterns are defined but none is played.
        if (mRecipe.notes.empty()) {
            fail("the recipe plays no note");
        }
    }

    std::string mSource;
    int mLine = 0;
    Recipe mRecipe;
    std::map<std::string, Pattern> mPatterns;
    // The source line of each entry in mRecipe.notes, at the same index.
    std::vector<int> mNoteLines;
};

}  // namespace

// A new Parser for each call, so no instruments, patterns or line count carry over between
// recipes.
Recipe parseRecipe(std::istream& in, const std::string& sourceName) {
    return Parser(sourceName).parse(in);
}

}  // namespace synth
