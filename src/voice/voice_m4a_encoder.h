#pragma once

// Encodes 16-bit PCM into an .m4a file: FFmpeg's native "aac" encoder (AAC-LC) at the given bit
// rate, muxed by the "ipod" muxer. Samples are buffered into the encoder's frames; finish() sends
// the last short frame, drains the encoder and writes the trailer.

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace vardek::voice {

class VoiceM4aEncoder {
public:
    VoiceM4aEncoder();
    ~VoiceM4aEncoder();
    VoiceM4aEncoder(const VoiceM4aEncoder &) = delete;
    VoiceM4aEncoder &operator=(const VoiceM4aEncoder &) = delete;

    // Throws std::runtime_error when the file or the encoder cannot be opened.
    void open(const QString &path, int sampleRate, int channels, int bitRate);
    // Interleaved samples (count = frames × channels).
    void write(const std::int16_t *samples, std::size_t count);
    // Ends the file; throws std::runtime_error on a write failure. Safe to call once.
    void finish();
    // Closes without finishing (the file is left as it is).
    void abandon();

    bool isOpen() const;
    std::int64_t framesWritten() const { return frames_; }

private:
    struct State;
    void encodeFrame(int frames);
    void drain(bool flushing);

    std::unique_ptr<State> state_;
    std::vector<float> pending_;
    std::int64_t frames_ = 0;
    int channels_ = 1;
};

} // namespace vardek::voice
