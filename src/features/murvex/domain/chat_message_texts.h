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

} // namespace vardek::murvex
