// The SDL2_mixer device: each channel is a mixer channel and every clip a decoded chunk
// (music tracks too: at 20 to 40 s they fit in memory and need no streaming).
#pragma once

#include <memory>
#include <string>

#include "engine/audio/AudioDevice.h"

namespace eng {

class MixerAudioDevice : public AudioDevice {
  public:
    // Opens the default audio device; none, with `error` set, when there is none.
    static std::unique_ptr<MixerAudioDevice> open(Engine& engine, std::string& error);
    ~MixerAudioDevice() override;

    void play(int channel, const AudioClipPtr& clip, bool loop, float volume) override;
    void stop(int channel) override;
    bool playing(int channel) const override;
    void setVolume(int channel, float volume) override;
    bool silent() const override { return false; }

    // The mixer's state; clips hold it too, so the mixer closes only after the last chunk is
    // freed, whichever goes first.
    struct Session;

  protected:
    AudioClipPtr decode(const std::string& name, const std::vector<std::uint8_t>& bytes) override;
    void channelsNeeded(int count) override;

  private:
    MixerAudioDevice(Engine& engine, std::shared_ptr<Session> session);
    std::shared_ptr<Session> session_;
};

}  // namespace eng
