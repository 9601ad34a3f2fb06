#include "engine/audio/AudioDevice.h"

#include "engine/audio/MixerAudioDevice.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace eng {

AudioDevice::AudioDevice(Engine& engine) : engine_(engine) {
    engine_.setService<AudioDevice>(this);
}

AudioDevice::~AudioDevice() {
    // Compares the engine's address before using it, as it may already be gone, and clears the
    // service only if it is still this device, not a later one.
    if (Engine::tryInstance() == &engine_ && engine_.service<AudioDevice>() == this)
        engine_.setService<AudioDevice>(nullptr);
}

AudioClipPtr AudioDevice::load(std::string_view path) {
    if (auto it = clips_.find(path); it != clips_.end()) return it->second;
    AudioClipPtr clip;
    bool found = false;
    if (silent()) {
        // Nothing is heard, so no samples are kept: only the length is read, from the file.
        if (auto file = engine_.resources().locate(path, {".ogg", ".wav", ""})) {
            found = true;
            if (const auto length = soundFileLength(*file))
                clip = decode(std::string(path), *length, {});
        }
    } else if (auto bytes = engine_.resources().bytes(path, {".ogg", ".wav", ""})) {
        found = true;
        if (const auto length = soundFileLength(bytes->data(), bytes->size()))
            clip = decode(std::string(path), *length, std::move(*bytes));
    }
    if (found && !clip)
        logOnce("audio-decode:" + std::string(path),
                "sound '" + std::string(path) + "' does not decode");
    // A failure is remembered too, so a missing sound asked for on every basket costs nothing.
    clips_.emplace(std::string(path), clip);
    return clip;
}

AudioClipPtr AudioDevice::loadStream(std::string_view path) {
    // Kept apart from clips_, so a path loaded both ways gives each caller its own kind of clip.
    if (auto it = streams_.find(path); it != streams_.end()) return it->second;
    AudioClipPtr clip;
    if (auto file = engine_.resources().locate(path, {".ogg", ".wav", ""})) {
        // Only the length is read now (the same figure the silent device gives): playing opens
        // the file again and decodes as it goes.
        if (const auto length = soundFileLength(*file))
            clip = std::make_shared<AudioClip>(std::string(path), *length, *file);
        else
            logOnce("audio-decode:" + std::string(path),
                    "sound '" + std::string(path) + "' does not decode");
    }
    streams_.emplace(std::string(path), clip);
    return clip;
}

int AudioDevice::openChannel() {
    // Closed numbers are reused before new ones are made: with 0, 1 and 2 open and 1 closed, the
    // next calls give 1, then 3.
    if (!freeChannels_.empty()) {
        const int c = freeChannels_.back();
        freeChannels_.pop_back();
        return c;
    }
    // The device makes room before the number is handed out; channel 3 needs a count of 4.
    channelsNeeded(nextChannel_ + 1);
    return nextChannel_++;
}

void AudioDevice::closeChannel(int channel) {
    if (channel < 0 || channel >= nextChannel_) return;
    // Stopped before it is listed as free, so the next source does not take over a channel still
    // sounding.
    stop(channel);
    freeChannels_.push_back(channel);
}

namespace audio {

std::unique_ptr<AudioDevice> install(Engine& engine, bool headless) {
    if (!headless) {
        std::string error;
        if (auto mixer = MixerAudioDevice::open(engine, error)) return mixer;
        logWarn("no sound: {}; playing silently", error);
    }
    return std::make_unique<SilentAudioDevice>(engine);
}

AudioClipPtr load(std::string_view path) {
    Engine* e = Engine::tryInstance();
    AudioDevice* device = e ? e->service<AudioDevice>() : nullptr;
    return device ? device->load(path) : nullptr;
}

AudioClipPtr loadStream(std::string_view path) {
    Engine* e = Engine::tryInstance();
    AudioDevice* device = e ? e->service<AudioDevice>() : nullptr;
    return device ? device->loadStream(path) : nullptr;
}

}  // namespace audio

}  // namespace eng
