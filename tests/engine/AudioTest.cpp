// Audio clips and sources: lengths measured from real OGG and WAV files, playing state in
// game time, one clip at a time per source, and the trace of every play.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AudioFile.h"
#include "TempDir.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"

using namespace eng;

namespace {

// A tone of `seconds` at `rate`, written with the game's own sound encoder.
void writeTone(const std::filesystem::path& file, double seconds, int rate) {
    std::filesystem::create_directories(file.parent_path());
    std::vector<float> samples(static_cast<std::size_t>(std::lround(seconds * rate)));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 *
                                                        static_cast<double>(i) / rate));
    synth::writeAudioFile(file.string(), samples, rate);
}

struct AudioFiles {
    TempDir dir;
    AudioFiles() {
        writeTone(dir.path() / "sound/beep.wav", 0.5, 22050);
        writeTone(dir.path() / "sound/basket.ogg", 1.0, 44100);
        writeTone(dir.path() / "music/track1.ogg", 2.0, 44100);
        std::ofstream(dir.path() / "sound/broken.ogg") << "OggS but nothing after it";
    }
    EngineConfig config() const {
        EngineConfig c;
        c.assetsRoot = dir.path();
        return c;
    }
};

struct AudioTest : ::testing::Test {
    AudioFiles files;
    Engine engine{files.config()};
    std::unique_ptr<AudioDevice> device = audio::install(engine, true);

    AudioSource& source(const char* name) {
        return engine.createObject(name).addComponent<AudioSource>();
    }
    void seconds(double s) {
        for (long i = std::lround(s / kFixedStep); i > 0; --i) engine.frame(kFixedStep);
    }
};

}  // namespace

TEST_F(AudioTest, ClipsLoadByPathWithTheirLength) {
    struct Case {
        const char* path;
        double length;  // < 0: no clip
    };
    const Case cases[] = {
        {"sound/beep", 0.5},   {"sound/basket", 1.0}, {"sound/basket.ogg", 1.0},
        {"music/track1", 2.0}, {"sound/missing", -1}, {"sound/broken", -1},
        {"../outside", -1},
    };
    for (const Case& c : cases) {
        AudioClipPtr clip = audio::load(c.path);
        if (c.length < 0) {
            EXPECT_FALSE(clip) << c.path;
            continue;
        }
        ASSERT_TRUE(clip) << c.path;
        EXPECT_NEAR(clip->length(), c.length, 1e-3) << c.path;
        EXPECT_EQ(clip->name(), c.path);
        EXPECT_EQ(audio::load(c.path), clip) << "decoded once and shared";
        // Streamed, the same file has the same length and stays in its file.
        AudioClipPtr stream = audio::loadStream(c.path);
        ASSERT_TRUE(stream) << c.path;
        EXPECT_TRUE(stream->streamed() && !clip->streamed()) << c.path;
        EXPECT_NEAR(stream->length(), clip->length(), 1e-9) << c.path;
        EXPECT_EQ(audio::loadStream(c.path), stream);
    }
    EXPECT_FALSE(audio::loadStream("sound/missing"));
    EXPECT_FALSE(audio::loadStream("sound/broken"));
    EXPECT_TRUE(device->silent());
}

TEST(AudioFileLength, IsReadAgainOnceTheFileChanges) {
    TempDir dir;
    for (const char* name : {"tone.ogg", "tone.wav"}) {
        const std::filesystem::path file = dir.path() / name;
        writeTone(file, 1.0, 22050);
        ASSERT_TRUE(soundFileLength(file)) << name;
        EXPECT_NEAR(*soundFileLength(file), 1.0, 1e-3) << name;
        writeTone(file, 0.25, 22050);
        ASSERT_TRUE(soundFileLength(file)) << name;
        EXPECT_NEAR(*soundFileLength(file), 0.25, 1e-3) << name << ": the new file's length";
        std::ofstream(file, std::ios::trunc) << "not a sound any more";
        EXPECT_FALSE(soundFileLength(file)) << name;
        std::filesystem::remove(file);
        EXPECT_FALSE(soundFileLength(file)) << name;
    }
}

TEST_F(AudioTest, AClipPlaysForItsLengthInGameTime) {
    AudioSource& s = source("OneShotPlayer");
    EXPECT_FALSE(s.isPlaying());
    s.play(audio::load("sound/beep"));
    EXPECT_TRUE(s.isPlaying());
    seconds(0.48);
    EXPECT_TRUE(s.isPlaying());
    seconds(0.02);
    EXPECT_FALSE(s.isPlaying());

    // Played again it starts over; stop ends it at once.
    s.play();
    seconds(0.3);
    EXPECT_TRUE(s.isPlaying());
    s.stop();
    EXPECT_FALSE(s.isPlaying());

    // Looping goes on past its length until stopped.
    s.setLoop(true);
    s.play();
    seconds(2.0);
    EXPECT_TRUE(s.isPlaying());
    s.stop();
    EXPECT_FALSE(s.isPlaying());

    // Nothing to play: nothing plays.
    s.setLoop(false);
    s.play(audio::load("sound/missing"));
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, ANewClipCutsOffTheOldOneOnlyOnItsOwnSource) {
    AudioSource& effects = source("OneShotPlayer");
    AudioSource& music = source("AudioBgMusic");
    music.play(audio::loadStream("music/track1"));
    effects.play(audio::load("sound/basket"));
    seconds(0.2);
    effects.play(audio::load("sound/beep"));
    // The basket would still sound until 1.0 s; the beep that replaced it ends at 0.7 s.
    seconds(0.6);
    EXPECT_FALSE(effects.isPlaying());
    EXPECT_TRUE(music.isPlaying());

    // Hiding a source's object silences it.
    music.gameObject().setActive(false);
    EXPECT_FALSE(music.isPlaying());
}

TEST_F(AudioTest, EveryPlayIsTraced) {
    std::string error;
    ASSERT_TRUE(engine.trace().open(files.dir.path() / "trace.jsonl", error)) << error;
    AudioSource& effects = source("OneShotPlayer");
    const AudioClipPtr basket = audio::load("sound/basket");
    seconds(0.1);
    effects.play(basket, 0);
    effects.play(basket, 0);
    seconds(0.1);
    effects.play(audio::load("sound/beep"));
    effects.play(audio::load("sound/missing"), 3);
    engine.trace().close();

    std::vector<nlohmann::json> sounds;
    std::ifstream in(files.dir.path() / "trace.jsonl");
    for (std::string line; std::getline(in, line);) {
        auto j = nlohmann::json::parse(line);
        if (j["event"] == "sound") sounds.push_back(j);
    }
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(
        sounds[0],
        (nlohmann::json{{"t", 0.1}, {"event", "sound"}, {"source", "OneShotPlayer"}, {"clip", 0}}));
    EXPECT_EQ(sounds[1]["clip"], 0);
    EXPECT_EQ(sounds[2]["clip"], "sound/beep");
    EXPECT_EQ(sounds[2]["t"], 0.2);
}

namespace {

// SDL's audio driver for the test; the previous choice comes back afterwards.
class AudioDriver {
  public:
    explicit AudioDriver(const char* name) {
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) old_ = old;
        setenv("SDL_AUDIODRIVER", name, 1);
    }
    ~AudioDriver() {
        if (old_.empty())
            unsetenv("SDL_AUDIODRIVER");
        else
            setenv("SDL_AUDIODRIVER", old_.c_str(), 1);
    }

  private:
    std::string old_;
};

}  // namespace

TEST(AudioMixer, PlaysThroughSdlMixerChannels) {
    AudioFiles files;
    // SDL's dummy driver opens without a sound card and consumes the mix like a device.
    AudioDriver driver("dummy");
    Engine engine(files.config());
    auto device = audio::install(engine, false);
    ASSERT_FALSE(device->silent());
    const AudioClipPtr music = audio::loadStream("music/track1");
    const AudioClipPtr beep = audio::load("sound/beep");
    ASSERT_TRUE(music && beep);
    EXPECT_NEAR(music->length(), 2.0, 1e-3);
    // Resampled to the device's rate, the length stays the file's.
    EXPECT_NEAR(beep->length(), 0.5, 0.01);

    auto& a = engine.createObject("AudioBgMusic").addComponent<AudioSource>();
    auto& b = engine.createObject("OneShotPlayer").addComponent<AudioSource>();
    a.setLoop(true);
    a.play(music);
    b.play(beep);
    EXPECT_TRUE(a.isPlaying());
    EXPECT_TRUE(b.isPlaying());
    b.stop();
    EXPECT_FALSE(b.isPlaying());
    EXPECT_TRUE(a.isPlaying()) << "stopping one source leaves the other";
    a.setVolume(0.2f);
    // One track streams at a time: a source that starts one takes it over.
    b.play(music);
    EXPECT_TRUE(b.isPlaying());
    EXPECT_FALSE(a.isPlaying());
    b.play(beep);
    EXPECT_TRUE(b.isPlaying());
    a.setLoop(false);
    a.play(music);
    EXPECT_TRUE(a.isPlaying() && b.isPlaying()) << "the stream and a chunk play together";
    a.stop();
    EXPECT_FALSE(a.isPlaying());
    EXPECT_TRUE(b.isPlaying());
}

TEST(AudioMixer, FallsBackToSilenceWhenNoDeviceOpens) {
    AudioFiles files;
    AudioDriver driver("no-such-driver");
    Engine engine(files.config());
    auto device = audio::install(engine, false);
    EXPECT_TRUE(device->silent());
    auto& s = engine.createObject("OneShotPlayer").addComponent<AudioSource>();
    s.play(audio::load("sound/beep"));
    EXPECT_TRUE(s.isPlaying());
}
