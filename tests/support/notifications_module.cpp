/*
 * Keeps a JSON list of notifications per user id and answers the notification routes from it. The
 * handlers find the list through the user of the request's auth context, so a caller reaches no
 * one else's notifications. The two PATCH routes change the stored list in place and stamp the
 * time from the service's clock, which makes the results repeatable under a test clock. Order is
 * never computed here: whoever stores a list must put the newest first.
 */
#include "support/notifications_module.h"

#include "core/async/clock.h"

namespace vardek::test {

namespace {
QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}
} // namespace

void NotificationsModule::install(FakeProviderService &service)
{
    // value() gives an empty list for a user with nothing stored and adds no entry, so such a user
    // gets a page of an empty list.
    service.protectedRoute("GET", QStringLiteral("/notifications"), [this](const RecordedRequest &r, AuthContext &c) {
        return FakeProviderService::paged(byUser_.value(c.user.id), r);
    });
    service.protectedRoute("GET", QStringLiteral("/notifications/unread-count"),
                           [this](const RecordedRequest &, AuthContext &c) {
                               int count = 0;
                               for (const QJsonValue &n : byUser_.value(c.user.id)) {
                                   // A record without "isRead" reads as false and so counts as
                                   // unread.
                                   count += n.toObject().value(QStringLiteral("isRead")).toBool() ? 0 : 1;
                               }
                               return FakeProviderService::ok(QJsonObject{{QStringLiteral("count"), count}});
                           });
    service.protectedRoute("PATCH", QStringLiteral("/notifications/read-all"),
                           [this, &service](const RecordedRequest &, AuthContext &c) {
                               // A reference into the hash, so the replacements below change the
                               // stored list; a user without a list gets an empty one and the
                               // answer is 0.
                               QJsonArray &list = byUser_[c.user.id];
                               int updated = 0;
                               for (qsizetype i = 0; i < list.size(); ++i) {
                                   QJsonObject n = list.at(i).toObject();
                                   // Records already read are skipped, which keeps their first
                                   // "readAt" and leaves them out of the count. A second call in a
                                   // row therefore answers 0.
                                   if (!n.value(QStringLiteral("isRead")).toBool()) {
                                       n.insert(QStringLiteral("isRead"), true);
                                       n.insert(QStringLiteral("readAt"), isoUtc(service.clock().nowUtc()));
                                       // The object taken from the array is a copy, so the change
                                       // is lost unless it is put back.
                                       list.replace(i, n);
                                       ++updated;
                                   }
                               }
                               return FakeProviderService::ok(QJsonObject{{QStringLiteral("updated"), updated}});
                           });
    // This pattern has one path segment more than "/notifications/read-all", so the two cannot
    // match the same request.
    service.protectedRoute("PATCH", QStringLiteral("/notifications/:id/read"),
                           [this, &service](const RecordedRequest &r, AuthContext &c) {
                               return markRead(c.user.id, r.param(QStringLiteral("id")), service.clock().nowUtc());
                           });
}

FakeResponse NotificationsModule::markRead(const QString &userId, const QString &id, const QDateTime &now)
{
    QJsonArray &list = byUser_[userId];
    for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject n = list.at(i).toObject();
        if (n.value(QStringLiteral("id")).toString() == id) {
            // Marking a read notification again changes nothing: it succeeds and returns the
            // record with its old "readAt".
            if (!n.value(QStringLiteral("isRead")).toBool()) {
                n.insert(QStringLiteral("isRead"), true);
                n.insert(QStringLiteral("readAt"), isoUtc(now));
                list.replace(i, n);
            }
            return FakeProviderService::ok(n);
        }
    }
    // Only the caller's list was searched, so another user's id ends here just like an unknown
    // one.
    return FakeProviderService::notFound(QStringLiteral("Notification not found."));
}

// Builds a record with a title and body made from the id. A read record takes its creation time as
// "readAt", while an unread one holds null there.
QJsonObject NotificationsModule::notification(const QString &id, bool isRead, const QJsonValue &metadata,
                                              const QString &type, const QString &createdAt)
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("type"), type},
        {QStringLiteral("title"), QStringLiteral("Notice %1").arg(id)},
        {QStringLiteral("body"), QStringLiteral("Details of %1.").arg(id)},
        {QStringLiteral("isRead"), isRead},
        {QStringLiteral("readAt"), isRead ? QJsonValue(createdAt) : QJsonValue()},
        {QStringLiteral("metadata"), metadata},
        {QStringLiteral("createdAt"), createdAt},
    };
}

// Ids count from 1, so sample(45, 10) gives "n-1" to "n-10" unread and "n-11" to "n-45" read. With
// `unread` at or above `count`, all are unread.
QJsonArray NotificationsModule::sample(int count, int unread)
{
    QJsonArray list;
    for (int i = 1; i <= count; ++i) {
        list.append(notification(QStringLiteral("n-%1").arg(i), i > unread));
    }
    return list;
}

void NotificationsModule::seedDemoData(FakeProviderService &service)
{
    const QString studentId = QStringLiteral("user-student-1");
    // The demo account must already exist in the service, or nothing is seeded.
    if (!service.user(studentId)) {
        return;
    }
    // A null course or lesson pointer means that the notification has no such target.
    struct Demo {
        const char *type;
        const char *title;
        const char *body;
        const char *courseId;
        const char *courseTitle;
        const char *lessonId;
        bool isRead;
    };
    // Newest first, as the service lists them.
    static const Demo demos[] = {
        {"ASSIGNMENT", "Assignment graded", "Your reflection essay was graded: 84/100.", "course-001",
         "Medication safety", "lesson-001-04", false},
        {"QUIZ", "New quiz available", "Module 2 quiz is open until Friday.", "course-002",
         "Leading hybrid teams", "lesson-002-06", false},
        {"ENROLLMENT", "Enrolment confirmed", "You now have access to Spreadsheet modelling.", "course-003",
         "Spreadsheet modelling", nullptr, false},
        {"SYSTEM", "Scheduled maintenance", "The service will be unavailable on Sunday from 02:00 to 03:00 UTC.",
         nullptr, nullptr, nullptr, false},
        {"ASSIGNMENT", "Resubmission requested", "Please revise your data request walkthrough and hand it in again.",
         "course-004", "Data protection essentials", "lesson-004-03", false},
        {"ENROLLMENT", "Access ending soon", "Your access to Difficult conversations ends in 7 days.", "course-005",
         "Difficult conversations", nullptr, true},
        {"QUIZ", "Quiz result available", "You scored 9/10 on the Module 1 quiz.", "course-001",
         "Medication safety", "lesson-001-02", true},
        {"SYSTEM", "Welcome to Halvora", "Explore the catalog to find your next course.", nullptr, nullptr, nullptr,
         true},
    };
    QJsonArray list;
    // The newest notification is 40 minutes old by the service's clock; the others are dated back
    // from it.
    QDateTime created = service.clock().nowUtc().addSecs(-40 * 60);
    int n = 0;
    // Three rounds make more than one page of twenty.
    for (int round = 0; round < 3; ++round) {
        for (const Demo &demo : demos) {
            ++n;
            QJsonObject metadata;
            // Null pointers add no keys, and metadata that stays empty is sent as JSON null
            // instead of an empty object.
            if (demo.courseId) {
                metadata.insert(QStringLiteral("courseId"), QString::fromLatin1(demo.courseId));
                metadata.insert(QStringLiteral("courseTitle"), QString::fromUtf8(demo.courseTitle));
            }
            if (demo.lessonId) {
                metadata.insert(QStringLiteral("lessonId"), QString::fromLatin1(demo.lessonId));
            }
            // The later rounds are all read, so of the 24 notifications only the five unread ones
            // of the first round count as unread.
            const bool isRead = demo.isRead || round > 0;
            // The number is padded to three digits, from "notification-001" to "notification-024",
            // and runs on over the rounds so that ids stay unique.
            QJsonObject item = notification(QStringLiteral("notification-%1").arg(n, 3, 10, QLatin1Char('0')), isRead,
                                            metadata.isEmpty() ? QJsonValue() : QJsonValue(metadata),
                                            QString::fromLatin1(demo.type), isoUtc(created));
            // Replaces the generic title and body that notification() made from the id.
            item.insert(QStringLiteral("title"), QString::fromUtf8(demo.title));
            item.insert(QStringLiteral("body"), QString::fromUtf8(demo.body));
            list.append(item);
            // The gap grows with n: 10 hours after the first, 13 after the second. Times only go
            // back, which keeps the list newest first.
            created = created.addSecs(-(7 + n * 3) * 3600);
        }
    }
    // Replaces whatever list the student had, so seeding again does not add duplicates.
    setNotifications(studentId, list);
}

} // namespace vardek::test
