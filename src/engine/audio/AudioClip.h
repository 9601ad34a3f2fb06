// A sound loaded by resource path ("sound/basket" reads sound/basket.ogg or .wav): a short
// effect or a whole music track, decoded once and shared by every source that plays it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace eng {

class AudioClip {
  public:
    AudioClip(std::string name, double length) : name_(std::move(name)), length_(length) {}
    virtual ~AudioClip() = default;
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // The resource path it was loaded by.
    const std::string& name() const { return name_; }
    // Seconds of sound.
    double length() const { return length_; }

  private:
    std::string name_;
    double length_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// The length in seconds of an OGG Vorbis or WAV file held in memory, from its sample count
// and rate; none for anything else or a file that does not decode.
std::optional<double> soundFileLength(const std::uint8_t* data, std::size_t size);

}  // namespace eng
