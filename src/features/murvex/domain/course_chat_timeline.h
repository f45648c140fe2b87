#pragma once

// The pure rules of the course chat's transcript: how the conversation's messages become the rows
// the chat page lists (day separators, bubbles grouped into runs, assistant drafts, the unread
// divider), who may edit or delete a message, which messages are incoming, when the read cursor
// moves, the chat's title and the widths of the transcript column and of a bubble. Nothing here
// keeps state or reads the clock: the caller passes the time in.

#include "features/murvex/domain/chat_unread.h" // chatMessageIsIncoming
#include "features/murvex/domain/murvex_message.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vardek::murvex {

// The four kinds of transcript row.
// A day separator: the label shown and the local date as "y-MM-dd".
struct ChatDay {
    QString label;
    QString key;
};
// One message bubble; startsRun and endsRun mark the first and the last bubble of a run of one
// sender (a lone message has both).
struct ChatBubble {
    MurvexMessage message;
    bool startsRun = false;
    bool endsRun = false;
};
// An assistant answer awaiting approval, shown to staff as an editable draft card.
struct ChatDraft {
    MurvexMessage message;
};
// The "Unread messages" divider.
struct ChatUnread {};

// One transcript row as the list holds it: any of the four kinds, with the fields of its kind.
struct ChatEntry {
    enum class Kind { day, bubble, draft, unread };
    Kind kind = Kind::bubble;
    // day: the label shown and the local date as "y-MM-dd".
    QString label;
    QString key;
    // bubble and draft: the message.
    MurvexMessage message;
    // bubble: the first and the last bubble of a run of one sender.
    bool startsRun = false;
    bool endsRun = false;

    ChatEntry() = default;
    ChatEntry(ChatDay day);
    ChatEntry(ChatBubble bubble);
    ChatEntry(ChatDraft draft);
    ChatEntry(ChatUnread unread);

    bool isMessage() const { return kind == Kind::bubble || kind == Kind::draft; }
    friend bool operator==(const ChatEntry &, const ChatEntry &) = default;
};

// The rows of the messages (oldest first) at `now` (local time): days, bubbles and drafts.
QList<ChatEntry> buildChatEntries(const QList<MurvexMessage> &messages, const QDateTime &now);
// The entries with the unread divider before the first incoming bubble after the last-read one.
QList<ChatEntry> chatEntriesWithUnread(const QList<ChatEntry> &entries, const std::optional<QString> &lastReadId,
                                       const std::optional<QString> &viewerId);

bool chatStartsRun(const MurvexMessage *previous, const MurvexMessage &message);
QString senderKey(const MurvexMessage &message);
QString dayChipLabel(const QDateTime &time, const QDateTime &now);
// The local calendar date of a time as "y-MM-dd" (year unpadded).
QString chatDayKey(const QDate &date);

bool canEditMessage(const MurvexMessage &message, const std::optional<QString> &viewerId, const QDateTime &serverNow);
bool canDeleteMessage(bool viewerIsStaff, const MurvexMessage &message, const std::optional<QString> &viewerId);
bool readCursorMovesForward(const QString &candidateId, const std::optional<QString> &currentId,
                            const QStringList &orderedIds);

QString readableChatTitle(const QString &groupName, const QString &courseTitle);
bool looksLikeRawId(const QString &text);

double chatTranscriptInset(double width);
double chatBubbleMaxWidth(double width);

enum class ReplyCaptionIcon { none, microphone, photo, videoCamera, gif, audioFile, document };
ReplyCaptionIcon replyCaptionIcon(const QString &caption);

} // namespace vardek::murvex
