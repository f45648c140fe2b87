#pragma once

// The rules of the chat's media views, pure: which view an attachment gets, the sizes of photos,
// video tiles, opened media, voice players and file cards for a window width, the voice player's
// length, rate, clock and bar rules, the file badge colours, and how an opened file is named and
// whether the desktop may launch it.

#include "features/murvex/domain/murvex_message.h"

#include <QByteArray>
#include <QList>

#include <QSizeF>
#include <QString>

#include <chrono>
#include <optional>

namespace vardek::murvex {

using std::chrono::microseconds;

// Photos of messages.
bool isChatImage(const MurvexAttachment &attachment);
std::optional<MurvexAttachment> firstChatImage(const MurvexMessage &message);
// The photo of the quoted message among the loaded ones; none when it is not loaded.
std::optional<MurvexAttachment> replyPhotoAttachment(const QList<MurvexMessage> &messages,
                                                     const std::optional<MurvexReply> &reply);

// The view an attachment gets in a bubble (first matching rule wins).
enum class ChatAttachmentView { photo, audio, video, file };
ChatAttachmentView chatAttachmentView(const MurvexAttachment &attachment);

// Sizes (logical pixels). A "box" is (largest width, largest height).
double chatPhotoCap(double windowWidth);
QSizeF chatPhotoDisplaySize(double maxHeight, double maxWidth, double pixelHeight, double pixelWidth);
QSizeF chatOpenedMediaSize(double pixelHeight, double pixelWidth, double screenHeight, double screenWidth);
double chatVoiceWidth(double windowWidth);
QSizeF chatVideoCap(double windowWidth);
// The tile: the poster's proportions when both sides are at least 32 px, else 16:9.
QSizeF chatVideoFrame(double windowWidth, int posterWidth, int posterHeight);
// The video's size in the full-screen viewer (desktop margins from 900 px).
QSizeF chatVideoViewerSize(QSizeF window, std::optional<int> videoWidth, std::optional<int> videoHeight,
                           bool desktop = true);
double chatFileWidth(double windowWidth);
// Box while a photo loads (148 high) or failed (132 high).
QSizeF chatPhotoPlaceholderSize(double windowWidth, bool failed);

// Clocks and labels.
QString formatMediaClock(microseconds time);
QString voiceRateLabel(double rate);
QString voiceClockLabel(bool playing, microseconds position, microseconds length);
// The tile's duration label: "durationSec" (≥ 1), else a voice-submission header's clock.
std::optional<QString> chatVideoDurationLabel(const MurvexAttachment &attachment, const QString &messageText);

// The voice-note player.
microseconds voiceNoteLength(microseconds playerDuration, microseconds waveformDuration,
                             std::optional<int> durationSec);
double nextVoiceRate(double rate);
microseconds voicePlayPosition(microseconds extrapolated, bool startPending, microseconds reported,
                               microseconds shown);
double voicePlayheadLeft(double progress, double width);
int packedBarWidgets(double width);
QList<double> voicePackedBars(const QList<double> &levels, int count);
// Shown position ÷ length, clamped to 0..1; 0 below 1 ms.
double voiceProgress(microseconds shown, microseconds length);
// The extension of a note's playback copy: "wav", "mp3" or "m4a".
QString chatAudioFileExtension(const QString &mimeType);

// The viewer's play button restarts from 0 within 400 ms of the end.
bool chatVideoPlayRestarts(microseconds position, microseconds length);

// A stored file read by byte ranges: what an answer's Content-Range says ("bytes 0-1023/5000";
// the total may be "*"). None unless it is exactly that form with first <= last < total.
struct ChatByteRange {
    qint64 first = 0;
    qint64 last = 0;
    std::optional<qint64> total;
};
std::optional<ChatByteRange> parseChatContentRange(const QByteArray &header);

// Files. Badge colours are ARGB.
quint32 chatFileBadgeColor(const QString &mimeType, const QString &title);
// A base name that is safe to write in a private folder: path separators and reserved characters
// become "_", control characters too, a leading dot is replaced, "", "." and ".." become "file",
// and the name is cut to 200 UTF-8 bytes keeping its extension.
QString chatSafeFileName(const QString &title);
// Whether an opened copy may go to the desktop's default application (documents, media,
// archives, plain text); anything else opens its folder instead.
bool chatFileMayLaunch(const QString &fileName);

} // namespace vardek::murvex
