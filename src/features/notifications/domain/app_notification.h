#pragma once

// An in-app notification that the service keeps for the signed-in user (course updates, grading,
// account notices).

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>

namespace vardek::notifications {

class NotificationType {
public:
    // In this order.
    enum Value { system, assignment, quiz, enrollment };
    static constexpr std::array<Value, 4> values{system, assignment, quiz, enrollment};

    constexpr NotificationType(Value value = system) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // "SYSTEM", "ASSIGNMENT", "QUIZ", "ENROLLMENT".
    QString wireValue() const;
    // The member whose wire value equals the text exactly; system for anything else.
    static NotificationType fromWireValue(const QString &text);

private:
    Value value_;
};

struct AppNotification {
    QString id;
    NotificationType type;
    QString title;
    QString body;
    bool isRead = false;
    std::optional<QDateTime> readAt;
    std::optional<QJsonObject> metadata;
    QDateTime createdAt;

    // Throws JsonReadError when a required key is missing or of another type, or a time does not
    // parse.
    static AppNotification fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // Metadata values the client reads; a value that is not text reads as absent.
    std::optional<QString> courseId() const { return metadataText(QStringLiteral("courseId")); }
    std::optional<QString> lessonId() const { return metadataText(QStringLiteral("lessonId")); }
    std::optional<QString> courseTitle() const { return metadataText(QStringLiteral("courseTitle")); }

    // A read copy, read at the given time.
    AppNotification markedRead(const QDateTime &at) const;

    friend bool operator==(const AppNotification &, const AppNotification &) = default;

private:
    std::optional<QString> metadataText(const QString &key) const;
};

} // namespace vardek::notifications
