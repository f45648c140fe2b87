#pragma once

// The short texts the chat shows for a message, an attachment or a quoted reply: the visible
// text, the caption of a quoted message, the label of a quote, the title of a file and the media
// words. Pure functions; they never fail.

#include "features/murvex/domain/murvex_message.h"

#include <QString>

#include <optional>

namespace vardek::murvex {

QString visibleChatText(const MurvexMessage &message);
bool isVoiceSubmissionText(const QString &text);
QString captionAfterVoiceSubmission(const QString &text);
std::optional<QString> voiceSubmissionClock(const QString &text);
bool isVoiceOnlyMessage(const MurvexMessage &message);
// max counts Unicode code points.
QString replyCaption(const MurvexMessage &message, int max = 140);
QString attachmentReplyLabel(const MurvexAttachment &attachment);
std::optional<QString> mediaReplyLabel(const MurvexAttachment &attachment);
QString chatFileTitle(const MurvexAttachment &attachment);
QString readableChatFileName(const QString &nameOrKey);
QString friendlyChatFileTitle(const QString &name, const QString &storageKey);
std::optional<QString> mediaLabelForFileName(const QString &text);
std::optional<QString> storedFileQuoteLabel(const QString &text);
QString quoteName(const MurvexReply &reply);
QString quoteText(const MurvexReply &reply);

// The quote of a message as a reply to it carries it: the id, role, sender and sender id, the
// reply caption as snippet (empty once deleted), the deletion time and whether it has files.
MurvexReply chatQuoteOf(const MurvexMessage &message);
// A reply as the conversation knows the message it quotes: a deleted message shows as deleted
// whatever the reply said (its text gone); a reply that carries no summary of its own (the
// service gave only the quoted id, or an empty snippet) takes it from the quoted message. Nothing
// else changes.
MurvexReply resolveChatReply(const MurvexReply &reply, const MurvexMessage &quoted);

} // namespace vardek::murvex
