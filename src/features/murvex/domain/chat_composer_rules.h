#pragma once

// What the composer checks before it hands a message over: the encoded text with its mention
// tokens, the length limit on that encoded form, unfinished uploads, and the typing signal's pace.

#include "features/murvex/domain/chat_mentions.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vardek::murvex {

inline constexpr int kChatMessageMaxLength = 4000;
inline constexpr qint64 kTypingSignalIntervalMs = 3000;

struct ComposerSendCheck {
    enum class Outcome { send, nothing, tooLong, waitForUploads, stillUploading };
    Outcome outcome = Outcome::nothing;
    QString encoded;
    // The notice for a refusal; empty for send and nothing.
    QString notice() const;
};

// `anyUnfinished`: some pending upload has not finished; `attachmentKeys`: the storage keys of the
// finished attachments that would go with the message.
ComposerSendCheck checkComposerSend(const QString &fieldText, const QList<ChatMentionMark> &marks, bool anyUnfinished,
                                    const QStringList &attachmentKeys);

// Whether a change of the field sends a typing signal now.
bool typingSignalDue(const QString &fieldText, const std::optional<QDateTime> &lastSignal, const QDateTime &now);

} // namespace vardek::murvex
