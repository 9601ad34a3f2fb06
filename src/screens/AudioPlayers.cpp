/*
 * Plays music and effects through three kept objects, each pairing a clip list with one audio
 * source. makeAudioPlayers creates the objects and fills the lists; after that a play call passes
 * the sound switch, then an index check, and only then reaches the source. Music and one-shot
 * effects obey the static mIsSoundEnabled, while AudioPlayer reads GameModel::_isSoundEnabled.
 * With no source on the object the calls do nothing.
 */
#include "screens/AudioPlayers.h"

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "gameplay/GameModel.h"

namespace {

// Looked up at each call instead of being stored; the callers test for null before they use it.
eng::AudioSource* sourceOf(const eng::Component& c) {
    return c.gameObject().getComponent<eng::AudioSource>();
}

bool validIndex(const AudioClipList& clips, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < clips.size();
}

}  // namespace

void BackgroundMusicHandler::awake() {
    eng::Engine::instance().keepAcrossLoads(gameObject());
}

eng::AudioSource* BackgroundMusicHandler::source() const {
    return sourceOf(*this);
}

// The index is recorded only after both checks pass, so mLastPlayedMusicIndex names a track that
// was really handed to the source.
void BackgroundMusicHandler::playTrack(int index, bool loop) {
    eng::AudioSource* s = source();
    if (!s || !validIndex(_AudioClips, index)) return;
    mLastPlayedMusicIndex = index;
    s->setClip(_AudioClips[static_cast<std::size_t>(index)]);
    s->setLoop(loop);
    s->play(index);
}

void BackgroundMusicHandler::PlayBackgroundMusic(int, bool aIsLoop) {
    // The default 2 is the third track. A stored 3 would fail playTrack's check and start nothing.
    const int t = eng::Engine::instance().prefs().getInt("MusicIndex", 2);
    if (!mIsSoundEnabled) return;
    eng::AudioSource* s = source();
    if (!s) return;
    // A different track was chosen: stop this one; the next call starts the new one.
    if (s->isPlaying() && mLastPlayedMusicIndex != -1 && mLastPlayedMusicIndex != t) {
        // With track 2 playing and 0 now stored, this call only stops; the next one finds the
        // source idle and starts 0.
        s->stop();
        return;
    }
    // Leaving a running track alone keeps repeated calls from restarting it; a changed aIsLoop
    // therefore has no effect until it stops.
    if (s->isPlaying()) return;
    playTrack(t, aIsLoop);
}

// Replaces whatever plays at once. The stored preference is not updated, so a later
// PlayBackgroundMusic stops this track if another one is stored.
void BackgroundMusicHandler::PlayBackgroundMusicForcefully(int aIndex, bool aIsLoop) {
    if (!mIsSoundEnabled) return;
    playTrack(aIndex, aIsLoop);
}

// Ignores the sound switch, so music can still be stopped after sound was turned off.
void BackgroundMusicHandler::StopBackgroundMusic() {
    if (eng::AudioSource* s = source(); s && s->isPlaying()) s->stop();
}

bool BackgroundMusicHandler::IsPlaying() const {
    const eng::AudioSource* s = source();
    return mIsSoundEnabled && s && s->isPlaying();
}

void OneShotAudioPlayer::awake() {
    mObject = this;
    OneShotSounds::mInstance.plug(this);
    eng::Engine::instance().keepAcrossLoads(gameObject());
}

void OneShotAudioPlayer::PlayOneShot(int aIndexOfClip) {
    if (!BackgroundMusicHandler::mIsSoundEnabled) return;
    // An index outside the list plays nothing and reports nothing.
    if (!validIndex(_AudioClips, aIndexOfClip)) return;
    if (eng::AudioSource* s = sourceOf(*this))
        s->play(_AudioClips[static_cast<std::size_t>(aIndexOfClip)], aIndexOfClip);
}

void AudioPlayer::awake() {
    eng::Engine::instance().keepAcrossLoads(gameObject());
}

void AudioPlayer::PlaySound() {
    if (!GameModel::_isSoundEnabled) return;
    // The selection counts from 1: a value of 1 gives index 0, and 0 gives -1, which the check
    // below refuses.
    const int i = GameModel::_SoundSelected - 1;
    if (!validIndex(_SoundBg, i)) return;
    if (eng::AudioSource* s = sourceOf(*this)) s->play(_SoundBg[static_cast<std::size_t>(i)], i);
}

void AudioPlayer::StopSound() {
    if (eng::AudioSource* s = sourceOf(*this)) s->stop();
}

void makeAudioPlayers(eng::Engine& engine) {
    if (!engine.find(AUDIO_BG_MUSIC)) {
        eng::GameObject& o = engine.createObject(AUDIO_BG_MUSIC);
        o.addComponent<eng::AudioSource>().setVolume(0.6f);
        auto& h = o.addComponent<BackgroundMusicHandler>();
        // The order is the meaning of "MusicIndex": 0 is track1, 2 is track3.
        for (const char* track : {"music/track1", "music/track2", "music/track3"})
            h._AudioClips.push_back(eng::audio::loadStream(track));
    }
    if (!engine.find(ONE_SHOT_PLAYER)) {
        eng::GameObject& o = engine.createObject(ONE_SHOT_PLAYER);
        o.addComponent<eng::AudioSource>();
        auto& p = o.addComponent<OneShotAudioPlayer>();
        // The order fixes the indexes callers pass: PlayOneShot(2) plays "sound/floor".
        for (const char* clip : {"sound/basket", "sound/newbest", "sound/floor", "sound/gameover"})
            p._AudioClips.push_back(eng::audio::load(clip));
    }
    if (!engine.findWithTag(AUDIO_PLAYER_TAG)) {
        eng::GameObject& o = engine.createObject("AudioPlayer");
        // The test above searches by tag, so without this a second call would build another
        // player.
        o.setTag(AUDIO_PLAYER_TAG);
        o.addComponent<eng::AudioSource>();
        auto& p = o.addComponent<AudioPlayer>();
        p._SoundBg.push_back(eng::audio::load("sound/click"));
    }
}
