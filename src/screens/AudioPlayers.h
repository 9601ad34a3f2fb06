// The three players of all the game's sound, each driving the one audio source of its
// object and kept across scene loads: the background tracks, the short effects, and one
// further clip list that the selection screen stops when a game starts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/LaunchValues.h"
#include "engine/core/Ref.h"
#include "gameplay/Ports.h"

namespace eng {
class AudioClip;
class AudioSource;
class Engine;
class GameObject;
}  // namespace eng

// The kept objects of the players, as built and as found.
inline constexpr const char* AUDIO_BG_MUSIC = "AudioBgMusic";
inline constexpr const char* ONE_SHOT_PLAYER = OneShotSounds::OBJECT;
inline constexpr const char* AUDIO_PLAYER_TAG = "AudioPlayer";

using AudioClipList = std::vector<std::shared_ptr<const eng::AudioClip>>;

class BackgroundMusicHandler : public eng::Component {
  public:
    AudioClipList _AudioClips;  // the three selectable tracks
    int mLastPlayedMusicIndex = -1;
    // mIsSoundEnabled: the sound switch of the whole game; each launch starts silent until
    // the player answers.
#define BACKGROUND_MUSIC_STATICS(X) X(bool, mIsSoundEnabled, false)
    BACKGROUND_MUSIC_STATICS(LAUNCH_STATIC)
    LAUNCH_VALUES(BACKGROUND_MUSIC_STATICS)

    void awake() override;
    // Starts the stored track ("MusicIndex", default 2) if nothing plays; `aIndex` is not used.
    void PlayBackgroundMusic(int aIndex, bool aIsLoop);
    void PlayBackgroundMusicForcefully(int aIndex, bool aIsLoop);
    void StopBackgroundMusic();
    bool IsPlaying() const;

  private:
    void playTrack(int index, bool loop);
    eng::AudioSource* source() const;
};

class OneShotAudioPlayer : public eng::Component, public OneShotSounds {
  public:
    AudioClipList _AudioClips;  // 0 basket, 1 new best, 2 ball on the floor, 3 end of game
#define ONE_SHOT_PLAYER_STATICS(X) X(eng::Ref<OneShotAudioPlayer>, mObject, )
    ONE_SHOT_PLAYER_STATICS(LAUNCH_STATIC)
    LAUNCH_VALUES(ONE_SHOT_PLAYER_STATICS)

    static OneShotAudioPlayer* getInstance() {
        return mObject.get();
    }
    void awake() override;
    void PlayOneShot(int aIndexOfClip) override;
};

inline const eng::LaunchValues kBackgroundMusicLaunchValues{
    "BackgroundMusicHandler", &BackgroundMusicHandler::resetToLaunchValues,
    &BackgroundMusicHandler::listLaunchValues};
inline const eng::LaunchValues kOneShotLaunchValues{"OneShotAudioPlayer",
                                                    &OneShotAudioPlayer::resetToLaunchValues,
                                                    &OneShotAudioPlayer::listLaunchValues};

class AudioPlayer : public eng::Component {
  public:
    AudioClipList _SoundBg;

    void awake() override;
    void PlaySound();
    void StopSound();
};

// Builds the three kept objects "AudioBgMusic", "OneShotPlayer" and the one tagged
// "AudioPlayer", with their clips, unless they exist already.
void makeAudioPlayers(eng::Engine& engine);
