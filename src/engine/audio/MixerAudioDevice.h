// The SDL2_mixer device: each channel is a mixer channel and every decoded clip a chunk, decoded
// on the engine's worker after the clip is loaded (or on its first play, if that comes first). A
// streamed clip (a music track) plays as the mixer's one music stream, opened from its file
// when it starts and closed when it stops, on the channel that asked for it; a channel that
// starts a stream takes it from the channel that had it.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/AudioDevice.h"

struct _Mix_Music;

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
    AudioClipPtr decode(const std::string& name, double length,
                        std::vector<std::uint8_t> bytes) override;
    void channelsNeeded(int count) override;

  private:
    MixerAudioDevice(Engine& engine, std::shared_ptr<Session> session);
    void stopMusic();
    std::shared_ptr<Session> session_;
    // The open stream and the channel it plays for (-1: none).
    _Mix_Music* music_ = nullptr;
    int musicChannel_ = -1;
};

}  // namespace eng
