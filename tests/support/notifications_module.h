#pragma once

// The notification endpoints of the fake provider service, per signed-in user:
//   GET   "/notifications"              a page ("page", "limit"; newest first as stored)
//   GET   "/notifications/unread-count" {"count"}
//   PATCH "/notifications/:id/read"     the updated notification; 404 when not the caller's
//   PATCH "/notifications/read-all"     {"updated": how many changed}
//
//     auto &notifications = service.addModule<NotificationsModule>();
//     notifications.setNotifications(userId, NotificationsModule::sample(45, 10));

#include "support/fake_provider_service.h"

#include <QHash>
#include <QJsonArray>

namespace vardek::test {

class NotificationsModule final : public FakeServiceModule {
public:
    void install(FakeProviderService &service) override;
    // The demo student's notifications: unread and read ones, with course and lesson targets.
    void seedDemoData(FakeProviderService &service) override;

    void setNotifications(const QString &userId, QJsonArray notifications) { byUser_[userId] = std::move(notifications); }
    QJsonArray notifications(const QString &userId) const { return byUser_.value(userId); }
    void append(const QString &userId, const QJsonObject &notification) { byUser_[userId].append(notification); }

    // One notification record ("readAt" set when read).
    static QJsonObject notification(const QString &id, bool isRead, const QJsonValue &metadata = QJsonValue::Null,
                                    const QString &type = QStringLiteral("SYSTEM"),
                                    const QString &createdAt = QStringLiteral("2026-01-14T08:30:00.000Z"));
    // `count` notifications "n-1" … of which the first `unread` are unread.
    static QJsonArray sample(int count, int unread);

private:
    FakeResponse markRead(const QString &userId, const QString &id, const QDateTime &now);

    QHash<QString, QJsonArray> byUser_;
};

} // namespace vardek::test
