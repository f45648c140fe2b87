#pragma once

// The lesson documents of the fake provider service: HEAD and GET
// "/courses/:courseId/lessons/:lessonId/document" for signed-in callers, with "Range: bytes=a-b"
// answered 206 and Content-Range, as the service serves protected PDFs. The demo data: real PDFs
// made with QPdfWriter for two PDF lessons of the first demo course's outline — a short reading of
// six pages (its first lesson) and a long handbook of 120 pages (the lesson after its assignment)
// — and a landscape deck for every slide lesson of the catalog's courses. Those lessons' content
// carries no "sourceUrl", so the app reads exactly these addresses; the other PDF lessons open
// the older site's PDF (LegacySiteModule).

#include "support/fake_provider_service.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <chrono>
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

    // --- Uploads: POST "/lessons/content-uploads" (administrators) stores the multipart part
    // "file" and answers {"objectKey"}; HEAD and GET "/lessons/:lessonId/document" serve the
    // document a library lesson's "documentObjectKey" names, by ranges.
    enum class UploadFailure {
        none,
        tooLarge,    // 413
        serverError, // 500
        drop,        // the connection closes without an answer
        noObjectKey, // 201 without "objectKey"
    };
    // The next `times` uploads fail this way.
    void failUploads(UploadFailure failure, int times = 1);
    // Every upload answers this much later (on the service's clock).
    void setUploadDelay(std::chrono::milliseconds delay) { uploadDelay_ = delay; }
    // A stored document under an object key (as if uploaded earlier).
    void addStoredDocument(const QString &objectKey, std::function<QByteArray()> make);
    struct Upload {
        QString objectKey;
        QString fileName;
        QByteArray bytes;
    };
    const QList<Upload> &uploads() const { return uploads_; }

private:
    const QByteArray *document(const QString &key);
    const QByteArray *storedDocument(const QString &objectKey);

    QHash<QString, QByteArray> documents_;
    QHash<QString, std::function<QByteArray()>> pending_;
    FakeProviderService *service_ = nullptr;
    QList<Upload> uploads_;
    QHash<QString, QByteArray> stored_;
    QHash<QString, std::function<QByteArray()>> storedPending_;
    QList<UploadFailure> failures_;
    std::chrono::milliseconds uploadDelay_{0};
};

} // namespace vardek::test
