/*
 * Turns a message into flags for its bubble and derives the look, menus and draft card texts from
 * plain values. classifyChatBubble comes first: fill, border, shadow, tail and name read its
 * result instead of the message. The menu is built from the message and the permitted actions, and
 * its entries then determine the height that the placement needs. No function here changes its
 * arguments.
 */
#include "features/murvex/domain/chat_bubble_rules.h"

#include "features/murvex/domain/chat_message_texts.h"

#include <algorithm>

namespace vardek::murvex {

namespace {

// The type is lowered before the comparison, so the prefix must be given in lower case.
bool mimeStarts(const MurvexAttachment &a, QLatin1String prefix)
{
    return a.mimeType.toLower().startsWith(prefix);
}

bool isPhotoAudioVoiceOrVideo(const MurvexAttachment &a)
{
    return isChatImage(a) || a.kind == QLatin1String("audio") || mimeStarts(a, QLatin1String("audio/")) || isRecordedVoice(a)
           || a.kind == QLatin1String("video") || mimeStarts(a, QLatin1String("video/"));
}

} // namespace

const QStringList &chatQuickReactions()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList six{QStringLiteral("👍"), QStringLiteral("❤️"), QStringLiteral("😂"),
                                 QStringLiteral("😮"), QStringLiteral("😢"), QStringLiteral("🙏")};
    return six;
}

ChatBubbleClass classifyChatBubble(const MurvexMessage &m, bool mine)
{
    ChatBubbleClass c;
    c.assistant = m.isTutor();
    c.deleted = m.isDeleted();
    const bool blank = m.content.trimmed().isEmpty();
    // An empty bubble returns early with only the assistant and empty flags possibly set. A
    // deleted message is not empty even without content, so its bubble still appears.
    if (!c.deleted && blank && m.attachments.isEmpty()) {
        c.empty = true;
        return c;
    }
    c.displayName = c.assistant ? QStringLiteral("Tutor") : m.senderName.value_or(QString());
    // Uses the visible text, while photoOnly below tests the raw content. One attachment that is a
    // photo, audio, voice or video is enough to rule this out.
    c.documentOnly = !c.deleted && visibleChatText(m).isEmpty() && !m.attachments.isEmpty()
                     && std::none_of(m.attachments.begin(), m.attachments.end(), isPhotoAudioVoiceOrVideo);
    c.fileBatch = c.documentOnly && m.attachments.size() > 1;
    c.hasPhoto = !c.deleted && std::any_of(m.attachments.begin(), m.attachments.end(), isChatImage);
    // The hasPhoto test is needed because all_of is true for an empty list; it also keeps deleted
    // messages out.
    c.photoOnly = c.hasPhoto && blank && std::all_of(m.attachments.begin(), m.attachments.end(), isChatImage);
    c.hasVideo = !c.deleted && std::any_of(m.attachments.begin(), m.attachments.end(), isChatVideo);
    c.failureShown = m.failed && !c.deleted;
    c.ownTint = mine && !c.deleted && !c.photoOnly && !c.hasVideo;
    return c;
}

ChatBubbleFill chatBubbleFill(const ChatBubbleClass &c, bool highlighted)
{
    if (c.deleted) {
        return ChatBubbleFill::deleted;
    }
    if (c.photoOnly || c.hasVideo || c.fileBatch) {
        return ChatBubbleFill::transparent;
    }
    // The own tint wins over the highlight, so a highlighted own bubble shows its state through
    // the border.
    if (c.ownTint) {
        return ChatBubbleFill::own;
    }
    return highlighted ? ChatBubbleFill::highlighted : ChatBubbleFill::surface;
}

ChatBubbleBorder chatBubbleBorder(const ChatBubbleClass &c, bool highlighted)
{
    if (c.deleted) {
        return ChatBubbleBorder::deleted;
    }
    // Tested before the failure, so a highlighted message that failed shows the highlight border.
    if (highlighted) {
        return ChatBubbleBorder::highlighted;
    }
    return c.failureShown ? ChatBubbleBorder::failed : ChatBubbleBorder::none;
}

bool chatBubbleHasShadow(const ChatBubbleClass &c, bool highlighted)
{
    return !(c.photoOnly || c.hasVideo || c.fileBatch || highlighted);
}

bool chatBubbleHasTail(const ChatBubbleClass &c, bool endsRun)
{
    // Photo-only bubbles keep their tail although they have a transparent fill and no shadow.
    return endsRun && !c.hasVideo && !c.fileBatch;
}

bool chatBubbleHoverSuppressed(const MurvexMessage &message)
{
    return message.isDeleted() || message.isTutor() || !message.attachments.isEmpty();
}

bool chatBubbleShowsName(const ChatBubbleClass &c, bool mine, bool startsRun)
{
    return !mine && startsRun && !c.displayName.isEmpty();
}

QList<ChatMenuEntry> chatBubbleMenu(const MurvexMessage &m, const ChatBubbleActions &actions, bool photo, bool selecting)
{
    QList<ChatMenuEntry> out;
    // While selecting there is no menu, not even the Select entry that is otherwise unconditional.
    if (selecting) {
        return out;
    }
    const bool deleted = m.isDeleted();
    if (!deleted && actions.react) {
        out.append({QString::fromLatin1(kChatReactionRow), QString(), false});
    }
    if (actions.reply) {
        out.append({QStringLiteral("reply"), QStringLiteral("Reply"), false});
    }
    out.append({QStringLiteral("select"), QStringLiteral("Select"), false});
    if (actions.edit) {
        out.append({QStringLiteral("edit"), QStringLiteral("Edit"), false});
    }
    if (!deleted && !visibleChatText(m).isEmpty()) {
        out.append({QStringLiteral("copy"), QStringLiteral("Copy"), false});
    }
    // A photo is removed alone only if something remains: another attachment or some text. For a
    // single photo without a caption, the entry falls back to deleting the message, if that is
    // permitted.
    const bool deletePhoto = photo && actions.removeAttachment
                             && (m.attachments.size() > 1 || !m.content.trimmed().isEmpty());
    if (deletePhoto) {
        out.append({QStringLiteral("delete-photo"), QStringLiteral("Delete"), true});
    } else if (actions.remove) {
        // The longer label tells the user that all attachments go. A photo's own menu keeps the
        // short one.
        const bool many = !photo && m.attachments.size() > 1;
        out.append({QStringLiteral("delete"), many ? QStringLiteral("Delete message") : QStringLiteral("Delete"), true});
    }
    return out;
}

std::optional<QString> chatReactionOfChoice(const QString &value)
{
    if (!value.startsWith(QLatin1String("react:"))) {
        return std::nullopt;
    }
    // Skips the six characters of "react:", so "react:" with nothing after it gives no reaction.
    const QString emoji = value.mid(6);
    if (emoji.isEmpty()) {
        return std::nullopt;
    }
    return emoji;
}

double chatMenuHeight(const QList<ChatMenuEntry> &entries)
{
    double height = 0;
    for (const ChatMenuEntry &e : entries) {
        // The reaction row is taller than the others: with four more entries the menu is 52 + 4 *
        // 42 = 220 high.
        height += e.value == QLatin1String(kChatReactionRow) ? 52 : 42;
    }
    return height;
}

// Prefers the place below the bubble and moves above only if below overflows and above fits. With
// no insets, an overlay 600 high, a bubble from 450 to 500 and a menu of 220, below would end at
// 726, past 592, so the top becomes 450 - 220 - 6 = 224.
QPointF chatMenuPosition(const QRectF &bubble, const QSizeF &overlay, const ChatInsets &insets, bool mine,
                         const QList<ChatMenuEntry> &entries)
{
    const double h = chatMenuHeight(entries);
    double left = mine ? bubble.right() - kChatMenuWidth : bubble.left();
    const double minLeft = insets.left + 8;
    const double maxLeft = overlay.width() - insets.right - kChatMenuWidth - 8;
    // std::clamp requires ordered bounds, so an overlay too narrow for the menu pins it to the
    // left margin.
    left = minLeft <= maxLeft ? std::clamp(left, minLeft, maxLeft) : minLeft;

    double top = bubble.bottom() + 6;
    if (top + h > overlay.height() - insets.bottom - 8) {
        const double above = bubble.top() - h - 6;
        if (above >= insets.top + 8) {
            top = above;
        }
    }
    const double minTop = insets.top + 8;
    const double maxTop = overlay.height() - insets.bottom - h - 8;
    // If the menu is taller than the free space, the bounds cross and the place below the bubble
    // stays as it is.
    if (minTop <= maxTop) {
        top = std::clamp(top, minTop, maxTop);
    }
    return QPointF(left, top);
}

QString chatReactionChipText(const QString &emoji, int count)
{
    return count > 1 ? emoji + QLatin1Char(' ') + QString::number(count) : emoji;
}

QString chatReactionChipTooltip(const QStringList &names)
{
    return names.join(QStringLiteral(", "));
}

ChatDraftButtons chatDraftButtons(bool busy, const QString &text)
{
    // A blank draft can still be discarded; being busy disables both buttons.
    return ChatDraftButtons{!busy && !text.trimmed().isEmpty(), !busy};
}

QString chatDraftQuoteLine(const MurvexReply &reply)
{
    const QString text = quoteText(reply);
    return text.isEmpty() ? quoteName(reply) : quoteName(reply) + QStringLiteral(": ") + text;
}

QString chatDraftAttachmentLine(const QList<MurvexAttachment> &attachments)
{
    QStringList names;
    for (const MurvexAttachment &a : attachments) {
        if (!a.name.trimmed().isEmpty()) {
            names << a.name;
        }
    }
    return names.join(QStringLiteral(", "));
}

QString chatDraftFieldAfterUpdate(const MurvexMessage &shown, const MurvexMessage &next, const QString &fieldText)
{
    // The field follows the service for another draft or while the user has not edited it. If "Hi"
    // was shown and the field holds "Hi!", an update to "Hello" keeps "Hi!".
    if (next.id != shown.id || fieldText == shown.content) {
        return next.content;
    }
    return fieldText;
}

} // namespace vardek::murvex
