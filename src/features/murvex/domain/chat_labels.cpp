/*
 * Turns names, times, message states and unread counts into the short texts the chat views show.
 * The functions share no changing state and can be called in any order; chatMetaLabel builds on
 * clockLabel, and initialsFor on firstClusters. The badge and its spoken label read the same
 * unread record separately, so a change to one usually needs the other checked.
 */
#include "features/murvex/domain/chat_labels.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace vardek::murvex {

namespace {

QString firstClusters(const QString &word, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        // The finder answers -1 past the last cluster, so a word shorter than `count` comes back
        // whole.
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) {
            break;
        }
        end = next;
    }
    return word.left(end);
}

} // namespace

QString initialsFor(const QString &name)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // Trimming and skipping empty parts means each part has a first character, which the at(0)
    // calls below need. "study group" gives "SG", and "study" alone gives "ST".
    const QStringList parts = name.trimmed().split(space, Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return QStringLiteral("?");
    }
    if (parts.size() == 1) {
        return firstClusters(parts.first(), 2).toUpper();
    }
    return (QString(parts.first().at(0)) + parts.last().at(0)).toUpper();
}

QString clockLabel(const QDateTime &time, bool use24Hour)
{
    const QTime local = time.toLocalTime().time();
    const QString minutes = QStringLiteral("%1").arg(local.minute(), 2, 10, QLatin1Char('0'));
    if (use24Hour) {
        return QStringLiteral("%1:%2").arg(local.hour(), 2, 10, QLatin1Char('0')).arg(minutes);
    }
    // Hours 0 and 12 both leave remainder 0 and must read 12: 00:05 becomes "12:05 AM" and 13:05
    // becomes "1:05 PM".
    const int hour12 = local.hour() % 12 == 0 ? 12 : local.hour() % 12;
    return QStringLiteral("%1:%2 %3").arg(hour12).arg(minutes, local.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString chatMetaLabel(const MurvexMessage &message, bool use24Hour)
{
    const QString time = message.createdAt ? clockLabel(*message.createdAt, use24Hour) : QString();
    QString status;
    // The order sets the priority: a failed message reads "Failed" even if it is also pending or
    // edited, and a deleted one does not read "Edited".
    if (message.failed) {
        status = QStringLiteral("Failed");
    } else if (message.pending) {
        status = QStringLiteral("Sending…");
    } else if (!message.isDeleted() && message.editedAt) {
        status = QStringLiteral("Edited");
    }
    // At least one side is empty here, so plain joining gives the other without a separator.
    if (time.isEmpty() || status.isEmpty()) {
        return time + status;
    }
    return time + QStringLiteral(" · ") + status;
}

Qt::LayoutDirection chatTextDirection(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text.at(i).unicode();
        // A surrogate pair is read as one code point and skipped as a unit; an emoji in front
        // therefore does not decide the direction.
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        // Digits, punctuation and letters of other scripts are passed over, so "12 שלום ok" runs
        // right to left.
        if ((cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB50 && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF)) {
            return Qt::RightToLeft;
        }
        if ((cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z')) {
            return Qt::LeftToRight;
        }
    }
    return Qt::LeftToRight;
}

ChatCornerBadge chatCornerBadge(const CourseChatUnread &unread)
{
    const bool showCount = unread.overflow || unread.count >= 1;
    if (!showCount && !unread.unknownCursor) {
        return {};
    }
    if (!showCount) {
        return ChatCornerBadge{true, QString()};
    }
    // A count of 50 is shown as it is and 51 becomes "50+"; overflow gives "50+" whatever the
    // count says.
    const bool many = unread.overflow || unread.count > 50;
    return ChatCornerBadge{true, many ? QStringLiteral("50+") : QString::number(unread.count)};
}

QString chatButtonSemantics(const CourseChatUnread &unread)
{
    // Tested in the badge's order: overflow, then the count, then the unknown cursor. A count of
    // 60 without overflow is spoken exactly, though the badge shows "50+".
    if (unread.overflow) {
        return QStringLiteral("Open course chat, 50+ unread");
    }
    if (unread.count > 0) {
        return QStringLiteral("Open course chat, %1 unread").arg(unread.count);
    }
    if (unread.unknownCursor) {
        return QStringLiteral("Open course chat, new messages");
    }
    return QStringLiteral("Open course chat");
}

} // namespace vardek::murvex
