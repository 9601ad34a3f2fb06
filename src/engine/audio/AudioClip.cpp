#include "engine/audio/AudioClip.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

namespace eng {

namespace {

// libvorbisfile reading from memory.
struct MemoryStream {
    // Borrowed, not copied: the bytes must outlive the OggVorbis_File that reads them.
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
};

std::size_t readMemory(void* out, std::size_t size, std::size_t count, void* source) {
    auto* s = static_cast<MemoryStream*>(source);
    // Clamped to what is left: with 100 bytes remaining, a request for 1 x 4096 copies 100 and
    // returns 100. At the end it returns 0, which libvorbisfile takes as end of file.
    const std::size_t bytes = std::min(size * count, s->size - s->pos);
    std::memcpy(out, s->data + s->pos, bytes);
    s->pos += bytes;
    return size ? bytes / size : 0;
}

int seekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* s = static_cast<MemoryStream*>(source);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<ogg_int64_t>(s->pos);
    else if (whence == SEEK_END)
        base = static_cast<ogg_int64_t>(s->size);
    const ogg_int64_t at = base + offset;
    // The end itself is a valid position, since libvorbisfile seeks there to learn the size.
    // Anything outside is refused with pos unmoved, so the subtraction in readMemory cannot wrap.
    if (at < 0 || at > static_cast<ogg_int64_t>(s->size)) return -1;
    s->pos = static_cast<std::size_t>(at);
    return 0;
}

long tellMemory(void* source) {
    return static_cast<long>(static_cast<MemoryStream*>(source)->pos);
}

// The length of an opened file; closes it.
std::optional<double> oggLength(OggVorbis_File& file) {
    std::optional<double> length;
    const vorbis_info* info = ov_info(&file, -1);
    const ogg_int64_t samples = ov_pcm_total(&file, -1);
    // ov_pcm_total is negative on failure. It counts samples per channel, so 88200 at 44100 Hz is
    // 2 seconds, mono or stereo.
    if (info && info->rate > 0 && samples >= 0)
        length = static_cast<double>(samples) / static_cast<double>(info->rate);
    ov_clear(&file);
    return length;
}

std::optional<double> oggLength(const std::uint8_t* data, std::size_t size) {
    MemoryStream stream{data, size};
    const ov_callbacks callbacks{readMemory, seekMemory, nullptr, tellMemory};
    OggVorbis_File file;
    if (ov_open_callbacks(&stream, &file, nullptr, 0, callbacks) != 0) return std::nullopt;
    return oggLength(file);
}

std::optional<double> wavLength(SDL_RWops* rw) {
    if (!rw) return std::nullopt;
    SDL_AudioSpec spec;
    Uint8* samples = nullptr;
    Uint32 bytes = 0;
    // The 1 has SDL close rw whether or not the load succeeds.
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &samples, &bytes)) return std::nullopt;
    SDL_FreeWAV(samples);
    // One sample for every channel: 16-bit stereo takes 16 / 8 * 2 = 4 bytes, so 176400 bytes at
    // 44100 Hz last 1 second.
    const double frameBytes =
        static_cast<double>(SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels);
    if (frameBytes <= 0 || spec.freq <= 0) return std::nullopt;
    return static_cast<double>(bytes) / frameBytes / static_cast<double>(spec.freq);
}

}  // namespace

std::optional<double> soundFileLength(const std::uint8_t* data, std::size_t size) {
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) return oggLength(data, size);
    if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0)
        return wavLength(SDL_RWFromConstMem(data, static_cast<int>(size)));
    return std::nullopt;
}

namespace {
std::optional<double> readSoundFileLength(const std::filesystem::path& file) {
    char magic[4] = {};
    {
        std::ifstream in(file, std::ios::binary);
        if (!in.read(magic, sizeof magic)) return std::nullopt;
    }
    if (std::memcmp(magic, "OggS", 4) == 0) {
        OggVorbis_File ogg;
        if (ov_fopen(file.c_str(), &ogg) != 0) return std::nullopt;
        return oggLength(ogg);
    }
    if (std::memcmp(magic, "RIFF", 4) == 0) return wavLength(SDL_RWFromFile(file.c_str(), "rb"));
    return std::nullopt;
}
}  // namespace

std::optional<double> soundFileLength(const std::filesystem::path& file) {
    // Every scene load asks for its sounds again, and an OGG file's headers (its codebooks)
    // take a while to read: a file's length is read once a process, for as long as the file
    // keeps its size and time of change.
    struct Known {
        std::uintmax_t size;
        std::filesystem::file_time_type changed;
        std::optional<double> length;
    };
    static std::mutex mutex;
    static std::map<std::filesystem::path, Known> known;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) return std::nullopt;
    const std::filesystem::file_time_type changed = std::filesystem::last_write_time(file, error);
    if (error) return std::nullopt;
    {
        const std::lock_guard lock(mutex);
        if (auto it = known.find(file);
            it != known.end() && it->second.size == size && it->second.changed == changed)
            return it->second.length;
    }
    const std::optional<double> length = readSoundFileLength(file);
    const std::lock_guard lock(mutex);
    known.insert_or_assign(file, Known{size, changed, length});
    return length;
}

}  // namespace eng
