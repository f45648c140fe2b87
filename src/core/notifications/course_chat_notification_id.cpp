/*
 * Hashes text into notification ids; the "course:" prefix makes a course and a message with equal
 * ids hash different text.
 */
#include "core/notifications/course_chat_notification_id.h"

#include <QByteArray>

#include <cstdint>

namespace vardek {

int courseChatNotificationId(const QString &key)
{
    constexpr std::uint32_t offsetBasis = 0x811c9dc5u;
    constexpr std::uint32_t prime = 0x01000193u;
    std::uint32_t hash = offsetBasis;
    for (const char byte : key.toUtf8()) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= prime;
    }
    // Clearing the top bit keeps the int from being negative.
    const auto id = static_cast<int>(hash & 0x7fffffffu);
    return id == 0 ? 1 : id;
}

int courseChatCourseNotificationId(const QString &courseId)
{
    return courseChatNotificationId(QStringLiteral("course:") + courseId);
}

} // namespace vardek
