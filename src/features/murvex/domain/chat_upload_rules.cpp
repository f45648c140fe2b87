#include "features/murvex/domain/chat_upload_rules.h"

#include "features/murvex/domain/voice_shape.h"

#include <QHash>

#include <cmath>

namespace vardek::murvex {

namespace {

const QHash<QString, QString> &contentTypes()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        const auto add = [&t](std::initializer_list<const char *> extensions, const char *type) {
            for (const char *e : extensions) {
                t.insert(QString::fromLatin1(e), QString::fromLatin1(type));
            }
        };
        add({"png"}, "image/png");
        add({"jpg", "jpeg"}, "image/jpeg");
        add({"gif"}, "image/gif");
        add({"webp"}, "image/webp");
        add({"heic", "heif"}, "image/heic");
        add({"pdf"}, "application/pdf");
        add({"txt"}, "text/plain");
        add({"doc", "docx", "rtf", "odt"}, "application/msword");
        add({"xls", "xlsx", "csv", "ods"}, "application/vnd.ms-excel");
        add({"ppt", "pptx", "odp"}, "application/vnd.ms-powerpoint");
        add({"zip", "rar", "7z"}, "application/zip");
        add({"mp3"}, "audio/mpeg");
        add({"m4a", "aac"}, "audio/mp4");
        add({"wav"}, "audio/wav");
        add({"mp4"}, "video/mp4");
        add({"mov"}, "video/quicktime");
        add({"webm"}, "video/webm");
        add({"mkv"}, "video/x-matroska");
        add({"avi"}, "video/x-msvideo");
        return t;
    }();
    return table;
}

struct FileLabel {
    QString badge;
    QString kind;
};

FileLabel fileLabel(const QString &mimeType, const QString &fileName)
{
    const QString e = chatFileExtension(fileName);
    const auto in = [&e](std::initializer_list<const char *> list) {
        for (const char *x : list) {
            if (e == QLatin1String(x)) {
                return true;
            }
        }
        return false;
    };
    if (in({"ppt", "pptx"})) {
        return {QStringLiteral("PPT"), QStringLiteral("PowerPoint")};
    }
    if (in({"doc", "docx", "rtf", "odt"})) {
        return {QStringLiteral("DOC"), QStringLiteral("Word")};
    }
    if (in({"xls", "xlsx", "csv", "ods"})) {
        return {QStringLiteral("XLS"), QStringLiteral("Excel")};
    }
    if (in({"zip", "rar", "7z"})) {
        return {QStringLiteral("ZIP"), QStringLiteral("ZIP")};
    }
    if (e == QLatin1String("pdf") || mimeType.toLower() == QLatin1String("application/pdf")) {
        return {QStringLiteral("PDF"), QStringLiteral("PDF")};
    }
    if (!e.isEmpty() && e.size() <= 4) {
        return {e.toUpper(), QStringLiteral("File")};
    }
    return {QStringLiteral("FILE"), QStringLiteral("File")};
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString chatFileExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == fileName.size() - 1) {
        return QString();
    }
    return fileName.mid(dot + 1).toLower();
}

QString chatContentTypeFor(const QString &extension, const QString &fileName)
{
    QString e = extension.trimmed().toLower();
    if (e.isEmpty()) {
        e = chatFileExtension(fileName);
    }
    return contentTypes().value(e, QStringLiteral("application/octet-stream"));
}

QString pastedImageName(const QString &mimeType)
{
    QString extension = QStringLiteral("jpg");
    if (mimeType.contains(QLatin1String("png"))) {
        extension = QStringLiteral("png");
    } else if (mimeType.contains(QLatin1String("gif"))) {
        extension = QStringLiteral("gif");
    } else if (mimeType.contains(QLatin1String("webp"))) {
        extension = QStringLiteral("webp");
    }
    return QStringLiteral("pasted.") + extension;
}

QString ChatUploadAcceptance::refusal() const
{
    return notes.isEmpty() ? QStringLiteral("Could not read this file.") : notes.join(QLatin1Char(' '));
}

ChatUploadAcceptance acceptChatUploads(const QList<qint64> &sizes, int pendingCount)
{
    ChatUploadAcceptance result;
    const int room = std::max(0, kChatPendingUploadLimit - pendingCount);
    bool tooLarge = false;
    bool leftOut = false;
    for (int i = 0; i < sizes.size(); ++i) {
        if (sizes[i] > kChatUploadMaxBytes) {
            tooLarge = true;
            continue;
        }
        if (result.accepted.size() < room) {
            result.accepted.append(i);
        } else {
            leftOut = true;
        }
    }
    if (tooLarge) {
        result.notes.append(QStringLiteral("Each file must be 25MB or smaller."));
    }
    if (leftOut || (result.accepted.isEmpty() && pendingCount >= kChatPendingUploadLimit && !sizes.isEmpty())) {
        result.notes.append(QStringLiteral("You can attach up to 8 files."));
    }
    return result;
}

QString unreadableFilesNotice(const QStringList &names)
{
    return QStringLiteral("Could not read ") + names.join(QStringLiteral(", ")) + QLatin1Char('.');
}

QString formatFileSize(qint64 bytes)
{
    if (bytes < 1024) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    double v = 0;
    QString unit;
    if (bytes < 1'048'576) {
        v = double(bytes) / 1024.0;
        unit = QStringLiteral(" KB");
    } else {
        v = double(bytes) / 1'048'576.0;
        unit = QStringLiteral(" MB");
    }
    if (v >= 10) {
        return QString::number(qint64(std::round(v))) + unit;
    }
    return QString::number(v, 'f', 1) + unit;
}

QString chatFileBadgeText(const QString &mimeType, const QString &fileName)
{
    return fileLabel(mimeType, fileName).badge;
}

QString chatFileKindName(const QString &mimeType, const QString &fileName)
{
    return fileLabel(mimeType, fileName).kind;
}

std::optional<QString> voiceChipClock(std::optional<int> seconds)
{
    if (!seconds || *seconds < 0) {
        return std::nullopt;
    }
    return QString::number(*seconds / 60) + QLatin1Char(':') + twoDigits(*seconds % 60);
}

QString recordingClockText(int seconds)
{
    const int s = std::max(0, seconds);
    return twoDigits(s / 60) + QLatin1Char(':') + twoDigits(s % 60);
}

int recordingWaveBarCount(double width)
{
    if (!(width > 0)) {
        return 1;
    }
    return std::clamp(int(std::floor(width / 5.5)), 1, 400);
}

QList<QRectF> recordingWaveRects(const QList<double> &levels, int count, double width, double height)
{
    const QList<double> bars = recordingBars(levels, count);
    QList<QRectF> rects;
    const double total = bars.size() * 5.5 - 2.5;
    const double start = std::max(0.0, (width - total) / 2.0);
    for (int i = 0; i < bars.size(); ++i) {
        const double x = start + i * 5.5 + 1.5;
        const double v = std::clamp(bars[i], 0.0, 1.0);
        const double h = 4 + v * (height - 4);
        rects.append(QRectF(x - 1.5, (height - h) / 2.0, 3, h));
    }
    return rects;
}

double recordingDotOpacity(qint64 elapsedMs)
{
    const qint64 phase = std::max<qint64>(0, elapsedMs) % 1800;
    const double p = phase <= 900 ? phase / 900.0 : (1800 - phase) / 900.0;
    return 0.45 + 0.55 * p;
}

} // namespace vardek::murvex
