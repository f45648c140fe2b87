#pragma once

// The annotation endpoints of the fake provider service, per lesson document:
//   GET    "/courses/:courseId/lessons/:lessonId/annotations"                the caller's records
//                                                                           and shared ones
//   POST   "/courses/:courseId/lessons/:lessonId/annotations"                {"type", "pageNumber",
//                                                                           "data"} → the record (201)
//   PATCH  "/courses/:courseId/lessons/:lessonId/annotations/:annotationId" {"pageNumber", "data"}
//   DELETE "/courses/:courseId/lessons/:lessonId/annotations/:annotationId"
// Only the author may change or delete a record (403 otherwise); an unknown id is 404.
//
// Knobs (scripted answers that take precedence over the routes): a failure status, a delay, a
// request that is never answered, a dropped connection, and "unreachable" for all four. The
// requests are recorded by the service (count, requests, last).
//
//     auto &annotations = service.addModule<AnnotationsModule>();
//     annotations.setUnreachable(true);   // marks stay pending on the client
//     annotations.failNext("DELETE", 503);

#include "support/fake_provider_service.h"

#include <QHash>
#include <QJsonObject>
#include <QList>

#include <chrono>

namespace vardek::test {

class AnnotationsModule final : public FakeServiceModule {
public:
    static inline const QString kCollection = QStringLiteral("/courses/:courseId/lessons/:lessonId/annotations");
    static inline const QString kItem = kCollection + QStringLiteral("/:annotationId");

    void install(FakeProviderService &service) override;
    // The demo student's PDF lessons: the instructor's shared notes, a few of the student's
    // highlights and an ink stroke, and on one lesson an older "bounds" record.
    void seedDemoData(FakeProviderService &service) override;

    // --- Records (as the service stores them, "deletedAt" set on deleted ones)
    QList<QJsonObject> records(const QString &courseId, const QString &lessonId) const;
    void setRecords(const QString &courseId, const QString &lessonId, QList<QJsonObject> records);
    void add(const QString &courseId, const QString &lessonId, const QJsonObject &record);

    // A record as the service answers it.
    static QJsonObject record(const QString &id, const QString &userId, const QString &type, int pageNumber,
                              const QJsonObject &data, const QString &visibility = QStringLiteral("PRIVATE"),
                              const QString &updatedAt = QStringLiteral("2026-01-10T08:00:00.000Z"));
    // Payloads as this client writes them.
    static QJsonObject notePayload(const QString &text, double x, double y, double pageWidth = 612,
                                   double pageHeight = 792);
    static QJsonObject highlightPayload(const QList<QList<double>> &rects, const QString &text,
                                        double pageWidth = 612, double pageHeight = 792);
    static QJsonObject strokePayload(const QList<QPointF> &points, quint32 argb = 0xFFE53935, double width = 2,
                                     double opacity = 1, double pageWidth = 612, double pageHeight = 792);

    // --- Knobs, for requests of one method ("GET", "POST", "PATCH", "DELETE") on any lesson
    void failNext(const QByteArray &method, int status, int times = 1);
    void failAlways(const QByteArray &method, int status);
    // Answered by the route after the delay (on the service's clock).
    void delayNext(const QByteArray &method, std::chrono::milliseconds delay, int times = 1);
    void hangNext(const QByteArray &method, int times = 1);
    // The next `times` creations are stored, and then their answer breaks off after its first
    // bytes and the connection closes: the client cannot know that the service has the record.
    void storeThenDropNext(int times = 1) { storeThenDrop_ = times; }
    // The next `times` creations are stored and never answered (the connection stays open).
    void storeThenHangNext(int times = 1) { storeThenHang_ = times; }
    // Every annotation request's connection is dropped (the client sees no answer) until false.
    void setUnreachable(bool unreachable);
    void clearKnobs();

    // --- The request record, for any lesson
    int count(const QByteArray &method) const;
    QList<RecordedRequest> requests(const QByteArray &method) const;

    // The demo lessons that carry annotations: (course id, lesson id).
    static QList<std::pair<QString, QString>> demoLessons();

private:
    static QString keyOf(const QString &courseId, const QString &lessonId);
    static QString patternFor(const QByteArray &method);
    FakeResponse create(const RecordedRequest &request, AuthContext &context);
    FakeResponse update(const RecordedRequest &request, AuthContext &context);
    FakeResponse remove(const RecordedRequest &request, AuthContext &context);

    FakeProviderService *service_ = nullptr;
    QHash<QString, QList<QJsonObject>> byLesson_;
    int nextId_ = 1;
    int storeThenDrop_ = 0;
    int storeThenHang_ = 0;
};

} // namespace vardek::test
