#pragma once

// The records of the course chat as the chat service sends them and as the client keeps them:
// messages with attachments and quoted replies, pages, groups with members, upload slots and the
// live-event handle; their two written forms (the wire form of an attachment, the local form of a
// message for the outbox), the predicates the chat asks of them, two merges that keep what the
// client knew, and whether a course has a chat at all.
//
// Reading is lenient about what is missing and strict about what is present: a key present with
// a value of the wrong JSON type throws JsonReadError (the caller decides what a failed record
// means); missing optional values and JSON null never fail.

#include "features/murvex/domain/chat_mentions.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vardek::catalog {
struct Course;
} // namespace vardek::catalog
namespace vardek::enrollments {
struct EnrollmentCourseSummary;
}
namespace vardek::admin_courses {
struct AdminCourse;
}

namespace vardek::murvex {

struct MurvexAttachment {
    QString storageKey;
    QString mimeType;
    QString kind;
    QString name;
    std::optional<int> durationSec;
    std::optional<QString> posterKey;
    // A voice note on this computer that is not uploaded yet (local form only).
    std::optional<QString> localPath;

    // keepLocalPath: read "localPath" (the outbox); a service's answer never carries one.
    static MurvexAttachment fromJson(const QJsonObject &json, bool keepLocalPath = false);
    // The wire form: "storageKey", "mimeType", "kind", "name", then "durationSec" and "posterKey"
    // when set. Never "localPath".
    QJsonObject toJson() const;
    // The wire form plus a non-empty "localPath".
    QJsonObject toLocalJson() const;

    friend bool operator==(const MurvexAttachment &, const MurvexAttachment &) = default;
};

struct MurvexReply {
    QString id;
    std::optional<QString> role;
    std::optional<QString> senderName;
    std::optional<QString> senderExternalSubject;
    std::optional<QString> snippet;
    std::optional<QDateTime> deletedAt;
    bool hasAttachment = false;

    static MurvexReply fromJson(const QJsonObject &json);
    QJsonObject toLocalJson() const;

    friend bool operator==(const MurvexReply &, const MurvexReply &) = default;
};

struct MurvexMessage {
    QString id;
    QString content;
    std::optional<QString> role;
    std::optional<QString> status;
    std::optional<QString> senderUserId;
    std::optional<QString> senderName;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> editedAt;
    std::optional<QDateTime> deletedAt;
    // The quoted message: the service's "replyTo" summary, or, when it gives only
    // "replyToMessageId", a reply that carries that id alone (the conversation fills it in).
    std::optional<MurvexReply> replyTo;
    QList<MurvexAttachment> attachments;
    bool pending = false;
    bool failed = false;

    // A service's message: "localPath" of its attachments is dropped.
    static MurvexMessage fromJson(const QJsonObject &json);
    // The outbox's local form, read back with the attachments' local paths.
    static MurvexMessage fromLocalJson(const QJsonObject &json);
    QJsonObject toLocalJson() const;

    // The values copyWith may replace; an omitted value keeps the old one.
    struct Changes {
        std::optional<QList<MurvexAttachment>> attachments;
        std::optional<QString> content;
        std::optional<QDateTime> deletedAt;
        std::optional<bool> failed;
        std::optional<bool> pending;
        std::optional<MurvexReply> replyTo;
        std::optional<QString> senderName;
    };
    MurvexMessage copyWith(const Changes &changes) const;

    bool isLocal() const { return id.startsWith(QLatin1String("local-")); }
    bool isMine(const std::optional<QString> &viewerId) const
    {
        return viewerId && !viewerId->isEmpty() && senderUserId == *viewerId;
    }
    bool isPendingApproval() const { return status == QLatin1String("pending_approval"); }
    bool isTutor() const { return role == QLatin1String("assistant"); }
    bool isDeleted() const { return deletedAt.has_value(); }
    ParsedChatMentions mentions() const { return parseChatMentions(content); }

    friend bool operator==(const MurvexMessage &, const MurvexMessage &) = default;
};

struct MurvexMessagePage {
    QList<MurvexMessage> messages;
    std::optional<QString> nextCursor;
};

struct MurvexMember {
    QString userId;
    QString name;
    static MurvexMember fromJson(const QJsonObject &json);
    friend bool operator==(const MurvexMember &, const MurvexMember &) = default;
};

struct MurvexGroup {
    QString name;
    QString conversationId;
    bool isStaff = false;
    std::optional<QString> botId;
    std::optional<QString> organizationId;
    QList<MurvexMember> members;

    // Reads the object under "group" when there is one, else the answer itself.
    static MurvexGroup fromJson(const QJsonObject &json);
    friend bool operator==(const MurvexGroup &, const MurvexGroup &) = default;
};

// One entry of a page's "pendingTriages": its "id" and "status" are only checked for their JSON
// types, and the page drops the list after reading it.
struct MurvexTriage {
    QString id;
    std::optional<QString> status;
    static MurvexTriage fromJson(const QJsonObject &json);
};

struct MurvexPresignedFile {
    QString uploadUrl;
    QString key;
};

struct MurvexRealtimeHandle {
    QString token;
    QString url;
};

// --- dates: a non-empty text parsed as ISO-8601 (with or without a zone); anything else none.
std::optional<QDateTime> parseChatTime(const QJsonValue &value);

// --- classification
QString kindForMime(const QString &mimeType);
QString displayNameForStorageKey(const QString &storageKey);
bool isRecordedVoiceName(const QString &name);
inline bool isRecordedVoice(const MurvexAttachment &a) { return isRecordedVoiceName(a.name); }
bool isChatAudio(const MurvexAttachment &attachment);
bool isChatVideo(const MurvexAttachment &attachment);
bool looksLikeStorageId(const QString &nameOrKey);
// The text unchanged when it has a non-blank character, else a single U+200B.
QString chatWireContent(const QString &text);

// --- merges used when a server copy replaces a known one
QList<MurvexAttachment> keepChatFileNames(const QList<MurvexAttachment> &previous, const QList<MurvexAttachment> &next);
QList<MurvexAttachment> keepVoiceDurations(const QList<MurvexAttachment> &previous, const QList<MurvexAttachment> &next);

// --- whether a course has a chat
bool isCourseChatOpen(bool archived, const std::optional<QString> &groupId);
bool hasCourseChat(const catalog::Course &course);
bool hasCourseChat(const enrollments::EnrollmentCourseSummary &course);
bool hasCourseChat(const admin_courses::AdminCourse &course);

// The creation time as the chat orders by it (the epoch when there is none).
qint64 chatSortTime(const MurvexMessage &message);
// Oldest first; equal times by id in code-unit order.
bool chatMessageBefore(const MurvexMessage &a, const MurvexMessage &b);

} // namespace vardek::murvex
