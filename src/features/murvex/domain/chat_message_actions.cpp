/*
 * Narrows the general delete rule for people who are not staff by the message's age.
 */
#include "features/murvex/domain/chat_message_actions.h"

#include "features/murvex/domain/course_chat_timeline.h"

namespace vardek::murvex {

bool chatDeleteForEveryoneAllowed(bool viewerIsStaff, const MurvexMessage *message, const std::optional<QString> &viewerId,
                                  const QDateTime &serverNow)
{
    if (!message || !canDeleteMessage(viewerIsStaff, *message, viewerId)) {
        return false;
    }
    if (viewerIsStaff) {
        return true;
    }
    // Without a creation time the answer is no; an age of exactly 12 hours passes.
    return message->createdAt && message->createdAt->msecsTo(serverNow) <= kDeleteForEveryoneWindowMs;
}

} // namespace vardek::murvex
