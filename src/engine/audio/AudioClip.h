// A sound loaded by resource path ("sound/basket" reads sound/basket.ogg or .wav), shared by
// every source that plays it: a short effect is decoded once and kept; a music track stays in
// its file and is streamed from it while it plays (a decoded track would take 5 MB of memory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace eng {

class AudioClip {
  public:
    AudioClip(std::string name, double length, std::filesystem::path streamFile = {})
        : name_(std::move(name)), length_(length), streamFile_(std::move(streamFile)) {}
    virtual ~AudioClip() = default;
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // The resource path it was loaded by.
    const std::string& name() const { return name_; }
    // Seconds of sound.
    double length() const { return length_; }
    // The file a streamed clip plays from; empty for a decoded one.
    const std::filesystem::path& streamFile() const { return streamFile_; }
    bool streamed() const { return !streamFile_.empty(); }

  private:
    std::string name_;
    double length_;
    std::filesystem::path streamFile_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// The length in seconds of an OGG Vorbis or WAV file held in memory, from its sample count
// and rate; none for anything else or a file that does not decode.
std::optional<double> soundFileLength(const std::uint8_t* data, std::size_t size);
// The same for a sound file on disk, reading only what the length needs (an OGG file's headers
// and its last page), once a process while the file stays as it is.
std::optional<double> soundFileLength(const std::filesystem::path& file);

}  // namespace eng
