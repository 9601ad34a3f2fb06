#include "engine/audio/MixerAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace eng {

namespace {
// CD rate, stereo; 1024 frames a buffer is about 23 ms: short enough that a basket sounds as
// the ball drops, long enough not to underrun on a phone.
constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 1024;
}  // namespace

struct MixerAudioDevice::Session {
    int rate = kRate;
    int channels = kChannels;
    Uint16 format = MIX_DEFAULT_FORMAT;
    ~Session() {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

namespace {

// SDL_mixer readies a format's decoder the first time a file of it is loaded, with nothing to
// keep two threads from doing it at once: a clip decoded on the worker while the main thread
// opens a track could fail to decode for the rest of the run. One load at a time.
std::mutex& loading() {
    static std::mutex m;
    return m;
}

// A clip's samples, decoded once from the file's bytes by whichever comes first: the worker's
// job or the clip's first play. The session goes last, so the mixer closes after the chunk.
class PendingChunk {
  public:
    PendingChunk(std::vector<std::uint8_t> bytes,
                 std::shared_ptr<MixerAudioDevice::Session> session)
        : session_(std::move(session)), bytes_(std::move(bytes)) {}
    // Mix_FreeChunk first halts every channel still playing the chunk.
    ~PendingChunk() {
        if (chunk_) Mix_FreeChunk(chunk_);
    }
    PendingChunk(const PendingChunk&) = delete;
    PendingChunk& operator=(const PendingChunk&) = delete;

    // The chunk, decoded now if it is not yet; null when the bytes do not decode.
    Mix_Chunk* get() {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!decoded_) {
            SDL_RWops* rw = SDL_RWFromConstMem(bytes_.data(), static_cast<int>(bytes_.size()));
            std::lock_guard<std::mutex> load(loading());
            chunk_ = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
            decoded_ = true;
            std::vector<std::uint8_t>().swap(bytes_);
        }
        return chunk_;
    }

  private:
    std::shared_ptr<MixerAudioDevice::Session> session_;
    std::mutex mutex_;
    std::vector<std::uint8_t> bytes_;
    Mix_Chunk* chunk_ = nullptr;
    bool decoded_ = false;
};

class MixerClip : public AudioClip {
  public:
    MixerClip(std::string name, double length, std::shared_ptr<PendingChunk> chunk)
        : AudioClip(std::move(name), length), chunk(std::move(chunk)) {}
    std::shared_ptr<PendingChunk> chunk;
};

// ALSA's library prints every step of a failed probe to stderr (eight lines on a machine
// without a sound card) before SDL can say what went wrong in one. Its error handler is set to
// one that says nothing; SDL's own message, which the game logs, is kept. SDL loads ALSA at run
// time, so it is looked up the same way: without ALSA there is nothing to quiet.
void saysNothing(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    static const bool done = [] {
#if defined(__EMSCRIPTEN__)
        return false;  // a browser plays through Web Audio, and has no ALSA to load
#endif
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (!alsa) return false;
        auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
        if (!set) return false;
        // Kept open: the handler lives in the library for the rest of the run.
        set(saysNothing);
        return true;
    }();
    (void)done;
}

}  // namespace

std::unique_ptr<MixerAudioDevice> MixerAudioDevice::open(Engine& engine, std::string& error) {
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("audio: ") + SDL_GetError();
        return nullptr;
    }
    // Without OGG support WAV clips still play; OGG ones then fail to decode, each logged.
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(kRate, MIX_DEFAULT_FORMAT, kChannels, kBufferFrames) != 0) {
        error = std::string("audio: ") + Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    auto session = std::make_shared<Session>();
    Mix_QuerySpec(&session->rate, &session->format, &session->channels);
    // Channels are opened by sources as they come; none are reserved up front.
    Mix_AllocateChannels(0);
    return std::unique_ptr<MixerAudioDevice>(new MixerAudioDevice(engine, std::move(session)));
}

MixerAudioDevice::MixerAudioDevice(Engine& engine, std::shared_ptr<Session> session)
    : AudioDevice(engine), session_(std::move(session)) {}

MixerAudioDevice::~MixerAudioDevice() {
    stopMusic();
    Mix_HaltChannel(-1);
}

void MixerAudioDevice::stopMusic() {
    if (music_) {
        Mix_HaltMusic();
        Mix_FreeMusic(music_);
    }
    music_ = nullptr;
    musicChannel_ = -1;
}

AudioClipPtr MixerAudioDevice::decode(const std::string& name, double length,
                                      std::vector<std::uint8_t> bytes) {
    auto chunk = std::make_shared<PendingChunk>(std::move(bytes), session_);
    // A clip dropped before its turn on the worker is not decoded at all.
    engine_.worker().post([weak = std::weak_ptr<PendingChunk>(chunk)] {
        if (auto c = weak.lock()) c->get();
    });
    return std::make_shared<MixerClip>(name, length, std::move(chunk));
}

void MixerAudioDevice::channelsNeeded(int count) {
    if (Mix_AllocateChannels(-1) < count) Mix_AllocateChannels(count);
}

void MixerAudioDevice::play(int channel, const AudioClipPtr& clip, bool loop, float volume) {
    if (!clip || channel < 0) return;
    stop(channel);
    if (clip->streamed()) {
        stopMusic();
        {
            std::lock_guard<std::mutex> load(loading());
            music_ = Mix_LoadMUS(clip->streamFile().c_str());
        }
        if (!music_) {
            logOnce("audio-stream:" + clip->name(),
                    fmt::format("sound '{}' cannot be streamed: {}", clip->name(), Mix_GetError()));
            return;
        }
        musicChannel_ = channel;
        setVolume(channel, volume);
        // -1 repeats for ever; 1 plays it once.
        if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) stopMusic();
        return;
    }
    const auto* mc = dynamic_cast<const MixerClip*>(clip.get());
    Mix_Chunk* chunk = mc ? mc->chunk->get() : nullptr;
    if (!chunk) {
        if (mc)
            logOnce("audio-decode:" + clip->name(), "sound '" + clip->name() + "' does not decode");
        return;
    }
    setVolume(channel, volume);
    Mix_PlayChannel(channel, chunk, loop ? -1 : 0);
}

void MixerAudioDevice::stop(int channel) {
    if (channel < 0) return;
    if (channel == musicChannel_) stopMusic();
    Mix_HaltChannel(channel);
}

bool MixerAudioDevice::playing(int channel) const {
    if (channel < 0) return false;
    if (channel == musicChannel_) return Mix_PlayingMusic() != 0;
    return Mix_Playing(channel) != 0;
}

void MixerAudioDevice::setVolume(int channel, float volume) {
    if (channel < 0) return;
    const int v = static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    if (channel == musicChannel_)
        Mix_VolumeMusic(v);
    else
        Mix_Volume(channel, v);
}

}  // namespace eng
