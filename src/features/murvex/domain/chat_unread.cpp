#include "features/murvex/domain/chat_unread.h"

#include <algorithm>

namespace vardek::murvex {

namespace {

// A copy of the messages sorted by creation time (a missing time counts as the epoch), equal
// times by id.
QList<MurvexMessage> oldestFirst(QList<MurvexMessage> messages)
{
    std::stable_sort(messages.begin(), messages.end(), chatMessageBefore);
    return messages;
}

} // namespace

bool chatMessageIsIncoming(const MurvexMessage &message, const std::optional<QString> &viewerId)
{
    return !message.isLocal() && !message.isMine(viewerId);
}

bool courseChatMessageCountsAsUnread(const MurvexMessage &message, const std::optional<QString> &viewerId,
                                     bool viewerIsStaff)
{
    // The Tutor's thinking mark is no message of the group; a draft awaiting approval is one only
    // for staff (a student never sees it, staff see it on the page and approve it there).
    return chatMessageIsIncoming(message, viewerId) && !message.deletedAt
           && (viewerIsStaff || !message.isPendingApproval()) && message.status != QLatin1String("assistant.thinking");
}

CourseChatUnread courseChatUnreadFromMessages(const QList<MurvexMessage> &messages,
                                              const std::optional<QString> &lastReadId,
                                              const std::optional<QString> &viewerId, bool viewerIsStaff)
{
    const QList<MurvexMessage> sorted = oldestFirst(messages);
    auto counted = [&](auto begin, auto end) {
        return static_cast<int>(std::count_if(
            begin, end, [&](const MurvexMessage &m) { return courseChatMessageCountsAsUnread(m, viewerId, viewerIsStaff); }));
    };
    if (lastReadId && !lastReadId->isEmpty()) {
        const auto read = std::find_if(sorted.cbegin(), sorted.cend(),
                                       [&](const MurvexMessage &m) { return m.id == *lastReadId; });
        if (read != sorted.cend()) {
            return CourseChatUnread{counted(read + 1, sorted.cend()), false, false};
        }
        if (sorted.isEmpty()) {
            return CourseChatUnread::zero();
        }
        return CourseChatUnread{counted(sorted.cbegin(), sorted.cend()), true, false};
    }
    return CourseChatUnread{0, false, counted(sorted.cbegin(), sorted.cend()) > 0};
}

} // namespace vardek::murvex
