#pragma once

// Unread chat messages of a course, worked out from the newest page and the stored read cursor.

#include "features/murvex/domain/murvex_message.h"

#include <QList>
#include <QString>

#include <optional>

namespace vardek::murvex {

struct CourseChatUnread {
    int count = 0;
    // The read message is not on the newest page: at least `count` are unread ("50+").
    bool overflow = false;
    // No read cursor yet and something would count: a badge without a number.
    bool unknownCursor = false;

    static CourseChatUnread zero() { return {}; }
    friend bool operator==(const CourseChatUnread &, const CourseChatUnread &) = default;
};

// Not an optimistic local message and not the viewer's own (without a viewer id every server
// message is incoming).
bool chatMessageIsIncoming(const MurvexMessage &message, const std::optional<QString> &viewerId);
// Incoming and not deleted; the Tutor's thinking mark never counts, and a draft awaiting approval
// counts only for staff, who see drafts in the chat.
bool courseChatMessageCountsAsUnread(const MurvexMessage &message, const std::optional<QString> &viewerId,
                                     bool viewerIsStaff);
CourseChatUnread courseChatUnreadFromMessages(const QList<MurvexMessage> &messages,
                                              const std::optional<QString> &lastReadId,
                                              const std::optional<QString> &viewerId, bool viewerIsStaff);

} // namespace vardek::murvex
