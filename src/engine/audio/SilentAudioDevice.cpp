#include "engine/audio/SilentAudioDevice.h"

#include "engine/core/Engine.h"

namespace eng {

namespace {
// A clip ends at start + length; the clock is a multiple of the fixed step, so compare with
// a margin far below one step.
constexpr double kTimeSlack = 1e-9;
}  // namespace

AudioClipPtr SilentAudioDevice::decode(const std::string& name, double length,
                                       std::vector<std::uint8_t> /*bytes*/) {
    return std::make_shared<AudioClip>(name, length);
}

void SilentAudioDevice::channelsNeeded(int count) {
    if (static_cast<int>(channels_.size()) < count)
        channels_.resize(static_cast<std::size_t>(count));
}

void SilentAudioDevice::play(int channel, const AudioClipPtr& clip, bool loop, float /*volume*/) {
    if (channel < 0 || channel >= static_cast<int>(channels_.size())) return;
    channels_[static_cast<std::size_t>(channel)] = {clip, engine_.time(), loop};
}

void SilentAudioDevice::stop(int channel) {
    if (channel < 0 || channel >= static_cast<int>(channels_.size())) return;
    channels_[static_cast<std::size_t>(channel)].clip.reset();
}

bool SilentAudioDevice::playing(int channel) const {
    if (channel < 0 || channel >= static_cast<int>(channels_.size())) return false;
    const Channel& c = channels_[static_cast<std::size_t>(channel)];
    if (!c.clip) return false;
    return c.loop || engine_.time() < c.start + c.clip->length() - kTimeSlack;
}

}  // namespace eng
