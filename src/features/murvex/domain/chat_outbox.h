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
// "m4a" unless the name ends in 1 to 8 letters or digits after its last ".".
QString voiceFileExtension(const QString &name);
// Every character outside [A-Za-z0-9._-] becomes "_"; an empty result, or one of dots
// alone, becomes "voice".
QString safeVoiceSegment(const QString &segment);

} // namespace vardek::murvex
