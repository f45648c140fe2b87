/*
 * Decides whether the composer's content can be sent and whether a typing signal is due. The send
 * check returns an outcome with the encoded text, and notice() turns a refusal into words for the
 * user.
 */
#include "features/murvex/domain/chat_composer_rules.h"

namespace vardek::murvex {

QString ComposerSendCheck::notice() const
{
    switch (outcome) {
    case Outcome::tooLong: return QStringLiteral("That message is too long.");
    case Outcome::waitForUploads: return QStringLiteral("Wait for files to finish uploading.");
    case Outcome::stillUploading: return QStringLiteral("A file is still uploading.");
    case Outcome::send:
    case Outcome::nothing: break;
    }
    return QString();
}

ComposerSendCheck checkComposerSend(const QString &fieldText, const QList<ChatMentionMark> &marks, bool anyUnfinished,
                                    const QStringList &attachmentKeys)
{
    ComposerSendCheck check;
    // Tested before encoding, so encoded stays empty for this outcome.
    if (anyUnfinished) {
        check.outcome = ComposerSendCheck::Outcome::waitForUploads;
        return check;
    }
    check.encoded = encodeChatMentions(fieldText.trimmed(), marks);
    // Mention tokens count towards the limit, so a field text under 4000 units can still be too
    // long; exactly 4000 passes.
    if (check.encoded.size() > kChatMessageMaxLength) {
        check.outcome = ComposerSendCheck::Outcome::tooLong;
        return check;
    }
    if (check.encoded.isEmpty() && attachmentKeys.isEmpty()) {
        check.outcome = ComposerSendCheck::Outcome::nothing;
        return check;
    }
    for (const QString &key : attachmentKeys) {
        // A key with this prefix refuses the whole message, even if the other attachments are
        // ready.
        if (key.startsWith(QLatin1String("local-file-"))) {
            check.outcome = ComposerSendCheck::Outcome::stillUploading;
            return check;
        }
    }
    check.outcome = ComposerSendCheck::Outcome::send;
    return check;
}

bool typingSignalDue(const QString &fieldText, const std::optional<QDateTime> &lastSignal, const QDateTime &now)
{
    if (fieldText.trimmed().isEmpty()) {
        return false;
    }
    // The first signal is due at once, later ones from exactly 3000 ms after the last.
    return !lastSignal || lastSignal->msecsTo(now) >= kTypingSignalIntervalMs;
}

} // namespace vardek::murvex
