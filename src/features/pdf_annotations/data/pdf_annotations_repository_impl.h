/*
 * Declares the repository that reaches the service through the HTTP client; the client is its one
 * piece of state, so calls do not depend on each other's order.
 */
#pragma once

#include "features/pdf_annotations/data/pdf_annotations_repository.h"

#include <memory>

namespace vardek {
class ApiClient;
}

namespace vardek::pdf_annotations {

class PdfAnnotationsRepositoryImpl final : public PdfAnnotationsRepository {
public:
    explicit PdfAnnotationsRepositoryImpl(std::shared_ptr<ApiClient> api);

    // Arguments are taken by value because the coroutine keeps them in its frame: a reference
    // could outlive the caller's string while the request is under way.
    QCoro::Task<QList<PdfAnnotationRecord>> sync(QString courseId, QString lessonId) override;
    QCoro::Task<PdfAnnotationRecord> create(QString courseId, QJsonObject data, QString lessonId, int pageNumber,
                                            PdfAnnotationType type) override;
    QCoro::Task<PdfAnnotationRecord> update(QString courseId, QJsonObject data, QString id, QString lessonId,
                                            int pageNumber) override;
    QCoro::Task<> remove(QString courseId, QString id, QString lessonId) override;

    // "/courses/{courseId}/lessons/{lessonId}/annotations", each id one percent-encoded segment.
    static QString basePath(const QString &courseId, const QString &lessonId);

private:
    // Shared ownership, which also lets the forward declaration above suffice.
    std::shared_ptr<ApiClient> api_;
};

} // namespace vardek::pdf_annotations
