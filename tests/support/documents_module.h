#pragma once

// The lesson documents of the fake provider service: HEAD and GET
// "/courses/:courseId/lessons/:lessonId/document" for signed-in callers, with "Range: bytes=a-b"
// answered 206 and Content-Range, as the service serves protected PDFs. The demo data: real PDFs
// made with QPdfWriter for two PDF lessons of the first demo course's outline — a short reading of
// six pages (its first lesson) and a long handbook of 120 pages (the lesson after its assignment).
// Those lessons' content carries no "sourceUrl", so the app reads exactly these addresses.

#include "support/fake_provider_service.h"

#include <QByteArray>
#include <QHash>

#include <functional>

namespace vardek::test {

class DocumentsModule final : public FakeServiceModule {
public:
    static inline const QString kDemoCourseId = QStringLiteral("course-001");
    static inline const QString kReadingLessonId = QStringLiteral("lesson-001-01");
    static inline const QString kHandbookLessonId = QStringLiteral("lesson-001-05");

    void install(FakeProviderService &service) override;
    void seedDemoData(FakeProviderService &service) override;

    void addDocument(const QString &courseId, const QString &lessonId, QByteArray bytes);
    // A document made on its first request (the demo PDFs take a moment to make).
    void addDocument(const QString &courseId, const QString &lessonId, std::function<QByteArray()> make);
    // The bytes served for the lesson (made now if still to be made); empty when there are none.
    QByteArray documentBytes(const QString &courseId, const QString &lessonId);
    // Whether a document is served for the lesson (made or still to be made).
    bool hasDocument(const QString &courseId, const QString &lessonId) const;
    // The path of a lesson's document under the API base.
    static QString documentPath(const QString &courseId, const QString &lessonId);

private:
    const QByteArray *document(const QString &key);

    QHash<QString, QByteArray> documents_;
    QHash<QString, std::function<QByteArray()>> pending_;
};

} // namespace vardek::test
