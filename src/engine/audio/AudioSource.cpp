/*
 * Plays a clip through whichever device the engine has at the moment, looked up on each call
 * instead of stored. Volume, loop and clip are kept here and handed over at each play, so they can
 * be set before any channel exists.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Engine.h"

namespace eng {

namespace {
AudioDevice* device() {
    Engine* e = Engine::tryInstance();
    return e ? e->service<AudioDevice>() : nullptr;
}
}  // namespace

void AudioSource::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (AudioDevice* d = device(); d && channel_ >= 0) d->setVolume(channel_, volume_);
}

void AudioSource::play(AudioClipPtr clip, int traceIndex) {
    clip_ = std::move(clip);
    play(traceIndex);
}

void AudioSource::play(int traceIndex) {
    AudioDevice* d = device();
    if (!d || !clip_) return;
    // Taken at the first play and kept until onDestroy, so a source that never plays uses no
    // channel.
    if (channel_ < 0) channel_ = d->openChannel();
    d->play(channel_, clip_, loop_, volume_);
    Engine& e = Engine::instance();
    Json fields{{"source", gameObject().name()}};
    if (traceIndex >= 0)
        fields["clip"] = traceIndex;
    else
        fields["clip"] = clip_->name();
    e.trace().write(e.time(), "sound", fields);
}

void AudioSource::stop() {
    if (AudioDevice* d = device(); d && channel_ >= 0) d->stop(channel_);
}

bool AudioSource::isPlaying() const {
    AudioDevice* d = device();
    return d && channel_ >= 0 && d->playing(channel_);
}

void AudioSource::onDestroy() {
    if (AudioDevice* d = device(); d && channel_ >= 0) d->closeChannel(channel_);
    // Marks the channel as given up: its number may soon belong to another source, which a later
    // stop would silence.
    channel_ = -1;
}

}  // namespace eng
