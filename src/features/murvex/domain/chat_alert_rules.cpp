/*
 * Decides whether a chat event raises an alert and builds its wording. One rule filters by event
 * type, message state, viewer and open conversation; another looks for a reason that lets a
 * message through a muted chat. Both turn away quiet messages, and neither calls the other. The
 * texts join a sender label with a shortened preview, an attachment phrase or the words for the
 * mute break.
 */
#include "features/murvex/domain/chat_alert_rules.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace vardek::murvex {

namespace {

// Both decisions share this test, so a message in one of these states neither alerts nor breaks a
// mute.
bool isQuiet(const MurvexMessage &m)
{
    return m.isLocal() || m.pending || m.failed || m.deletedAt || m.status == QLatin1String("assistant.thinking");
}

// The longest start of the text of at most `limit` UTF-16 units that ends between two grapheme
// clusters: no surrogate pair, flag or joined emoji is cut in two.
QString cutAtCluster(const QString &text, qsizetype limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(limit);
    if (!finder.isAtBoundary()) {
        finder.toPreviousBoundary();
    }
    // The finder reports -1 when it has no valid position, and left() with a negative length would
    // return the whole text, hence the floor of 0.
    return text.left(std::max<qsizetype>(0, finder.position()));
}

// The rendered text, trimmed, white-space runs as one space, cut to 140 characters.
QString previewText(const MurvexMessage &message)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString text = renderChatMentions(message.content).trimmed();
    text.replace(spaces, QStringLiteral(" "));
    if (text.size() > 140) {
        // 137 units plus three dots stay within 140. A cluster that straddles unit 137 is dropped
        // whole, so the result can be shorter.
        text = cutAtCluster(text, 137) + QStringLiteral("...");
    }
    return text;
}

} // namespace

bool shouldShowCourseChatAlert(const QString &conversationId, const QString &eventType, const MurvexMessage &message,
                               const std::optional<QString> &openConversationId,
                               const std::optional<QString> &viewerId, bool viewerIsStaff)
{
    if (eventType != QLatin1String("message.new") && eventType != QLatin1String("message.updated")) {
        return false;
    }
    if (conversationId.isEmpty() || isQuiet(message)) {
        return false;
    }
    // A message awaiting approval alerts staff only.
    if (message.status == QLatin1String("pending_approval") && !viewerIsStaff) {
        return false;
    }
    // Without a viewer id this test is skipped, and no message counts as the viewer's own.
    if (viewerId && message.senderUserId == *viewerId) {
        return false;
    }
    return !(openConversationId && *openConversationId == conversationId);
}

// The first matching reason wins: a message that both mentions the viewer and replies to them
// gives mention.
std::optional<ChatMuteBreak> courseChatMuteBreak(const MurvexMessage &message, const std::optional<QString> &viewerId,
                                                 bool senderIsStaff)
{
    if (isQuiet(message) || message.isPendingApproval() || message.isMine(viewerId)) {
        return std::nullopt;
    }
    const ParsedChatMentions mentions = message.mentions();
    const QString viewer = viewerId.value_or(QString()).trimmed();
    // A blank viewer must skip both tests, because a reply without a sender subject also reads as
    // blank and would match.
    if (!viewer.isEmpty()) {
        if (mentions.userIds.contains(viewer)) {
            return ChatMuteBreak::mention;
        }
        if (message.replyTo && message.replyTo->senderExternalSubject.value_or(QString()).trimmed() == viewer) {
            return ChatMuteBreak::reply;
        }
    }
    // Counts only when the sender is staff, and works without a viewer id.
    if (mentions.everyone && senderIsStaff) {
        return ChatMuteBreak::everyone;
    }
    return std::nullopt;
}

QString courseChatAlertSender(const MurvexMessage &message)
{
    if (message.isTutor()) {
        return QStringLiteral("Tutor");
    }
    const QString name = message.senderName.value_or(QString()).trimmed();
    return name.isEmpty() ? QStringLiteral("Someone") : name;
}

QString courseChatAlertPreview(const MurvexMessage &message)
{
    const QString text = previewText(message);
    if (!text.isEmpty()) {
        return text;
    }
    return message.attachments.isEmpty() ? QString() : QStringLiteral("sent an attachment");
}

QString courseChatAlertBody(const MurvexMessage &message)
{
    const QString sender = courseChatAlertSender(message);
    const QString text = previewText(message);
    if (!text.isEmpty()) {
        return sender + QStringLiteral(": ") + text;
    }
    // Unlike the preview, the body always has a sender label, which stands alone when there is
    // neither text nor attachment.
    return message.attachments.isEmpty() ? sender : sender + QStringLiteral(" sent an attachment");
}

QString muteBreakWords(ChatMuteBreak reason)
{
    switch (reason) {
    case ChatMuteBreak::mention: return QStringLiteral("mentioned you");
    case ChatMuteBreak::reply: return QStringLiteral("replied to you");
    case ChatMuteBreak::everyone: return QStringLiteral("mentioned everyone");
    }
    // Reached only for a value outside the enumerators.
    return QString();
}

QString courseChatMuteBreakBody(const QString &sender, ChatMuteBreak reason)
{
    return sender + QLatin1Char(' ') + muteBreakWords(reason);
}

} // namespace vardek::murvex
