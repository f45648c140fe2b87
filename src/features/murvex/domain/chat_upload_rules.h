#pragma once

// The rules of files that go with a chat message: the content type by extension, the kind, the
// limits of one batch (25 MiB a file, 8 pending), the names of pasted images, the file texts that
// the pending strip and the file views share (size, badge, kind name), the clocks of a voice note
// and of a running recording, and the geometry of the live recording wave.

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

namespace vardek::murvex {

// A file offered to the composer: picked from the disk (a path) or made in memory (a pasted
// image, a recording).
struct ChatSourceFile {
    QString name;
    qint64 size = 0;
    std::optional<QByteArray> bytes;
    std::optional<QString> path;
};

inline constexpr qint64 kChatUploadMaxBytes = 26'214'400;
inline constexpr int kChatPendingUploadLimit = 8;

// The lower-cased text after the last "." of the name; empty without a "." or when it ends with one.
QString chatFileExtension(const QString &fileName);
// The extension given (trimmed, lower-cased) when non-empty, else the name's; then the table.
QString chatContentTypeFor(const QString &extension, const QString &fileName);
// "pasted." + "png", "gif", "webp" when the MIME type contains the word, else "jpg".
QString pastedImageName(const QString &mimeType);

// What happens to a batch of files offered to the composer.
struct ChatUploadAcceptance {
    // Indices into the offered files, in order.
    QList<int> accepted;
    // In order: the size note, the count note.
    QStringList notes;
    // The floating notice when nothing was accepted (notes joined, or "Could not read this file.").
    QString refusal() const;
};
ChatUploadAcceptance acceptChatUploads(const QList<qint64> &sizes, int pendingCount);
// "Could not read a, b."
QString unreadableFilesNotice(const QStringList &names);

// The strip's and file views' texts.
QString formatFileSize(qint64 bytes);
QString chatFileBadgeText(const QString &mimeType, const QString &fileName);
QString chatFileKindName(const QString &mimeType, const QString &fileName);
// A voice note's duration: "0:07", "12:05"; none for no or a negative duration.
std::optional<QString> voiceChipClock(std::optional<int> seconds);
// The recording clock: "00:00", "01:05", "45:00".
QString recordingClockText(int seconds);

// The live wave: the number of bars for a width (floor(w / 5.5), 1 to 400) and the bars' rectangles
// in a box, from the newest levels (padded at the front with 0.18).
int recordingWaveBarCount(double width);
QList<QRectF> recordingWaveRects(const QList<double> &levels, int count, double width, double height);
// The recording dot's opacity at t ms after it appeared (900 ms each way).
double recordingDotOpacity(qint64 elapsedMs);

} // namespace vardek::murvex
