// The sound synthesiser: recipe reading, rendering and the files it writes.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AudioFile.h"
#include "Recipe.h"
#include "Render.h"

namespace {

// The name passed here is what error messages start with, as in "test.recipe:3:". Bad recipes
// throw synth::RecipeError.
synth::Recipe parse(const std::string& text) {
    std::istringstream in(text);
    return synth::parseRecipe(in, "test.recipe");
}

// Largest absolute sample in [from, to). The caller keeps to within samples.size(); an empty range
// gives 0.
float peakOf(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    float peak = 0.0f;
    for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

TEST(SynthNotes, NamesGiveEqualTemperedFrequencies) {
    EXPECT_DOUBLE_EQ(synth::noteFrequency("A4"), 440.0);
    EXPECT_DOUBLE_EQ(synth::noteFrequency("A5"), 880.0);
    // C4 lies nine semitones below A4: 440 * 2^(-9/12) = 261.626.
    EXPECT_NEAR(synth::noteFrequency("C4"), 261.626, 1e-3);
    // Two spellings of one semitone must give exactly the same frequency.
    EXPECT_DOUBLE_EQ(synth::noteFrequency("A#3"), synth::noteFrequency("Bb3"));
    EXPECT_NEAR(synth::noteFrequency("E2"), 82.407, 1e-3);
    // Covers a missing or two-digit octave, a letter outside A to G, a lower-case letter, and
    // characters left over after a complete name.
    for (const char* bad : {"", "H4", "A", "A10", "C#", "Cb-1", "A4x", "a4"}) {
        EXPECT_THROW(synth::noteFrequency(bad), std::invalid_argument) << bad;
    }
}

TEST(SynthRecipe, SequencesBecomeNotesWithHoldsRestsChordsAndRepeats) {
    const auto recipe = parse(
        "tempo 120\n"
        "length 8\n"
        "instrument drum pitch=100\n"
        "instrument keys\n"
        "pattern beat drum step=0.5: x . x@0.5 -\n"
        "play beat at=1 repeat=2\n"
        "seq keys at=0 step=1 transpose=12: C4+E4 - . A4\n");
    // The pattern lasts 4 steps of 0.5, or 2 beats. From beat 1 its hits fall on 1 and 2, and the
    // repeat puts them on 3 and 4. The second hit is held by '-', so it lasts 1.0. In the sequence
    // the chord gives two notes of 2 beats each, the rest takes beat 2, and A4 on beat 3 goes up
    // 12 semitones to 880. That makes 4 + 3 notes.
    ASSERT_EQ(recipe.notes.size(), 7u);
    // Start and length are in beats, not seconds: tempo 120 leaves them unchanged. The instrument
    // is an index in order of definition.
    struct Expected {
        int instrument;
        double start, length, frequency, velocity;
    };
    const Expected expected[] = {
        {0, 1.0, 0.5, 100.0, 1.0},
        {0, 2.0, 1.0, 100.0, 0.5},
        {0, 3.0, 0.5, 100.0, 1.0},
        {0, 4.0, 1.0, 100.0, 0.5},
        {1, 0.0, 2.0, synth::noteFrequency("C5"), 1.0},
        {1, 0.0, 2.0, synth::noteFrequency("E5"), 1.0},
        {1, 3.0, 1.0, 880.0, 1.0},
    };
    for (std::size_t i = 0; i < recipe.notes.size(); ++i) {
        const auto& n = recipe.notes[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(n.instrument, expected[i].instrument);
        EXPECT_DOUBLE_EQ(n.start, expected[i].start);
        EXPECT_DOUBLE_EQ(n.length, expected[i].length);
        EXPECT_NEAR(n.frequency, expected[i].frequency, 1e-9);
        EXPECT_DOUBLE_EQ(n.velocity, expected[i].velocity);
    }
}

TEST(SynthRecipe, ErrorsNameTheLineAndTheProblem) {
    const std::string head = "length 4\ninstrument a\n";  // lines 1 and 2
    struct Case {
        std::string text;
        std::string where;
        std::string what;
    };
    // In the first case the first bar sets two steps and the second has one. In the fourth, D4
    // would start on beat 4, which is already the end of a clip of length 4. The last case has no
    // faulty line, so the error carries the number of the last line read.
    const Case cases[] = {
        {head + "seq a at=0 step=1: C4 D4 | E4\n", "test.recipe:3:", "bar 2 has 1 steps"},
        {head + "seq a at=0 step=1: C4 H4\n", "test.recipe:3:", "not a note name: 'H4'"},
        {head + "seq b at=0 step=1: C4\n", "test.recipe:3:", "unknown instrument 'b'"},
        {head + "seq a at=3 step=1: C4 D4\n", "test.recipe:3:", "starts at beat 4"},
        {head + "seq a at=0 step=1: - C4\n", "test.recipe:3:", "'-' holds nothing"},
        {head + "play nothing at=0\n", "test.recipe:3:", "unknown pattern 'nothing'"},
        {head + "instrument a\n", "test.recipe:3:", "defined twice"},
        {head + "instrument c wave=organ\n", "test.recipe:3:", "unknown wave 'organ'"},
        {head + "instrument c attack=fast\n", "test.recipe:3:", "not a number: 'fast'"},
        {head + "tempo 0\n", "test.recipe:3:", "greater than 0"},
        {head + "delay 1 1\n", "test.recipe:3:", "feedback must be below 1"},
        {head + "volume 3\n", "test.recipe:3:", "unknown keyword 'volume'"},
        {head + "seq a at=0 step=1 C4\n", "test.recipe:3:", "needs ': tokens'"},
        {"instrument a\nseq a at=0 step=1: C4\n", "test.recipe:2:", "needs 'length BEATS'"},
        {head, "test.recipe:2:", "plays no note"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parse(c.text);
            // Reached only when parse accepts the text. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "no error";
        } catch (const synth::RecipeError& e) {
            const std::string message = e.what();
            // rfind with position 0 can match only at the start, so this checks that the message
            // begins with file and line.
            EXPECT_EQ(message.rfind(c.where, 0), 0u) << message;
            EXPECT_NE(message.find(c.what), std::string::npos) << message;
        }
    }
}

TEST(SynthRender, ClipHasTheRecipeLengthAndPeakAndRendersTheSameTwice) {
    const auto recipe = parse(
        "rate 22050\ntempo 120\nlength 3\npeak 0.5\n"
        "instrument hit wave=noise filter=bandpass cutoff=900 cutoffend=4000 decay=0.1 sustain=0\n"
        "instrument tone wave=fm ratio=2 index=1 detune=5 vibrato=10\n"
        "seq hit at=0 step=0.25: x x@0.3 x x\n"
        "seq tone at=1 step=0.5: A3 - C4+E4\n");
    const auto first = synth::render(recipe);
    ASSERT_EQ(first.size(), 33075u);  // 3 beats at 120 BPM is 1.5 s
    EXPECT_FLOAT_EQ(peakOf(first, 0, first.size()), 0.5f);
    // Compared sample for sample, noise included, so render may carry no random state over from
    // one call to the next.
    EXPECT_EQ(synth::render(recipe), first);
    // A one-shot clip fades to silence at its end, so it never stops with a click.
    EXPECT_EQ(first.back(), 0.0f);
}

// What rings past the end of a loop, a release or an echo, is heard at its start instead.
TEST(SynthRender, LoopCarriesWhatRingsPastItsEndRoundToItsStart) {
    struct Case {
        std::string what;
        std::string body;
        double from, to;  // seconds into the clip where the carried sound lands
    };
    // The pad starts at 1.5 s and is held to the end at 2 s. Its release of 0.5 s would ring on to
    // 2.5 s, which is the first half second of the next round.
    const Case cases[] = {
        {"release",
         "instrument pad wave=sine attack=0.01 decay=0.2 sustain=0.8 release=0.5\n"
         "seq pad at=1.5 step=0.5: A2\n",
         0.0, 0.25},
        // The echo half a second after the blip lands 0.1 s into the next repeat.
        {"echo",
         "delay 0.5 0.5\ninstrument blip wave=sine decay=0.05 sustain=0 release=0.01 echo=1\n"
         "seq blip at=1.6 step=0.1: A5\n",
         0.05, 0.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // At tempo 60 a beat lasts one second, so the beats in the bodies can be read as seconds
        // in a clip of 2 s.
        const std::string body = "tempo 60\nlength 2\n" + c.body;
        const auto once = synth::render(parse(body));
        const auto looped = synth::render(parse("loop\n" + body));
        ASSERT_EQ(once.size(), looped.size());
        // The bodies set no rate, so the factor here has to match the synthesiser's default of
        // 44100.
        const auto from = static_cast<std::size_t>(c.from * 44100);
        const auto to = static_cast<std::size_t>(c.to * 44100);
        // No note has begun this early in the clip, so without looping the stretch is exactly
        // silent. Whatever the looped clip has here was carried round.
        EXPECT_EQ(peakOf(once, from, to), 0.0f);
        EXPECT_GT(peakOf(looped, from, to), 0.1f);
        // The repeat joins without a step: the last sample runs on into the first.
        EXPECT_LT(std::abs(looped.front() - looped.back()), 0.05f);
    }
}

// Unlike the recipe refused for playing no note, this one does have a note; it is gain=0 that
// leaves nothing to hear.
TEST(SynthRender, SilentRecipeIsAnError) {
    EXPECT_THROW(
        synth::render(parse("length 1\ninstrument mute gain=0\nseq mute at=0 step=1: A4\n")),
        std::runtime_error);
}

class SynthFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // One folder per test: ctest runs the tests of this file side by side.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        mDir = std::filesystem::temp_directory_path() /
               ("hoops_synth_test_" + std::string(test->name()));
        // Does not mind a folder left behind by a run that was cut short.
        std::filesystem::create_directories(mDir);
        // A sine with a peak of 0.6, well inside full scale, so the writers have no reason to clip
        // it.
        for (int i = 0; i < 30000; ++i) mSamples.push_back(0.6f * std::sin(i * 0.05f));
    }
    // Also runs after a fatal assertion in the test body, so failed tests leave no folder.
    void TearDown() override { std::filesystem::remove_all(mDir); }

    std::filesystem::path mDir;
    std::vector<float> mSamples;
};

TEST_F(SynthFiles, WavHoldsEverySampleAsSixteenBitMono) {
    const auto path = (mDir / "tone.wav").string();
    synth::writeAudioFile(path, mSamples, 22050);
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    // A header of 44 bytes and two bytes for each sample: 44 + 60000 = 60044. Fatal on a mismatch
    // because the checks below index into the header.
    ASSERT_EQ(bytes.size(), 44 + 2 * mSamples.size());
    // Reads four bytes, lowest first: 22050 is stored as 22 56 00 00 in hexadecimal. The top byte
    // is widened to unsigned before the shift, as it could otherwise run into the sign bit of an
    // int.
    const auto u32 = [&](std::size_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
               std::uint32_t(bytes[at + 3]) << 24;
    };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    // The RIFF size leaves out the tag and the size field itself, the first 8 bytes.
    EXPECT_EQ(u32(4), bytes.size() - 8);
    EXPECT_EQ(bytes[22], 1);  // channels
    EXPECT_EQ(u32(24), 22050u);
    EXPECT_EQ(bytes[34], 16);  // bits per sample
    EXPECT_EQ(u32(40), 2 * mSamples.size());
    // Sample 31 sits at bytes 106 and 107, and the cast to 16 bits brings back its sign. It is
    // close to the first crest of the sine (31 * 0.05 = 1.55), so a wrong scale would show
    // clearly.
    const auto sample = static_cast<std::int16_t>(bytes[44 + 2 * 31] | bytes[45 + 2 * 31] << 8);
    // One step of a 16-bit sample is about 0.00003, so the tolerance allows for rounding and
    // little more.
    EXPECT_NEAR(sample / 32767.0, mSamples[31], 1e-4);
}

TEST_F(SynthFiles, OggDecodesToTheSameNumberOfSamples) {
    const auto path = (mDir / "tone.ogg").string();
    synth::writeAudioFile(path, mSamples, 44100);
    OggVorbis_File file;
    // Fatal, because the calls below need an opened file.
    ASSERT_EQ(ov_fopen(path.c_str(), &file), 0);
    // The exact length matters: a looped track with extra samples would stutter at the seam.
    EXPECT_EQ(ov_pcm_total(&file, -1), static_cast<ogg_int64_t>(mSamples.size()));
    EXPECT_EQ(ov_info(&file, -1)->channels, 1);
    EXPECT_EQ(ov_info(&file, -1)->rate, 44100);
    ov_clear(&file);
}

TEST_F(SynthFiles, UnknownEndingIsRefusedWithThePath) {
    const auto path = (mDir / "tone.mp3").string();
    try {
        synth::writeAudioFile(path, mSamples, 44100);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        // The message must contain the whole path, so that a build with many clips shows which one
        // was refused.
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
    }
    // A refused ending must leave nothing behind, not even an empty file.
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
