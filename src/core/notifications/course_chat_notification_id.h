#pragma once

// The ids of course-chat desktop notifications. They are derived from text with a hash that is
// the same in every run, so that the alert for a message, a later alert for the same message and
// the clearing of a course all agree on an id without remembering anything.

#include <QString>

namespace vardek {

// A positive 31-bit id for the key (a chat message id): the 32-bit FNV-1a hash of the key's UTF-8
// bytes, reduced to its low 31 bits, and 1 when that is 0.
int courseChatNotificationId(const QString &key);

// The id of a course's summary notification: courseChatNotificationId of "course:" followed by
// the course id.
int courseChatCourseNotificationId(const QString &courseId);

} // namespace vardek
