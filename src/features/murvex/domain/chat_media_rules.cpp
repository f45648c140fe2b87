/*
 * Computes what the chat's media views show, as functions that keep no state between calls. An
 * attachment is first sorted into a view by its kind, MIME type and name. The size functions then
 * build on each other: the photo and video caps start from the bubble width, and
 * chatPhotoDisplaySize fits pixels into photo, tile and viewer boxes. The voice functions turn
 * player times into a length, position, progress and label. The last group parses byte ranges and
 * derives colours, safe names and launch permission from file names.
 */
#include "features/murvex/domain/chat_media_rules.h"

#include "features/murvex/domain/chat_message_texts.h"
#include "features/murvex/domain/course_chat_timeline.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace vardek::murvex {

namespace {

QString lowerExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name without a dot, or ending in one, has no extension. Only the part after the last dot
    // counts: "a.tar.GZ" gives "gz".
    if (dot < 0 || dot == name.size() - 1) {
        return {};
    }
    return name.mid(dot + 1).toLower();
}

constexpr microseconds kOneSecond{1'000'000};

} // namespace

bool isChatImage(const MurvexAttachment &attachment)
{
    // Either sign is enough. The MIME type is compared in lower case, but `kind` has to match
    // exactly.
    return attachment.kind == u"image" || attachment.mimeType.toLower().startsWith(u"image/");
}

std::optional<MurvexAttachment> firstChatImage(const MurvexMessage &message)
{
    for (const MurvexAttachment &a : message.attachments) {
        if (isChatImage(a)) {
            return a;
        }
    }
    return std::nullopt;
}

std::optional<MurvexAttachment> replyPhotoAttachment(const QList<MurvexMessage> &messages,
                                                     const std::optional<MurvexReply> &reply)
{
    if (!reply || reply->id.isEmpty()) {
        return std::nullopt;
    }
    for (const MurvexMessage &m : messages) {
        // The first message with the quoted id settles the answer, even when it has no image.
        if (m.id == reply->id) {
            return firstChatImage(m);
        }
    }
    return std::nullopt;
}

ChatAttachmentView chatAttachmentView(const MurvexAttachment &attachment)
{
    // The order decides mixed cases: an image MIME type wins over any `kind`, and a recorded-voice
    // name wins over the kind "video".
    if (isChatImage(attachment)) {
        return ChatAttachmentView::photo;
    }
    if (attachment.kind == u"audio" || isRecordedVoiceName(attachment.name)) {
        return ChatAttachmentView::audio;
    }
    if (attachment.kind == u"video") {
        return ChatAttachmentView::video;
    }
    return ChatAttachmentView::file;
}

double chatPhotoCap(double windowWidth)
{
    // The cap drops at the breakpoint: a 500 wide window allows 350, a 600 wide one 330. The
    // bubble width can lower either value.
    const double cap = windowWidth >= 600 ? 330.0 : windowWidth * 0.7;
    return std::min(cap, chatBubbleMaxWidth(windowWidth));
}

QSizeF chatPhotoDisplaySize(double maxHeight, double maxWidth, double pixelHeight, double pixelWidth)
{
    // Unknown or non-positive sides count as 1, which avoids a division by zero. The parameters
    // put height before width, so swapping two arguments compiles and gives a wrong shape.
    const double w = pixelWidth > 0 ? pixelWidth : 1;
    const double h = pixelHeight > 0 ? pixelHeight : 1;
    double scale = 0;
    // An image with both sides under 8 px is blown up until its longer side is 48, without regard
    // to the box: 4 by 2 becomes 48 by 24. Others are fitted inside the box and may grow or
    // shrink: 1600 by 1200 in a 330 by 400 box scales by 0.20625 to 330 by 247.5.
    if (std::max(w, h) < 8) {
        scale = 48.0 / std::max(w, h);
    } else {
        scale = std::min(maxWidth / w, maxHeight / h);
    }
    return {w * scale, h * scale};
}

QSizeF chatOpenedMediaSize(double pixelHeight, double pixelWidth, double screenHeight, double screenWidth)
{
    const double maxW = std::max(1.0, screenWidth * 0.78);
    const double maxH = std::max(1.0, screenHeight * 0.78);
    // A missing side takes the limit of the 78% box, so media with neither side known fills that
    // box. Small media are enlarged: 390 by 195 on a 1000 by 1000 screen doubles to 780 by 390.
    const double w = pixelWidth > 0 ? pixelWidth : maxW;
    const double h = pixelHeight > 0 ? pixelHeight : maxH;
    const double scale = std::min(maxW / w, maxH / h);
    return {w * scale, h * scale};
}

double chatVoiceWidth(double windowWidth)
{
    return std::min(chatPhotoCap(windowWidth), 248.0);
}

QSizeF chatVideoCap(double windowWidth)
{
    if (windowWidth >= 600) {
        return {std::min(chatBubbleMaxWidth(windowWidth), 460.0), 520.0};
    }
    // On narrow windows the height follows the width, so 400 gives 288, until it reaches 420 at a
    // width of about 583.
    return {chatBubbleMaxWidth(windowWidth), std::min(windowWidth * 0.72, 420.0)};
}

QSizeF chatVideoFrame(double windowWidth, int posterWidth, int posterHeight)
{
    const bool usable = posterWidth >= 32 && posterHeight >= 32;
    const QSizeF box = chatVideoCap(windowWidth);
    // 16 and 9 serve only as proportions. Since 16 is not below 8, they take the fitting branch of
    // chatPhotoDisplaySize and not the one for tiny images.
    return chatPhotoDisplaySize(box.height(), box.width(), usable ? posterHeight : 9, usable ? posterWidth : 16);
}

QSizeF chatVideoViewerSize(QSizeF window, std::optional<int> videoWidth, std::optional<int> videoHeight, bool desktop)
{
    double side = 0;
    double topBottom = 0;
    // Margins apply on both sides. A 1200 by 800 desktop window gets 72 at each side and 40 above
    // and below, leaving 1056 by 720, where a 16:9 video becomes 1056 by 594. Other windows use
    // their full area.
    if (desktop && window.width() >= 900) {
        side = std::max(window.width() * 0.06, 64.0);
        topBottom = std::max(window.height() * 0.05, 40.0);
    }
    const double availableW = std::max(1.0, window.width() - 2 * side);
    const double availableH = std::max(1.0, window.height() - 2 * topBottom);
    return chatPhotoDisplaySize(availableH, availableW, videoHeight.value_or(9), videoWidth.value_or(16));
}

double chatFileWidth(double windowWidth)
{
    // The floor of 160 is applied after taking 24 off the bubble width, so a card in a very narrow
    // window can be wider than its bubble allows.
    double width = std::max(chatBubbleMaxWidth(windowWidth) - 24, 160.0);
    if (windowWidth >= 600) {
        width = std::min(width, 360.0);
    }
    return width;
}

QSizeF chatPhotoPlaceholderSize(double windowWidth, bool failed)
{
    return {std::min(chatPhotoCap(windowWidth), 220.0), failed ? 132.0 : 148.0};
}

QString formatMediaClock(microseconds time)
{
    // Part seconds are dropped and negative times show as zero. Minutes don't roll over into
    // hours: 3725 seconds reads "62:05".
    const qint64 seconds = std::max<qint64>(0, time.count() / 1'000'000);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString voiceRateLabel(double rate)
{
    // Whole rates lose their decimals, so 1.0 reads "1×" and 1.5 reads "1.5×".
    if (std::floor(rate) == rate) {
        return QString::number(static_cast<qint64>(rate)) + QStringLiteral("×");
    }
    return QString::number(rate, 'g', 15) + QStringLiteral("×");
}

QString voiceClockLabel(bool playing, microseconds position, microseconds length)
{
    // A note at rest at the start shows its full length; once it plays or has moved, it shows the
    // position. With no known length and no playback the label stays "0:00", whatever the
    // position.
    const microseconds shown = (playing || position >= microseconds(1)) ? position : length;
    if (length > microseconds(0) || playing) {
        return formatMediaClock(shown);
    }
    return QStringLiteral("0:00");
}

std::optional<QString> chatVideoDurationLabel(const MurvexAttachment &attachment, const QString &messageText)
{
    if (attachment.durationSec && *attachment.durationSec >= 1) {
        return formatMediaClock(std::chrono::seconds(*attachment.durationSec));
    }
    return voiceSubmissionClock(messageText);
}

microseconds voiceNoteLength(microseconds playerDuration, microseconds waveformDuration, std::optional<int> durationSec)
{
    // The player's own figure comes first, then the stored seconds, then the waveform. A waveform
    // length is raised to at least one second, so 400 ms counts as 1 s. Zero means that no source
    // knows the length.
    if (playerDuration > microseconds(0)) {
        return playerDuration;
    }
    if (durationSec && *durationSec > 0) {
        return std::chrono::seconds(*durationSec);
    }
    if (waveformDuration < microseconds(1)) {
        return microseconds(0);
    }
    return std::max(waveformDuration, kOneSecond);
}

double nextVoiceRate(double rate)
{
    static constexpr double cycle[] = {1.0, 1.5, 2.0};
    // Comparing doubles exactly works because 1, 1.5 and 2 have exact binary forms. 2 wraps round
    // to 1, and a rate outside the cycle also goes to 1.
    for (int i = 0; i < 3; ++i) {
        if (cycle[i] == rate) {
            return cycle[(i + 1) % 3];
        }
    }
    return 1.0;
}

microseconds voicePlayPosition(microseconds extrapolated, bool startPending, microseconds reported, microseconds shown)
{
    const microseconds larger = std::max(extrapolated, reported);
    // Until the start is confirmed, the position may not fall below the one on screen. With 5 s
    // shown, 0 extrapolated and 4.8 s reported, it stays at 5 s instead of jumping back.
    // Afterwards the larger source counts alone.
    if (startPending && larger < shown) {
        return shown;
    }
    return larger;
}

double voicePlayheadLeft(double progress, double width)
{
    // The shift of 4 applies at both ends: a width of 200 gives -4 at the start, 96 halfway and
    // 196 at the end.
    return std::clamp(progress, 0.0, 1.0) * width - 4;
}

int packedBarWidgets(double width)
{
    if (width <= 2) {
        return 1;
    }
    // Each bar takes 3.5 of width, so 100 gives 28 bars, and the limit of 80 is reached at 280.
    int n = static_cast<int>(std::floor(width / 3.5));
    n = std::clamp(n, 1, 80);
    return std::min(n, static_cast<int>(std::floor(width / 2)));
}

QList<double> voicePackedBars(const QList<double> &levels, int count)
{
    QList<double> bars;
    if (count < 1) {
        return bars;
    }
    bars.reserve(count);
    if (levels.isEmpty()) {
        // Without levels the player draws a flat row at 0.35.
        bars.fill(0.35, count);
        return bars;
    }
    const auto size = levels.size();
    for (int i = 0; i < count; ++i) {
        // Each bar takes the level at the middle of its share, with no averaging. Four levels on
        // two bars pick indexes 1 and 3; two levels on four bars pick 0, 0, 1, 1. The clamp guards
        // the index against rounding.
        const auto index = static_cast<qsizetype>(std::floor((i + 0.5) * double(size) / count));
        bars.append(levels.at(std::clamp<qsizetype>(index, 0, size - 1)));
    }
    return bars;
}

double voiceProgress(microseconds shown, microseconds length)
{
    // Lengths under a millisecond would be truncated to 0 ms below and become a zero divisor.
    if (length < std::chrono::milliseconds(1)) {
        return 0;
    }
    const double ms = std::chrono::duration_cast<std::chrono::milliseconds>(shown).count();
    const double lengthMs = std::chrono::duration_cast<std::chrono::milliseconds>(length).count();
    return std::clamp(ms / lengthMs, 0.0, 1.0);
}

QString chatAudioFileExtension(const QString &mimeType)
{
    if (mimeType.contains(u"wav")) {
        return QStringLiteral("wav");
    }
    if (mimeType.contains(u"mpeg") || mimeType.contains(u"mp3")) {
        return QStringLiteral("mp3");
    }
    return QStringLiteral("m4a");
}

bool chatVideoPlayRestarts(microseconds position, microseconds length)
{
    // An unknown length never restarts. A 10 s video restarts from 9.6 s on, and one of 400 ms or
    // less restarts from any position.
    return length > microseconds(0) && position >= length - std::chrono::milliseconds(400);
}

namespace {

// A run of decimal digits as a non-negative number; none when empty, not digits or too large.
std::optional<qint64> decimal(QByteArrayView digits)
{
    // Eighteen digits stay below 10^18, which fits a qint64, so the sum below can't overflow.
    // Signs and spaces are rejected by the digit test.
    if (digits.isEmpty() || digits.size() > 18) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::optional<ChatByteRange> parseChatContentRange(const QByteArray &header)
{
    const QByteArray text = header.trimmed();
    if (!text.startsWith("bytes ")) {
        return std::nullopt;
    }
    // The views point into `text`, which has to live as long as they are used.
    const QByteArrayView rest = QByteArrayView(text).sliced(6).trimmed();
    const qsizetype dash = rest.indexOf('-');
    const qsizetype slash = rest.indexOf('/');
    if (dash <= 0 || slash <= dash + 1) {
        return std::nullopt;
    }
    const std::optional<qint64> first = decimal(rest.first(dash));
    const std::optional<qint64> last = decimal(rest.sliced(dash + 1, slash - dash - 1));
    if (!first || !last || *first > *last) {
        return std::nullopt;
    }
    ChatByteRange range{*first, *last, std::nullopt};
    const QByteArrayView total = rest.sliced(slash + 1);
    if (total != "*") {
        range.total = decimal(total);
        // Positions count from zero, so a last byte of 1023 needs a total of at least 1024. With
        // "*" the total stays unset and this test is skipped.
        if (!range.total || *last >= *range.total) {
            return std::nullopt;
        }
    }
    return range;
}

quint32 chatFileBadgeColor(const QString &mimeType, const QString &title)
{
    // The extension decides first, and the MIME type matters only for PDF. A "docx" name with a
    // PDF type keeps the document colour, while a "zip" name with that type gets the PDF colour.
    const QString ext = lowerExtension(title);
    if (ext == u"ppt" || ext == u"pptx") {
        return 0xFFD24726;
    }
    if (ext == u"doc" || ext == u"docx" || ext == u"rtf" || ext == u"odt") {
        return 0xFF2B579A;
    }
    if (ext == u"xls" || ext == u"xlsx" || ext == u"csv" || ext == u"ods") {
        return 0xFF217346;
    }
    if (ext == u"pdf" || mimeType.toLower() == u"application/pdf") {
        return 0xFFE5252A;
    }
    if (ext == u"zip" || ext == u"rar" || ext == u"7z") {
        return 0xFF5F6B7A;
    }
    return 0xFF3D4F66;
}

QString chatSafeFileName(const QString &title)
{
    if (title.isEmpty() || title == u"." || title == u"..") {
        return QStringLiteral("file");
    }
    static const QString reserved = QStringLiteral("\\/:*?\"<>|");
    QString name;
    name.reserve(title.size());
    for (const QChar c : title) {
        // Format characters are replaced along with controls because some, such as direction
        // overrides, make a name display in another order than it is stored.
        const bool control = c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
                             || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        name.append(control || reserved.contains(c) ? QLatin1Char('_') : c);
    }
    if (name.startsWith(QLatin1Char('.'))) {
        name[0] = QLatin1Char('_');
    }
    constexpr qsizetype kLimit = 200;
    // The limit counts UTF-8 bytes and not characters, so a name in a non-Latin script reaches it
    // with fewer characters.
    if (name.toUtf8().size() <= kLimit) {
        return name;
    }
    QString ext;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // An extension is kept only up to 16 characters after the dot; a longer tail is cut like the
    // rest of the name. For 300 letters plus ".pdf", `room` is 196 and the result is exactly 200
    // bytes.
    if (dot > 0 && name.size() - dot <= 17) {
        ext = name.mid(dot);
        name.truncate(dot);
    }
    const qsizetype room = kLimit - ext.toUtf8().size();
    // Cut whole code points until the base fits.
    while (!name.isEmpty() && name.toUtf8().size() > room) {
        name.chop(name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1);
    }
    if (name.isEmpty()) {
        name = QStringLiteral("file");
    }
    return name + ext;
}

bool chatFileMayLaunch(const QString &fileName)
{
    static const QSet<QString> allowed = {
        // documents
        QStringLiteral("pdf"), QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("odt"), QStringLiteral("rtf"),
        QStringLiteral("xls"), QStringLiteral("xlsx"), QStringLiteral("ods"), QStringLiteral("ppt"), QStringLiteral("pptx"),
        QStringLiteral("odp"), QStringLiteral("epub"),
        // plain text
        QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("md"), QStringLiteral("log"),
        // pictures
        QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"), QStringLiteral("webp"),
        QStringLiteral("bmp"), QStringLiteral("heic"), QStringLiteral("tif"), QStringLiteral("tiff"),
        // sound and video
        QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aac"), QStringLiteral("wav"), QStringLiteral("ogg"),
        QStringLiteral("oga"), QStringLiteral("opus"), QStringLiteral("flac"), QStringLiteral("mp4"), QStringLiteral("m4v"),
        QStringLiteral("mov"), QStringLiteral("webm"), QStringLiteral("mkv"), QStringLiteral("avi"),
        // archives
        QStringLiteral("zip"), QStringLiteral("tar"), QStringLiteral("gz"), QStringLiteral("tgz"), QStringLiteral("bz2"),
        QStringLiteral("xz"), QStringLiteral("7z"), QStringLiteral("rar"),
    };
    // Only the last extension counts, in any case: "notes.PDF" passes and "notes.pdf.exe" doesn't.
    // A name without an extension gives an empty string, which the set doesn't hold.
    return allowed.contains(lowerExtension(fileName));
}

} // namespace vardek::murvex
