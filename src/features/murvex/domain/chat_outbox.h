#pragma once

// The outbox's entries and the voice folder's names.

#include "features/murvex/domain/murvex_message.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vardek::murvex {

// An entry of the outbox: the local message, and the ids of the service's messages that are known
// not to be its copy ("copiesOfOthers" in the file): the user's alike messages that the app had
// seen before this one was written, and the copies that confirmed alike messages sent since.
struct ChatOutboxEntry {
    MurvexMessage message;
    QSet<QString> copiesOfOthers;
};

// Every unconfirmed local message of the text, marked failed; a damaged text gives none.
QList<ChatOutboxEntry> decodeChatOutboxEntries(const std::optional<QString> &text);
QList<MurvexMessage> decodeChatOutbox(const std::optional<QString> &text);
QString encodeChatOutbox(const QList<MurvexMessage> &messages);

// How far before a local message's creation time the service's copy of it may be stamped (the two
// clocks differ) when it is recognised by its content.
inline constexpr qint64 kChatOutboxClockSlackSeconds = 600;

// The chat service keeps no id of the sender's own for a message, so its copy of a message whose
// answer was lost is recognised by what was sent: the viewer's own message with the same text, the
// same quoted message and the same files (a voice note not yet uploaded by its name), stamped no
// earlier than the local creation time less the clock slack.
bool chatOutboxEntryMatches(const MurvexMessage &local, const MurvexMessage &server, const std::optional<QString> &viewerId);
// What alike messages share (text, quoted message, files): messages of one key cannot be told
// apart by their content.
QString chatOutboxContentKey(const MurvexMessage &message);

// One local message as the matching sees it.
struct ChatOutboxCandidate {
    MurvexMessage message;
    // Never this message's copy (ChatOutboxEntry::copiesOfOthers).
    QSet<QString> copiesOfOthers;
    // Posted, its answer not in yet: it takes a copy before the others, since its own answer may
    // yet name that copy.
    bool onItsWay = false;
};
// For each candidate in order, the index in `server` of the copy it is taken to be, or -1. Alike
// messages are counted, not told apart: each copy settles one message at most, so two identical
// texts of which the service holds one settle one, and the other is sent again. Messages on their
// way take copies first, then the others in order.
QList<qsizetype> matchChatOutbox(const QList<ChatOutboxCandidate> &locals, const QList<MurvexMessage> &server,
                                 const std::optional<QString> &viewerId);
// "m4a" unless the name ends in 1 to 8 letters or digits after its last ".".
QString voiceFileExtension(const QString &name);
// Every character outside [A-Za-z0-9._-] becomes "_"; an empty result, or one of dots
// alone, becomes "voice".
QString safeVoiceSegment(const QString &segment);

} // namespace vardek::murvex
