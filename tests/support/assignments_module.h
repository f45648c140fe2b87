#pragma once

// The assignment submission endpoints of the fake provider service, for signed-in callers:
//   GET  "/courses/:courseId/lessons/:lessonId/assignment/submissions"
//        the caller's submissions of the lesson, newest first
//   POST the same path, multipart/form-data with "textResponse" and/or "file":
//        201 the new submission; 400 VALIDATION_ERROR without text or file or for a body that is
//        not a well-formed form; 413 FILE_TOO_LARGE above 25 MiB; 400 ASSIGNMENT_PAST_DUE
//        {"dueAt"} after the due time (the service's clock) unless late submissions are allowed;
//        409 ASSIGNMENT_ALREADY_SUBMITTED while the latest submission is not a resubmission
//        request
//   GET  "/assignment-files/:fileId"  a handed-in file (its address is the submission's fileUrl)
// Failures, delays, dropped connections and hangs per route are scripted on the service with
// script(route, answer) below (or service.script with the route's pattern).

#include "support/fake_provider_service.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <optional>

namespace vardek::test {

// One assignment lesson's settings.
struct FakeAssignment {
    QString courseId;
    QString lessonId;
    QString title;
    QString description;
    std::optional<QDateTime> dueAt;
    std::optional<int> maxScore;
    bool allowLateSubmission = false;

    // The settings as the lesson's assignment content carries them ("title", "description",
    // "dueAt", "maxScore", "allowLateSubmission").
    QJsonObject lessonContent() const;
};

// One part of a multipart/form-data body.
struct FormPart {
    QString name;
    std::optional<QString> fileName;
    QByteArray contentType;
    QByteArray body;
};

// The parts of a multipart/form-data body with the boundary of its Content-Type header; none when
// the body is not a well-formed form.
std::optional<QList<FormPart>> parseMultipartForm(const QByteArray &contentType, const QByteArray &body);

class AssignmentsModule final : public FakeServiceModule {
public:
    enum class Route { list, submit };
    static constexpr qint64 maxFileBytes = 26'214'400;

    void install(FakeProviderService &service) override;
    // The demo assignments: open, past due, and late allowed, with graded and
    // resubmission-requested history.
    void seedDemoData(FakeProviderService &service) override;

    void addAssignment(FakeAssignment assignment);
    FakeAssignment *assignment(const QString &courseId, const QString &lessonId);
    QList<FakeAssignment> assignments() const { return assignments_; }
    // Every assignment lesson of the content module's courses takes submissions: a lesson no
    // assignment names gets one under the terms of its lesson content when first handed in.
    void setServeEveryAssignmentLesson(bool serve) { serveEveryAssignmentLesson_ = serve; }

    // Submissions of a user for a lesson, newest first (as listed).
    QJsonArray submissions(const QString &userId, const QString &courseId, const QString &lessonId) const;
    void setSubmissions(const QString &userId, const QString &courseId, const QString &lessonId, QJsonArray list);
    // The bytes of a handed-in file by its id, and the parts of the last submit request.
    QByteArray fileBytes(const QString &fileId) const { return files_.value(fileId); }
    const QList<FormPart> &lastParts() const { return lastParts_; }

    void script(Route route, FakeResponse answer, int times = 1);
    void scriptForever(Route route, FakeResponse answer);
    static QByteArray method(Route route) { return route == Route::list ? "GET" : "POST"; }
    static QString pattern(Route route);
    static QString submissionsPath(const QString &courseId, const QString &lessonId);

    // A submission record.
    static QJsonObject submission(const QString &id, const QString &status, const QDateTime &submittedAt,
                                  const QJsonValue &textResponse = QJsonValue(),
                                  const QJsonValue &fileUrl = QJsonValue(), const QJsonValue &fileName = QJsonValue(),
                                  const QJsonArray &grades = {});
    static QJsonObject grade(int score, const QJsonValue &feedback, const QDateTime &gradedAt);

private:
    FakeResponse submit(const RecordedRequest &request, AuthContext &context);
    // The assignment of the lesson, made from the lesson's content when it has none and every
    // assignment lesson takes submissions; none otherwise.
    const FakeAssignment *assignmentOfLesson(const QString &courseId, const QString &lessonId);
    // A stored address relative to "/api/v1" made absolute (the port is known once listening).
    QJsonObject withAbsoluteFileUrl(QJsonObject submission) const;
    static QString key(const QString &userId, const QString &courseId, const QString &lessonId);

    FakeProviderService *service_ = nullptr;
    QList<FakeAssignment> assignments_;
    bool serveEveryAssignmentLesson_ = false;
    QHash<QString, QJsonArray> submissions_;
    QHash<QString, QByteArray> files_;
    QList<FormPart> lastParts_;
    int nextId_ = 1;
};

} // namespace vardek::test
