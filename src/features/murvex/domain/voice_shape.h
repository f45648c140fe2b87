#pragma once

// A voice note's picture without decoding audio: its duration and 20 bar heights read straight
// out of a WAV file's samples or an MP4 file's AAC frames; the live recording's levels.
//
// The reader takes outside bytes: every size and offset is checked against the buffer without
// overflow, boxes are walked with an explicit stack of at most 32 levels, and durations are
// computed in 128-bit arithmetic. Bytes it cannot read give no shape, never a crash or a hang.

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <optional>

namespace vardek::murvex {

struct VoiceShape {
    // Microseconds; 0 when the file does not tell.
    std::int64_t durationUs = 0;
    QList<double> bars;
    friend bool operator==(const VoiceShape &, const VoiceShape &) = default;
};

// A finished recording.
struct CapturedVoice {
    QByteArray bytes;
    int durationSec = 0;
    QString fileName = QStringLiteral("voice.m4a");
    QString contentType = QStringLiteral("audio/mp4");
};

inline constexpr int kVoiceBarCount = 20;
inline constexpr int kVoiceBoxDepthLimit = 32;

std::optional<VoiceShape> voiceShapeFromBytes(const QByteArray &bytes);
std::optional<VoiceShape> voiceShapeFromWav(const QByteArray &bytes);
std::optional<VoiceShape> voiceShapeFromMp4(const QByteArray &bytes);

double voiceLevelFromDb(double decibels);
QList<double> recordingBars(const QList<double> &levels, int count);
// Any number of levels to 20 bars (bucketed, then smoothed).
QList<double> bucketVoiceLevels(const QList<double> &levels);
// Bars to heights between 0.12 and 1.0.
QList<double> scaleVoiceBars(const QList<double> &bars);

} // namespace vardek::murvex
