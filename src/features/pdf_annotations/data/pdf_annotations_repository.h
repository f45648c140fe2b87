#pragma once

// One lesson document's annotation records on the provider's service, under
// "/courses/{courseId}/lessons/{lessonId}/annotations" (each id one percent-encoded segment).
// Failures of the client reach the caller as ApiException; an answer that does not read fails
// the call as JsonReadError.

#include "features/pdf_annotations/domain/pdf_annotation_record.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace vardek::pdf_annotations {

class PdfAnnotationsRepository {
public:
    virtual ~PdfAnnotationsRepository() = default;

    // GET: every record, in the service's order; one record that does not read fails the call.
    virtual QCoro::Task<QList<PdfAnnotationRecord>> sync(QString courseId, QString lessonId) = 0;
    // POST {"type", "pageNumber", "data"} in this order; the created record.
    virtual QCoro::Task<PdfAnnotationRecord> create(QString courseId, QJsonObject data, QString lessonId,
                                                    int pageNumber, PdfAnnotationType type) = 0;
    // PATCH "/{id}" {"pageNumber", "data"} in this order; the updated record.
    virtual QCoro::Task<PdfAnnotationRecord> update(QString courseId, QJsonObject data, QString id,
                                                    QString lessonId, int pageNumber) = 0;
    // DELETE "/{id}"; the answer is ignored.
    virtual QCoro::Task<> remove(QString courseId, QString id, QString lessonId) = 0;
};

} // namespace vardek::pdf_annotations
