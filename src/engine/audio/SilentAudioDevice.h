// The device that makes no sound: a clip "plays" on its channel for its length in game time
// (or for ever when looping), so headless runs and machines without a sound card behave as
// if the sound were heard.
#pragma once

#include <vector>

#include "engine/audio/AudioDevice.h"

namespace eng {

class SilentAudioDevice : public AudioDevice {
  public:
    using AudioDevice::AudioDevice;

    void play(int channel, const AudioClipPtr& clip, bool loop, float volume) override;
    void stop(int channel) override;
    bool playing(int channel) const override;
    void setVolume(int /*channel*/, float /*volume*/) override {}
    bool silent() const override { return true; }

  protected:
    AudioClipPtr decode(const std::string& name, double length,
                        std::vector<std::uint8_t> bytes) override;
    void channelsNeeded(int count) override;

  private:
    struct Channel {
        AudioClipPtr clip;
        double start = 0;
        bool loop = false;
    };
    std::vector<Channel> channels_;
};

}  // namespace eng
