// A component that plays one clip at a time on its own channel: playing another clip cuts
// off the one before, while other sources go on. Every play is written to the trace as a
// "sound" event {"source": object name, "clip": the caller's clip index, or the clip's name}.
// A player with a list of clips passes the index it chose:
//     source.play(mClips[i], i);
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace eng {

class AudioSource : public Component {
  public:
    const AudioClipPtr& clip() const { return clip_; }
    void setClip(AudioClipPtr clip) { clip_ = std::move(clip); }
    bool loop() const { return loop_; }
    void setLoop(bool on) { loop_ = on; }
    float volume() const { return volume_; }
    // 0 (silent) to 1 (full); takes effect at once on a playing clip.
    void setVolume(float volume);

    // Plays the clip from its start. Nothing plays, and nothing is traced, without a clip or
    // without an audio device.
    void play(int traceIndex = -1);
    void play(AudioClipPtr clip, int traceIndex = -1);
    void stop();
    bool isPlaying() const;

    // A hidden source falls silent, as the players' objects would when hidden.
    void onDisable() override { stop(); }
    void onDestroy() override;

  private:
    AudioClipPtr clip_;
    bool loop_ = false;
    float volume_ = 1.0f;
    int channel_ = -1;
};

}  // namespace eng
