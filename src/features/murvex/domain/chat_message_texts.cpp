/*
 * Turns messages, attachments and quoted replies into short display texts. Message texts start at
 * visibleChatText, which hides a voice-submission header when audio or video is attached;
 * replyCaption builds on it and falls back to a label for the first attachment. File names pass
 * through readableChatFileName, which strips storage prefixes, and end as a general word chosen by
 * extension when nothing readable is left. chatQuoteOf and resolveChatReply use the same captions
 * to fill in replies.
 */
#include "features/murvex/domain/chat_message_texts.h"

#include <QRegularExpression>

namespace vardek::murvex {

namespace {

const QRegularExpression &voiceHeader()
{
    static const QRegularExpression p(QStringLiteral(R"(^\[Voice submission - duration \d+:\d{2}\])"),
                                      QRegularExpression::CaseInsensitiveOption);
    return p;
}

// Not tied to the start of the text as voiceHeader is, so a clock is found anywhere; group 1 holds
// it, such as "3:07".
const QRegularExpression &voiceClock()
{
    static const QRegularExpression p(QStringLiteral(R"(\[Voice submission - duration (\d+:\d{2})\])"),
                                      QRegularExpression::CaseInsensitiveOption);
    return p;
}

// Expects a lower-cased name, since the comparison is case-sensitive.
bool isImageFileName(const QString &lower)
{
    for (const char *ext : {".jpg", ".jpeg", ".png", ".gif", ".webp", ".heic"}) {
        if (lower.endsWith(QLatin1String(ext))) {
            return true;
        }
    }
    return false;
}

bool isVideoFileName(const QString &lower)
{
    for (const char *ext : {".mp4", ".mov", ".webm", ".mkv"}) {
        if (lower.endsWith(QLatin1String(ext))) {
            return true;
        }
    }
    return false;
}

// Gives what follows the last slash, "c.pdf" for "a/b/c.pdf"; a text ending in a slash gives an
// empty string.
QString lastSegmentTrimmed(const QString &text)
{
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    return (slash < 0 ? text : text.mid(slash + 1)).trimmed();
}

bool hasSpaceOrLineFeed(const QString &text)
{
    return text.contains(QLatin1Char(' ')) || text.contains(QLatin1Char('\n'));
}

} // namespace

QString visibleChatText(const MurvexMessage &message)
{
    // The zero-width space is not white space to trimmed(), so it is removed first; a text made
    // only of such characters then counts as empty.
    const QString text = QString(message.content).remove(QChar(0x200B)).trimmed();
    if (text.isEmpty()) {
        return QString();
    }
    const bool header = voiceHeader().match(text).hasMatch();
    bool audio = false;
    bool video = false;
    for (const MurvexAttachment &a : message.attachments) {
        audio = audio || isChatAudio(a);
        video = video || isChatVideo(a);
    }
    // Audio is tested before video: with both attached, a text with the header is hidden whole,
    // while a video alone keeps the caption below the header. Without a matching attachment the
    // header stays visible.
    if (audio && header) {
        return QString();
    }
    if (video && header) {
        return captionAfterVoiceSubmission(text);
    }
    return text;
}

bool isVoiceSubmissionText(const QString &text)
{
    return voiceHeader().match(text.trimmed()).hasMatch();
}

QString captionAfterVoiceSubmission(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\\r?\\n"));
    // "[Voice submission - duration 0:42]", "You" and "Hello" on three lines give "Hello". A text
    // without the header goes through the same line clean-up.
    QString rest = text.trimmed();
    const auto match = voiceHeader().match(rest);
    if (match.hasMatch()) {
        rest.remove(match.capturedStart(), match.capturedLength());
    }
    QStringList lines;
    for (const QString &line : rest.split(lineBreak)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) {
            lines.append(trimmed);
        }
    }
    // Only a first line that is exactly "you", in any case, is dropped; a later one belongs to the
    // caption.
    if (!lines.isEmpty() && lines.first().toLower() == QLatin1String("you")) {
        lines.removeFirst();
    }
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> voiceSubmissionClock(const QString &text)
{
    const auto match = voiceClock().match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1);
}

bool isVoiceOnlyMessage(const MurvexMessage &message)
{
    // A message without attachments is not voice-only, even when its text is empty. One attachment
    // that is not audio also makes the answer no.
    if (!visibleChatText(message).isEmpty() || message.attachments.isEmpty()) {
        return false;
    }
    for (const MurvexAttachment &a : message.attachments) {
        if (!isChatAudio(a)) {
            return false;
        }
    }
    return true;
}

QString replyCaption(const MurvexMessage &message, int max)
{
    // Tested first, so that a deleted message's remaining text or files do not reach the caption.
    if (message.deletedAt) {
        return QStringLiteral("Message deleted");
    }
    const QString text = renderChatMentions(visibleChatText(message));
    if (!text.isEmpty()) {
        // Cutting by code points keeps surrogate pairs whole. With max 140, a text of 140 points
        // stays as it is and one of 141 becomes 140 points and an ellipsis.
        const QList<uint> points = text.toUcs4();
        if (points.size() <= max) {
            return text;
        }
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), max) + QChar(0x2026);
    }
    if (message.attachments.isEmpty()) {
        return QStringLiteral("Message");
    }
    return attachmentReplyLabel(message.attachments.first());
}

QString attachmentReplyLabel(const MurvexAttachment &a)
{
    // Has to come before mediaReplyLabel, which would call a GIF "Photo".
    if (a.mimeType.toLower() == QLatin1String("image/gif") || a.name.toLower().endsWith(QLatin1String(".gif"))) {
        return QStringLiteral("GIF");
    }
    // Also asked before mediaReplyLabel: a recording whose name ends in ".webm" would otherwise be
    // labelled "Video".
    if (isRecordedVoice(a)) {
        return QStringLiteral("Voice message");
    }
    if (auto media = mediaReplyLabel(a)) {
        return *media;
    }
    if (isChatAudio(a)) {
        return QStringLiteral("Audio");
    }
    return chatFileTitle(a);
}

std::optional<QString> mediaReplyLabel(const MurvexAttachment &a)
{
    const QString kind = a.kind.toLower();
    const QString mime = a.mimeType.toLower();
    const QString name = a.name.toLower();
    // Kind, MIME type or extension is enough alone, and images are tested first: kind "video" with
    // the name "a.png" gives "Photo".
    if (kind == QLatin1String("image") || mime.startsWith(QLatin1String("image/")) || isImageFileName(name)) {
        return QStringLiteral("Photo");
    }
    if (kind == QLatin1String("video") || mime.startsWith(QLatin1String("video/")) || isVideoFileName(name)) {
        return QStringLiteral("Video");
    }
    return std::nullopt;
}

QString chatFileTitle(const MurvexAttachment &a)
{
    // The name is preferred, then the storage key. An empty result from readableChatFileName means
    // that nothing fit to show was found, and the last resort is a word for the file type.
    if (!a.name.isEmpty()) {
        const QString readable = readableChatFileName(a.name);
        if (!readable.isEmpty()) {
            return readable;
        }
    }
    if (!a.storageKey.isEmpty()) {
        const QString readable = readableChatFileName(a.storageKey);
        if (!readable.isEmpty()) {
            return readable;
        }
    }
    return friendlyChatFileTitle(a.name, a.storageKey);
}

QString readableChatFileName(const QString &nameOrKey)
{
    // The two prefixes are stripped in turn: "12_345_notes.pdf" becomes "notes.pdf", and a number,
    // an underscore and a UUID before the name go the same way.
    static const QRegularExpression numeric(QStringLiteral(R"(^\d+_\d+_)"));
    static const QRegularExpression identifier(
        QStringLiteral(R"(^\d+_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}[_-]?)"),
        QRegularExpression::CaseInsensitiveOption);
    QString s = lastSegmentTrimmed(nameOrKey);
    if (s.isEmpty()) {
        return QString();
    }
    if (auto m = numeric.match(s); m.hasMatch()) {
        s.remove(0, m.capturedLength());
    }
    if (auto m = identifier.match(s); m.hasMatch()) {
        s.remove(0, m.capturedLength());
    }
    // Only an extension such as ".pdf" is left, which is no title.
    if (s.startsWith(QLatin1Char('.'))) {
        return QString();
    }
    const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
    // A readable name needs a dot with something other than spaces before it, and must not itself
    // look like a storage id.
    if (dot < 0 || s.left(dot).trimmed().isEmpty() || looksLikeStorageId(s)) {
        return QString();
    }
    return s;
}

QString friendlyChatFileTitle(const QString &name, const QString &storageKey)
{
    static const QRegularExpression extension(QStringLiteral(R"(\.([a-z0-9]{1,5})(?:\s|$))"),
                                              QRegularExpression::CaseInsensitiveOption);
    // The name stands before the key, so its extension is found first: "report.docx" with the key
    // "x.pdf" gives "Word". The space between them lets the pattern see where the name ends.
    const QString text = (name + QLatin1Char(' ') + storageKey).toLower();
    const auto match = extension.match(text);
    const QString ext = match.hasMatch() ? match.captured(1) : QString();
    if (ext == QLatin1String("ppt") || ext == QLatin1String("pptx")) {
        return QStringLiteral("PowerPoint");
    }
    if (ext == QLatin1String("doc") || ext == QLatin1String("docx")) {
        return QStringLiteral("Word");
    }
    if (ext == QLatin1String("xls") || ext == QLatin1String("xlsx") || ext == QLatin1String("csv")) {
        return QStringLiteral("Excel");
    }
    if (ext == QLatin1String("pdf")) {
        return QStringLiteral("PDF");
    }
    if (ext == QLatin1String("zip") || ext == QLatin1String("rar") || ext == QLatin1String("7z")) {
        return QStringLiteral("Archive");
    }
    return QStringLiteral("Document");
}

std::optional<QString> mediaLabelForFileName(const QString &text)
{
    const QString s = text.trimmed().toLower();
    // A text with a space or line feed is taken for ordinary words: "photo.png" gives "Photo", but
    // "see photo.png" gives no label.
    if (s.isEmpty() || hasSpaceOrLineFeed(s)) {
        return std::nullopt;
    }
    if (s.endsWith(QLatin1String(".gif"))) {
        return QStringLiteral("GIF");
    }
    // GIF and voice names are tested before the image and video endings, which they may share, in
    // the same order as in attachmentReplyLabel.
    if (isRecordedVoiceName(s)) {
        return QStringLiteral("Voice message");
    }
    if (isImageFileName(s)) {
        return QStringLiteral("Photo");
    }
    if (isVideoFileName(s)) {
        return QStringLiteral("Video");
    }
    return std::nullopt;
}

std::optional<QString> storedFileQuoteLabel(const QString &text)
{
    const QString s = text.trimmed();
    if (s.isEmpty() || hasSpaceOrLineFeed(s)) {
        return std::nullopt;
    }
    if (auto media = mediaLabelForFileName(s)) {
        return media;
    }
    // Only a text that looks like a storage id is replaced by a file title. Other single words
    // give nothing, and quoteText then shows them as text.
    if (looksLikeStorageId(s)) {
        const QString readable = readableChatFileName(s);
        if (!readable.isEmpty()) {
            if (auto media = mediaLabelForFileName(readable)) {
                return media;
            }
        }
        return friendlyChatFileTitle(s, s);
    }
    return std::nullopt;
}

QString quoteName(const MurvexReply &reply)
{
    if (reply.role == QLatin1String("assistant")) {
        return QStringLiteral("Tutor");
    }
    return reply.senderName.value_or(QString());
}

QString quoteText(const MurvexReply &reply)
{
    // A deleted reply shows no text even when it still carries a snippet.
    if (reply.deletedAt) {
        return QString();
    }
    const QString s = reply.snippet.value_or(QString()).trimmed();
    if (isRecordedVoiceName(s) || isVoiceSubmissionText(s)) {
        return QStringLiteral("Voice message");
    }
    if (reply.hasAttachment) {
        if (auto media = mediaLabelForFileName(s)) {
            return *media;
        }
        const QString readable = readableChatFileName(s);
        // The readable name is used only when stripping changed something: "12_345_notes.pdf" is
        // shown as "notes.pdf". An unchanged name goes on to the tests below.
        if (!readable.isEmpty() && readable != lastSegmentTrimmed(s)) {
            return readable;
        }
        if (looksLikeStorageId(s)) {
            return friendlyChatFileTitle(s, s);
        }
    } else if (auto label = storedFileQuoteLabel(s)) {
        return *label;
    }
    return renderChatMentions(s);
}

MurvexReply chatQuoteOf(const MurvexMessage &message)
{
    MurvexReply reply;
    reply.id = message.id;
    reply.role = message.role;
    reply.senderName = message.senderName;
    reply.senderExternalSubject = message.senderUserId;
    // Left empty here because replyCaption would answer "Message deleted" as if it were the
    // snippet.
    reply.snippet = message.deletedAt ? QString() : replyCaption(message);
    reply.deletedAt = message.deletedAt;
    reply.hasAttachment = !message.attachments.isEmpty();
    return reply;
}

MurvexReply resolveChatReply(const MurvexReply &reply, const MurvexMessage &quoted)
{
    // A message with another id says nothing about this reply, which is returned unchanged.
    if (quoted.id != reply.id) {
        return reply;
    }
    MurvexReply resolved = reply;
    if (quoted.deletedAt) {
        resolved.deletedAt = quoted.deletedAt;
        resolved.snippet = QString();
        resolved.hasAttachment = false;
    } else if (!resolved.deletedAt && resolved.snippet.value_or(QString()).trimmed().isEmpty()) {
        // Snippet and attachment flag are taken together, because quoteText reads the snippet
        // differently depending on the flag.
        const MurvexReply summary = chatQuoteOf(quoted);
        resolved.snippet = summary.snippet;
        resolved.hasAttachment = summary.hasAttachment;
    }
    // The remaining gaps are filled one by one, for deleted messages too; values the reply already
    // has are kept, and a sender name of spaces counts as missing.
    if (!resolved.role) {
        resolved.role = quoted.role;
    }
    if (!resolved.senderName || resolved.senderName->trimmed().isEmpty()) {
        resolved.senderName = quoted.senderName;
    }
    if (!resolved.senderExternalSubject) {
        resolved.senderExternalSubject = quoted.senderUserId;
    }
    return resolved;
}

} // namespace vardek::murvex
