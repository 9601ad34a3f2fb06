// Where sources play: numbered channels, one per AudioSource, so a source that plays a new
// clip cuts off its old one while other sources go on. The engine's AudioDevice service is
// either the SDL2_mixer device or, headless and when no sound card opens, the silent one,
// which keeps the same state in game time without making a sound.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace eng {

class Engine;

class AudioDevice {
  public:
    explicit AudioDevice(Engine& engine);
    virtual ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // A clip by resource path, loaded on first use and kept; none (logged once) when it is
    // missing or is not a sound file. Its length is read from the file at once; the mixer
    // decodes the samples on the engine's worker, or when the clip first plays if that is
    // sooner, so loading a scene's sounds holds up no frame.
    AudioClipPtr load(std::string_view path);
    // A music track by resource path, streamed from its file when played: only its length is
    // read now. None (logged once) when it is missing or is not a sound file.
    AudioClipPtr loadStream(std::string_view path);

    // A channel for one source; closing it stops it and lets another source have it.
    int openChannel();
    void closeChannel(int channel);

    // Plays the clip from its start, replacing whatever the channel played.
    virtual void play(int channel, const AudioClipPtr& clip, bool loop, float volume) = 0;
    virtual void stop(int channel) = 0;
    virtual bool playing(int channel) const = 0;
    virtual void setVolume(int channel, float volume) = 0;
    // True for the device that makes no sound.
    virtual bool silent() const = 0;

  protected:
    // A clip of the file's bytes, `length` seconds long (read from its header).
    virtual AudioClipPtr decode(const std::string& name, double length,
                                std::vector<std::uint8_t> bytes) = 0;
    // The number of channels now open at most; the mixer grows its channel table to it.
    virtual void channelsNeeded(int /*count*/) {}
    Engine& engine_;

  private:
    std::map<std::string, AudioClipPtr, std::less<>> clips_, streams_;
    std::vector<int> freeChannels_;
    int nextChannel_ = 0;
};

namespace audio {
// Creates the device (silent when `headless` or when no audio device opens), adds it to the
// engine as its AudioDevice service, and removes it again when destroyed (before the engine).
std::unique_ptr<AudioDevice> install(Engine& engine, bool headless);
// A clip through the engine's device; none when no audio is installed.
AudioClipPtr load(std::string_view path);
// A streamed music track through the engine's device; none when no audio is installed.
AudioClipPtr loadStream(std::string_view path);
}  // namespace audio

}  // namespace eng
