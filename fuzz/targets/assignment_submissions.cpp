// Fuzz entry: the list of an assignment's submissions as the service answers it, with the grade
// label and the openable file address derived from each.

#include "core/network/json_read.h"
#include "features/assignments/domain/assignment_rules.h"
#include "features/assignments/domain/assignment_submission.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

namespace {

QJsonDocument documentOf(const uint8_t *data, size_t size)
{
    return QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
}

} // namespace

int fuzzAssignmentSubmissions(const uint8_t *data, size_t size)
{
    const QJsonDocument document = documentOf(data, size);
    try {
        const auto submissions = vardek::json::objectList(
            document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()),
            &vardek::assignments::AssignmentSubmission::fromJson);
        for (const auto &submission : submissions) {
            (void)vardek::assignments::gradeLabel(submission, 100);
            if (submission.fileUrl) {
                (void)vardek::assignments::openableFileUrl(*submission.fileUrl);
            }
        }
    } catch (const vardek::JsonReadError &) {
    }
    return 0;
}
