/*
 * Writes mono float samples to a sound file in the format that the path's ending selects. The WAV
 * branch writes its header from the sample count and then the samples as 16-bit integers. The OGG
 * branch drives VorbisEncoder, which passes samples to libvorbis and its packets to an Ogg stream
 * that groups them into pages. The encoder needs one writeHeaders, then encode for each chunk,
 * then one finish. Both branches test the output stream once, after their last write, and throw if
 * it has failed.
 */
#include "AudioFile.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace synth {

namespace {

// Vorbis quality from -0.1 to 1; 0.4 (about 110 kbit/s stereo) is transparent for these sounds.
constexpr float kVorbisQuality = 0.4f;
// Samples per encode call, which bounds the analysis buffer: 10000 samples go in as 4096, 4096 and
// 1808.
constexpr int kChunk = 4096;

// The sizes are compared first because the unsigned subtraction would wrap for a text shorter than
// its tail.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Binary mode keeps bytes that equal a newline from being translated, and trunc drops the content
// of an older file.
std::ofstream openOutput(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    return out;
}

// Shifting makes the result independent of the host's byte order: 44100 (0xAC44) in 4 bytes
// becomes 44 AC 00 00.
void putLittleEndian(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void writeWav(const std::string& path, const std::vector<float>& samples, int rate) {
    auto out = openOutput(path);
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of format block, 8 of
    // data header, then the samples. 100 samples give 236.
    putLittleEndian(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    putLittleEndian(out, 16, 4);  // size of the format block
    putLittleEndian(out, 1, 2);   // PCM
    putLittleEndian(out, 1, 2);   // mono
    putLittleEndian(out, static_cast<std::uint32_t>(rate), 4);
    putLittleEndian(out, static_cast<std::uint32_t>(rate * 2), 4);  // bytes per second
    putLittleEndian(out, 2, 2);                                     // bytes per frame
    putLittleEndian(out, 16, 2);                                    // bits per sample
    out.write("data", 4);
    putLittleEndian(out, dataBytes, 4);
    for (float s : samples) {
        // Clamping comes first, since a louder sample would not fit 16 bits. The scale is
        // symmetric, so -1 becomes -32767 and 0.5 becomes 16384.
        const auto value =
            static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        putLittleEndian(out, static_cast<std::uint16_t>(value), 2);
    }
    // A failed stream stays failed, so one test covers the errors met in the writes above.
    if (!out) throw std::runtime_error("cannot write " + path);
}

// The libvorbis state of one encode, released in reverse order of creation.
class VorbisEncoder {
  public:
    VorbisEncoder(int rate, int serial) {
        vorbis_info_init(&mInfo);
        if (vorbis_encode_init_vbr(&mInfo, 1, rate, kVorbisQuality) != 0) {
            // The destructor does not run when a constructor throws, so mInfo is released here.
            vorbis_info_clear(&mInfo);
            throw std::runtime_error("the Vorbis encoder does not take a rate of " +
                                     std::to_string(rate));
        }
        vorbis_comment_init(&mComment);
        vorbis_comment_add_tag(&mComment, "ENCODER", "hoops_synth");
        // The states build on each other: mDsp refers to mInfo and mBlock to mDsp, which fixes the
        // order here and in the destructor.
        vorbis_analysis_init(&mDsp, &mInfo);
        vorbis_block_init(&mDsp, &mBlock);
        ogg_stream_init(&mStream, serial);
    }
    ~VorbisEncoder() {
        ogg_stream_clear(&mStream);
        vorbis_block_clear(&mBlock);
        vorbis_dsp_clear(&mDsp);
        vorbis_comment_clear(&mComment);
        vorbis_info_clear(&mInfo);
    }
    // A copy would release the same libvorbis memory a second time.
    VorbisEncoder(const VorbisEncoder&) = delete;
    VorbisEncoder& operator=(const VorbisEncoder&) = delete;

    void writeHeaders(std::ofstream& out) {
        ogg_packet id;
        ogg_packet comment;
        ogg_packet codebooks;
        // Decoders need these three packets, in this order, before the audio.
        vorbis_analysis_headerout(&mDsp, &mComment, &id, &comment, &codebooks);
        ogg_stream_packetin(&mStream, &id);
        ogg_stream_packetin(&mStream, &comment);
        ogg_stream_packetin(&mStream, &codebooks);
        // The audio must start on a fresh page, as decoders expect.
        ogg_page page;
        while (ogg_stream_flush(&mStream, &page) != 0) writePage(out, page);
    }

    // Feeds samples; an empty span ends the stream.
    void encode(std::ofstream& out, const float* samples, int count) {
        // A count of 0 skips the copy but still reaches vorbis_analysis_wrote, which takes it as
        // the end of the stream.
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&mDsp, count);
            std::copy(samples, samples + count, buffer[0]);
        }
        vorbis_analysis_wrote(&mDsp, count);
        // libvorbis collects input until a block is full, so one call may give no block or
        // several.
        while (vorbis_analysis_blockout(&mDsp, &mBlock) == 1) {
            vorbis_analysis(&mBlock, nullptr);
            vorbis_bitrate_addblock(&mBlock);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&mDsp, &packet) != 0) {
                ogg_stream_packetin(&mStream, &packet);
                ogg_page page;
                while (ogg_stream_pageout(&mStream, &page) != 0) writePage(out, page);
            }
        }
    }

    // Ending the stream releases the blocks still held back, and the flush then writes the last
    // page even if it is not full.
    void finish(std::ofstream& out) {
        encode(out, nullptr, 0);
        ogg_page page;
        while (ogg_stream_flush(&mStream, &page) != 0) writePage(out, page);
    }

  private:
    static void writePage(std::ofstream& out, const ogg_page& page) {
        out.write(reinterpret_cast<const char*>(page.header), page.header_len);
        out.write(reinterpret_cast<const char*>(page.body), page.body_len);
    }

    vorbis_info mInfo{};
    vorbis_comment mComment{};
    vorbis_dsp_state mDsp{};
    vorbis_block mBlock{};
    ogg_stream_state mStream{};
};

void writeOgg(const std::string& path, const std::vector<float>& samples, int rate) {
    auto out = openOutput(path);
    // A fixed stream serial keeps the output byte-identical from build to build.
    VorbisEncoder encoder(rate, 0x686F6F70);
    encoder.writeHeaders(out);
    // With no samples the loop is skipped and the result is a valid stream of headers and an end.
    for (std::size_t at = 0; at < samples.size(); at += kChunk) {
        const auto count = static_cast<int>(std::min<std::size_t>(kChunk, samples.size() - at));
        encoder.encode(out, samples.data() + at, count);
    }
    encoder.finish(out);
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

void writeAudioFile(const std::string& path, const std::vector<float>& samples, int rate) {
    // The comparison is case-sensitive, and an unknown ending throws before a file is opened or
    // truncated.
    if (endsWith(path, ".ogg")) {
        writeOgg(path, samples, rate);
    } else if (endsWith(path, ".wav")) {
        writeWav(path, samples, rate);
    } else {
        throw std::runtime_error(path + ": the output must end in .ogg or .wav");
    }
}

}  // namespace synth
