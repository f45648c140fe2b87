/*
 * Encodes interleaved 16-bit samples as AAC into an M4A file through FFmpeg. open() builds the
 * whole chain in a local State and keeps it only on success. write() queues samples as floats in
 * pending_, encodeFrame() takes complete frames from that queue, and drain() moves finished
 * packets into the file. finish() encodes the remainder, flushes the encoder and writes the
 * trailer, in that order; abandon() drops the state without those steps.
 */
#include "voice/voice_m4a_encoder.h"

#include <QFile>

#include <algorithm>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace vardek::voice {

namespace {

std::runtime_error failure(const char *what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::runtime_error(std::string(what) + ": " + text);
}

} // namespace

// Owns the FFmpeg objects. The destructor copes with members that are still null, so a throw
// halfway through open() releases whatever had been made.
struct VoiceM4aEncoder::State {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVStream *stream = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    bool headerWritten = false;

    ~State()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        // The encoder prints its statistics when it closes; nothing a user of the app should see.
        const int level = av_log_get_level();
        // The log level is global to the process, hence the restore right after. std::min keeps a
        // level that is already quieter than errors.
        av_log_set_level(std::min(level, AV_LOG_ERROR));
        avcodec_free_context(&codec);
        av_log_set_level(level);
        if (format) {
            if (format->pb) {
                avio_closep(&format->pb);
            }
            avformat_free_context(format);
        }
    }
};

VoiceM4aEncoder::VoiceM4aEncoder() = default;

VoiceM4aEncoder::~VoiceM4aEncoder() = default;

bool VoiceM4aEncoder::isOpen() const
{
    return state_ != nullptr;
}

void VoiceM4aEncoder::open(const QString &path, int sampleRate, int channels, int bitRate)
{
    auto state = std::make_unique<State>();
    const QByteArray file = QFile::encodeName(path);
    int rc = avformat_alloc_output_context2(&state->format, nullptr, "ipod", file.constData());
    if (rc < 0 || !state->format) {
        throw failure("The voice file could not be prepared", rc);
    }
    const AVCodec *aac = avcodec_find_encoder_by_name("aac");
    if (!aac) {
        throw std::runtime_error("The AAC encoder is not available");
    }
    state->codec = avcodec_alloc_context3(aac);
    state->codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    state->codec->sample_rate = sampleRate;
    av_channel_layout_default(&state->codec->ch_layout, channels);
    state->codec->bit_rate = bitRate;
    state->codec->profile = FF_PROFILE_AAC_LOW;
    state->codec->time_base = AVRational{1, sampleRate};
    // MP4-family files carry the codec configuration in their header, not in the packets. The flag
    // has to be set before avcodec_open2(), which produces that configuration.
    if (state->format->oformat->flags & AVFMT_GLOBALHEADER) {
        state->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if ((rc = avcodec_open2(state->codec, aac, nullptr)) < 0) {
        throw failure("The AAC encoder could not start", rc);
    }
    state->stream = avformat_new_stream(state->format, nullptr);
    // Only a hint: avformat_write_header() may choose another time base, which is why drain()
    // rescales the timestamps.
    state->stream->time_base = AVRational{1, sampleRate};
    // Copied after the encoder is open, since its configuration data exists only from then on.
    if ((rc = avcodec_parameters_from_context(state->stream->codecpar, state->codec)) < 0) {
        throw failure("The voice stream could not be described", rc);
    }
    if ((rc = avio_open(&state->format->pb, file.constData(), AVIO_FLAG_WRITE)) < 0) {
        throw failure("The voice file could not be opened", rc);
    }
    if ((rc = avformat_write_header(state->format, nullptr)) < 0) {
        throw failure("The voice file could not be started", rc);
    }
    state->headerWritten = true;
    state->frame = av_frame_alloc();
    state->packet = av_packet_alloc();
    channels_ = channels;
    frames_ = 0;
    pending_.clear();
    // Last step, so a failure above leaves the previous state_ in place.
    state_ = std::move(state);
}

void VoiceM4aEncoder::write(const std::int16_t *samples, std::size_t count)
{
    if (!state_) {
        return;
    }
    pending_.reserve(pending_.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        // Maps the 16-bit range to -1.0 up to just under 1.0, the scale of float samples.
        pending_.push_back(float(samples[i]) / 32768.0f);
    }
    // The frame size counts samples per channel: at 1024, stereo needs 2048 queued values before a
    // frame is encoded.
    const int frameSize = state_->codec->frame_size > 0 ? state_->codec->frame_size : 1024;
    while (pending_.size() >= std::size_t(frameSize) * channels_) {
        encodeFrame(frameSize);
    }
}

// Needs at least frames * channels_ values in pending_, and removes exactly that many.
void VoiceM4aEncoder::encodeFrame(int frames)
{
    AVFrame *frame = state_->frame;
    // Lets go of the previous buffer instead of overwriting it, as the encoder may still hold a
    // reference. This also resets the fields, which must be set again before av_frame_get_buffer()
    // sizes the new buffer from them.
    av_frame_unref(frame);
    frame->nb_samples = frames;
    frame->format = state_->codec->sample_fmt;
    frame->sample_rate = state_->codec->sample_rate;
    av_channel_layout_copy(&frame->ch_layout, &state_->codec->ch_layout);
    int rc = av_frame_get_buffer(frame, 0);
    if (rc < 0) {
        throw failure("No memory for the voice frame", rc);
    }
    // Interleaved to planar.
    for (int c = 0; c < channels_; ++c) {
        auto *plane = reinterpret_cast<float *>(frame->data[c]);
        for (int i = 0; i < frames; ++i) {
            // For stereo the queue runs L0 R0 L1 R1, so channel 1 at sample 1 reads index 3.
            plane[i] = pending_[std::size_t(i) * channels_ + c];
        }
    }
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(frames) * channels_);
    // Timestamps count samples per channel in the codec's 1/sampleRate time base: full frames of
    // 1024 start at 0, 1024, 2048.
    frame->pts = frames_;
    frames_ += frames;
    if ((rc = avcodec_send_frame(state_->codec, frame)) < 0) {
        throw failure("The voice frame could not be encoded", rc);
    }
    drain(false);
}

void VoiceM4aEncoder::drain(bool flushing)
{
    for (;;) {
        const int rc = avcodec_receive_packet(state_->codec, state_->packet);
        // EAGAIN means the encoder wants more input, the normal end of a drain between frames. End
        // of stream is expected only while flushing; otherwise it is thrown as an error.
        if (rc == AVERROR(EAGAIN) || (flushing && rc == AVERROR_EOF)) {
            return;
        }
        if (rc < 0) {
            throw failure("The voice could not be encoded", rc);
        }
        av_packet_rescale_ts(state_->packet, state_->codec->time_base, state_->stream->time_base);
        state_->packet->stream_index = state_->stream->index;
        // Takes over the packet's data and leaves the packet blank, ready for the next pass.
        const int written = av_interleaved_write_frame(state_->format, state_->packet);
        if (written < 0) {
            throw failure("The voice file could not be written", written);
        }
    }
}

void VoiceM4aEncoder::finish()
{
    if (!state_) {
        return;
    }
    if (!pending_.empty()) {
        // The remainder is shorter than a full frame, which the encoder accepts only as the last
        // one.
        encodeFrame(int(pending_.size() / channels_));
    }
    // A null frame starts the flush: the encoder hands out the packets it held back, then reports
    // end of stream.
    int rc = avcodec_send_frame(state_->codec, nullptr);
    if (rc < 0) {
        throw failure("The voice could not be finished", rc);
    }
    drain(true);
    // Writes the index that players need to find the samples, so it has to follow the last packet.
    if ((rc = av_write_trailer(state_->format)) < 0) {
        throw failure("The voice file could not be finished", rc);
    }
    state_.reset();
}

// Writes no trailer, so a file not yet finished stays incomplete on disk. After finish() there is
// no state left to drop.
void VoiceM4aEncoder::abandon()
{
    state_.reset();
    pending_.clear();
}

} // namespace vardek::voice
