#pragma once

// The outbox's entries and the voice folder's names.

#include "features/murvex/domain/murvex_message.h"

#include <QList>
#include <QString>

#include <optional>

namespace vardek::murvex {

// Every unconfirmed local message of the text, marked failed; a damaged text gives none.
QList<MurvexMessage> decodeChatOutbox(const std::optional<QString> &text);
QString encodeChatOutbox(const QList<MurvexMessage> &messages);

// How far before a local message's creation time the service's copy of it may be stamped (the two
// clocks differ) when it is recognised by its content.
inline constexpr qint64 kChatOutboxClockSlackSeconds = 600;

// Whether the service's message is the one the viewer sent as the local message: by the client
// id the service echoes when it does ("clientMessageId", the local id); otherwise, when the
// service keeps no client ids, by what was sent: the viewer's own message with the same text,
// the same quoted message and the same files (a voice note not yet uploaded by its name), stamped
// no earlier than the local creation time less the clock slack.
bool chatOutboxEntryMatches(const MurvexMessage &local, const MurvexMessage &server, const std::optional<QString> &viewerId);
// For each local message in order, the index in `server` of the first message it matches that no
// earlier local message took, or -1.
QList<qsizetype> matchChatOutbox(const QList<MurvexMessage> &locals, const QList<MurvexMessage> &server,
                                 const std::optional<QString> &viewerId);
// "m4a" unless the name ends in 1 to 8 letters or digits after its last ".".
QString voiceFileExtension(const QString &name);
// Every character outside [A-Za-z0-9._-] becomes "_"; an empty result, or one of dots
// alone, becomes "voice".
QString safeVoiceSegment(const QString &segment);

} // namespace vardek::murvex
