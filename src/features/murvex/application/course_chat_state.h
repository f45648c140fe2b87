#pragma once

// One group's conversation as the chat page shows it.

#include "features/murvex/domain/chat_hides.h"
#include "features/murvex/domain/chat_message_list.h"
#include "features/murvex/domain/murvex_message.h"

#include <QList>
#include <QString>

#include <optional>

namespace vardek::murvex {

struct CourseChatState {
    MurvexGroup group;
    // Oldest first: server messages and the user's unconfirmed local ones ("local-…").
    ChatMessageList messages;
    // The next older page; none once the oldest page is loaded.
    std::optional<QString> nextCursor;
    bool loadingMore = false;
    // The live-event stream is open.
    bool live = false;
    // An attempt is under way, or an open stream was lost; false with live false: offline.
    bool reconnecting = true;
    std::optional<QString> userId;
    QList<ChatHide> hiddenForMe;
    // No equality on purpose: every committed state notifies (comparing long transcripts would
    // cost more than the notification).
};

} // namespace vardek::murvex
