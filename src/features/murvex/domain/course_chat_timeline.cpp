/*
 * Builds the rows of a chat transcript from an ordered message list and answers small questions
 * about single messages, titles and widths. buildChatEntries walks the messages once to place day
 * rows, drafts and bubbles, asking chatStartsRun (which compares senderKey values) where a run
 * begins, then walks the rows to mark where runs end. chatEntriesWithUnread works on that finished
 * list and leaves the run marks as they are.
 */
#include "features/murvex/domain/course_chat_timeline.h"

#include "features/murvex/domain/chat_message_texts.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <array>

namespace vardek::murvex {

namespace {

// Five minutes. chatStartsRun compares with >, so a gap of exactly 300,000 ms continues the run
// and 300,001 ms breaks it.
constexpr qint64 kRunGapMs = 300'000;
constexpr qint64 kEditWindowMs = 20 * 60 * 1000;

// Days follow the computer's time zone: 23:30 UTC on 4 March is already 5 March at UTC+2.
QDate localDate(const QDateTime &time)
{
    return time.toLocalTime().date();
}

} // namespace

// Each constructor fills only the fields of its own kind and leaves the rest at their defaults,
// which keeps the defaulted == meaningful between rows of one kind.
ChatEntry::ChatEntry(ChatDay day) : kind(Kind::day), label(std::move(day.label)), key(std::move(day.key)) {}

ChatEntry::ChatEntry(ChatBubble bubble)
    : kind(Kind::bubble), message(std::move(bubble.message)), startsRun(bubble.startsRun), endsRun(bubble.endsRun)
{
}

ChatEntry::ChatEntry(ChatDraft draft) : kind(Kind::draft), message(std::move(draft.message)) {}

ChatEntry::ChatEntry(ChatUnread) : kind(Kind::unread) {}

QString chatDayKey(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QList<ChatEntry> buildChatEntries(const QList<MurvexMessage> &messages, const QDateTime &now)
{
    QList<ChatEntry> entries;
    // Room for one extra row per eight messages, plus one: 80 messages reserve 91. The list still
    // grows past that if needed.
    entries.reserve(messages.size() + messages.size() / 8 + 1);
    std::optional<QDate> lastDay;
    const MurvexMessage *previous = nullptr;
    for (const MurvexMessage &message : messages) {
        const QDateTime time = message.createdAt.value_or(now);
        const QDate day = localDate(time);
        // Only the preceding message's day is compared, so the input must be in time order;
        // otherwise one day could get two rows with the same key.
        if (!lastDay || *lastDay != day) {
            entries.append(ChatDay{dayChipLabel(time, now), chatDayKey(day)});
            lastDay = day;
            // A day row cuts the run: messages at 23:59 and 00:01 from one sender form two runs.
            previous = nullptr;
        }
        if (message.isPendingApproval()) {
            entries.append(ChatDraft{message});
            previous = nullptr;
            continue;
        }
        // endsRun depends on the row that follows, which is not known yet; the second loop sets
        // it.
        entries.append(ChatBubble{message, chatStartsRun(previous, message), false});
        previous = &message;
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        ChatEntry &entry = entries[i];
        if (entry.kind != ChatEntry::Kind::bubble) {
            continue;
        }
        if (i + 1 >= entries.size()) {
            entry.endsRun = true;
        } else {
            const ChatEntry &next = entries.at(i + 1);
            // Bubbles from A, A, B start as true, false, true and so end as false, true, true. A
            // day row or a draft also closes the run before it.
            entry.endsRun = next.kind == ChatEntry::Kind::bubble ? next.startsRun : true;
        }
    }
    return entries;
}

QList<ChatEntry> chatEntriesWithUnread(const QList<ChatEntry> &entries, const std::optional<QString> &lastReadId,
                                       const std::optional<QString> &viewerId)
{
    if (!lastReadId || lastReadId->isEmpty()) {
        return entries;
    }
    qsizetype readAt = -1;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // The last-read row may be a draft, although the divider itself goes only before a bubble.
        if (entries.at(i).isMessage() && entries.at(i).message.id == *lastReadId) {
            readAt = i;
            break;
        }
    }
    if (readAt < 0) {
        return entries;
    }
    for (qsizetype i = readAt + 1; i < entries.size(); ++i) {
        const ChatEntry &entry = entries.at(i);
        if (entry.kind == ChatEntry::Kind::bubble && chatMessageIsIncoming(entry.message, viewerId)) {
            QList<ChatEntry> result = entries;
            result.insert(i, ChatUnread{});
            return result;
        }
    }
    return entries;
}

QString senderKey(const MurvexMessage &message)
{
    if (message.isTutor()) {
        return QStringLiteral("assistant");
    }
    if (message.senderUserId && !message.senderUserId->isEmpty()) {
        return *message.senderUserId;
    }
    if (message.senderName && !message.senderName->isEmpty()) {
        return *message.senderName;
    }
    // With neither a sender id nor a name, the message's own id stands in, so two such messages
    // with different ids never share a run.
    return message.id;
}

bool chatStartsRun(const MurvexMessage *previous, const MurvexMessage &message)
{
    if (!previous) {
        return true;
    }
    if (previous->isDeleted() != message.isDeleted()) {
        return true;
    }
    if (previous->role != message.role) {
        return true;
    }
    if (senderKey(*previous) != senderKey(message)) {
        return true;
    }
    if (!previous->createdAt || !message.createdAt) {
        return true;
    }
    return previous->createdAt->msecsTo(*message.createdAt) > kRunGapMs;
}

QString dayChipLabel(const QDateTime &time, const QDateTime &now)
{
    const QDate day = localDate(time);
    const QDate today = localDate(now);
    // Whole days between the two dates at UTC midnight, so daylight-saving changes do not count.
    const QDateTime a(day, QTime(0, 0), QTimeZone::utc());
    const QDateTime b(today, QTime(0, 0), QTimeZone::utc());
    // Positive for past days and negative for future ones; a date after today matches none of the
    // cases below and gets the day and month.
    const qint64 days = a.msecsTo(b) / 86'400'000;
    if (days == 0) {
        return QStringLiteral("Today");
    }
    if (days == 1) {
        return QStringLiteral("Yesterday");
    }
    static const std::array<const char *, 7> weekdays{"Monday", "Tuesday", "Wednesday", "Thursday",
                                                      "Friday", "Saturday", "Sunday"};
    static const std::array<const char *, 12> months{"January", "February", "March",     "April",   "May",      "June",
                                                     "July",    "August",   "September", "October", "November", "December"};
    // Stops at six because the day seven days ago has the same weekday name as today.
    if (days >= 2 && days <= 6) {
        return QString::fromLatin1(weekdays[std::size_t(day.dayOfWeek() - 1)]);
    }
    QString label = QStringLiteral("%1 %2").arg(day.day()).arg(QString::fromLatin1(months[std::size_t(day.month() - 1)]));
    if (day.year() != today.year()) {
        label += QLatin1Char(' ') + QString::number(day.year());
    }
    return label;
}

bool canEditMessage(const MurvexMessage &message, const std::optional<QString> &viewerId, const QDateTime &serverNow)
{
    if (message.isDeleted() || message.isTutor() || message.isLocal() || message.failed) {
        return false;
    }
    if (!message.attachments.isEmpty() || visibleChatText(message).isEmpty()) {
        return false;
    }
    if (!message.isMine(viewerId) || !message.createdAt) {
        return false;
    }
    // The limit is inclusive: at 1,200,000 ms the message can still be edited, one millisecond
    // later it cannot.
    return message.createdAt->msecsTo(serverNow) <= kEditWindowMs;
}

bool canDeleteMessage(bool viewerIsStaff, const MurvexMessage &message, const std::optional<QString> &viewerId)
{
    if (message.isDeleted()) {
        return false;
    }
    // A message with a local id can be removed only once it has failed, and being staff makes no
    // difference here.
    if (message.isLocal()) {
        return message.failed;
    }
    return viewerIsStaff || message.isMine(viewerId);
}

bool readCursorMovesForward(const QString &candidateId, const std::optional<QString> &currentId,
                            const QStringList &orderedIds)
{
    if (candidateId.isEmpty()) {
        return false;
    }
    if (!currentId || currentId->isEmpty()) {
        return true;
    }
    if (candidateId == *currentId) {
        return false;
    }
    const qsizetype candidate = orderedIds.indexOf(candidateId);
    if (candidate < 0) {
        return false;
    }
    // Needs orderedIds from oldest to newest. With a, b, c and the cursor at b, c moves it and a
    // does not. A cursor that is not in the list gives way to any candidate that is.
    const qsizetype current = orderedIds.indexOf(*currentId);
    return current < 0 || current < candidate;
}

bool looksLikeRawId(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
    const QString trimmed = text.trimmed();
    // At least 16 characters and no spaces or punctuation beyond _ and -. "Algebra group 2025"
    // fails on its spaces, "Algebra" on its length.
    return trimmed.size() > 15 && pattern.match(trimmed).hasMatch();
}

QString readableChatTitle(const QString &groupName, const QString &courseTitle)
{
    const QString name = groupName.trimmed();
    if (!name.isEmpty() && !looksLikeRawId(name)) {
        return name;
    }
    const QString title = courseTitle.trimmed();
    return title.isEmpty() ? QStringLiteral("Chat") : title;
}

double chatTranscriptInset(double width)
{
    if (width < 600) {
        return 12;
    }
    const double column = std::min(0.94 * width, 1000.0);
    // Half the space beside the centred column plus padding. Width 800 gives a column of 752 and
    // an inset of 24 + 16 = 40; width 1200 caps the column at 1000 and gives 100 + 24 = 124.
    return (width - column) / 2 + (width >= 1024 ? 24 : 16);
}

double chatBubbleMaxWidth(double width)
{
    const double inner = width - 2 * chatTranscriptInset(width);
    if (width < 600) {
        return inner * 0.84;
    }
    // At width 800 the inner width is 720 and the bubble 417.6; at 1200 it is 952, whose 58% is
    // 552.16, so the cap of 520 applies.
    return std::min(inner * 0.58, 520.0);
}

ReplyCaptionIcon replyCaptionIcon(const QString &caption)
{
    if (caption == QLatin1String("Voice message")) {
        return ReplyCaptionIcon::microphone;
    }
    if (caption == QLatin1String("Photo")) {
        return ReplyCaptionIcon::photo;
    }
    if (caption == QLatin1String("Video")) {
        return ReplyCaptionIcon::videoCamera;
    }
    if (caption == QLatin1String("GIF")) {
        return ReplyCaptionIcon::gif;
    }
    if (caption == QLatin1String("Audio")) {
        return ReplyCaptionIcon::audioFile;
    }
    if (caption == QLatin1String("Document")) {
        return ReplyCaptionIcon::document;
    }
    static const QRegularExpression fileName(QStringLiteral("\\.[a-z0-9]{1,5}$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = caption.trimmed();
    // "notes.pdf" counts as a file name, but "see notes.pdf" does not, because a sentence can end
    // in a file name too.
    if (!trimmed.contains(QLatin1Char(' ')) && !trimmed.contains(QLatin1Char('\n')) && !trimmed.contains(QLatin1Char('\r'))
        && fileName.match(trimmed).hasMatch()) {
        return ReplyCaptionIcon::document;
    }
    return ReplyCaptionIcon::none;
}

} // namespace vardek::murvex
