// Fuzz entry: the question bank's and grading's answers as the service sends them: a page of
// questions, a quiz's question list, a list of banks, an import result and the two grading rows;
// every question read also writes its bodies again.

#include "core/network/json_read.h"
#include "core/network/pagination.h"
#include "features/administration/assessments/domain/grading_records.h"
#include "features/administration/assessments/domain/question_records.h"
#include "targets/fuzz_input.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

namespace {

using namespace vardek;
using namespace vardek::assessments;

// Keeps a refusal inside one reading, so that the later ones still get the input. The checks made
// within fn are not softened by it: they abort instead of throwing.
template <typename Fn>
void tryRead(Fn &&fn)
{
    try {
        fn();
    } catch (const JsonReadError &) {
    }
}

// A question's stored form written back as a body: the first keys and the lists agree.
void checkBodies(const AdminQuestion &question)
{
    // Photo keys are gathered in the order of the stem photos. A question that was read
    // successfully must not carry a photo with an empty key.
    QStringList keys;
    for (const AdminQuestionStemPhoto &photo : question.stemPhotos) {
        keys.append(photo.objectKey);
        VARDEK_FUZZ_CHECK(!photo.objectKey.isEmpty());
    }
    QList<QuestionOptionInput> options;
    // Options are copied field by field, in their stored order, into the input type used for
    // saving. An option field left out here would not reach the bodies checked below.
    for (const AdminQuestionOption &option : question.options) {
        options.append(QuestionOptionInput::make({.text = option.text, .isCorrect = option.isCorrect,
                                                  .position = option.position, .matchKey = option.matchKey,
                                                  .feedback = option.feedback}));
    }
    const QuestionInput input = QuestionInput::make({.type = question.type, .text = question.text,
                                                     .explanation = question.explanation,
                                                     .mediaObjectKeys = keys, .points = question.points,
                                                     .options = options});
    // Whatever the stored keys looked like, those in the input must be non-empty and without outer
    // spaces: a stored " a " may appear only as "a".
    for (const QString &key : input.mediaObjectKeys) {
        VARDEK_FUZZ_CHECK(!key.isEmpty() && key == key.trimmed());
    }
    // Both written forms must parse back as JSON objects: the body that creates a question, and
    // the base body of an update in which empty texts are sent as null.
    const QByteArray body = input.toCreateJson().toJson();
    VARDEK_FUZZ_CHECK(QJsonDocument::fromJson(body).isObject());
    VARDEK_FUZZ_CHECK(QJsonDocument::fromJson(input.baseJson(EmptyTextInUpdate::sendNull).toJson()).isObject());
    (void)question.stemPhotoUrls();
    (void)matchingPairsOf(question.options);
}

} // namespace

// Every reader gets the same document, each in its own tryRead, so one input can exercise several
// of them. Questions are reached by three ways, as page items, as a single record and inside quiz
// entries, and each one read goes through checkBodies.
int fuzzQuestionBankRecords(const uint8_t *data, size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(fuzz::bytes(data, size));
    // For a list, or for bytes that did not parse, object() is empty, so the page and record
    // readers below then see an object without keys.
    const QJsonObject object = document.object();
    // Keeps a list as a list for the quiz question reader, which is the only one given this value.
    const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(object);
    tryRead([&] {
        // The whole page is read before the loop starts, so one refused question means that none
        // of the page is checked.
        for (const AdminQuestion &question : PaginatedResult<AdminQuestion>::fromJson(object, &AdminQuestion::fromJson).items) {
            checkBodies(question);
        }
    });
    tryRead([&] { checkBodies(AdminQuestion::fromJson(object)); });
    tryRead([&] {
        for (const AdminQuizQuestion &entry : json::objectList(value, &AdminQuizQuestion::fromJson)) {
            checkBodies(entry.question);
        }
    });
    tryRead([&] { (void)PaginatedResult<QuestionCategory>::fromJson(object, &QuestionCategory::fromJson); });
    tryRead([&] {
        const QuestionImportResult result = QuestionImportResult::fromJson(object);
        for (const QuestionImportError &error : result.errors) {
            // An empty message passes; only a null one, which was never set, stops the run.
            VARDEK_FUZZ_CHECK(!error.message.isNull());
        }
    });
    tryRead([&] { (void)PaginatedResult<AdminQuizAttemptSummary>::fromJson(object, &AdminQuizAttemptSummary::fromJson); });
    tryRead([&] {
        const auto page = PaginatedResult<AdminAssignmentSubmission>::fromJson(object, &AdminAssignmentSubmission::fromJson);
        for (const AdminAssignmentSubmission &submission : page.items) {
            // A latest grade must exist exactly when there are grades: none for an empty list, one
            // as soon as the list has an entry.
            VARDEK_FUZZ_CHECK(submission.latestGrade().has_value() == !submission.grades.isEmpty());
        }
    });
    return 0;
}
