// Fuzz entry: the question file reader of the fake question import (GIFT, Moodle XML and
// spreadsheets, the .xlsx through the workbook reader), which takes any bytes an upload carries.
// The first byte picks the kind; the reader's skipped lines are its answer to what it cannot read.

#include "fuzz_input.h"
#include "support/question_file_reader.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

int fuzzQuestionFiles(const uint8_t *data, size_t size)
{
    using namespace vardek;
    if (size == 0) {
        return 0;
    }
    static const test::QuestionFileKind kinds[] = {test::QuestionFileKind::gift, test::QuestionFileKind::moodleXml,
                                                   test::QuestionFileKind::csv, test::QuestionFileKind::xlsx};
    static const QSet<QString> types{QStringLiteral("MCQ_SINGLE"), QStringLiteral("MCQ_MULTIPLE"),
                                     QStringLiteral("TRUE_FALSE"), QStringLiteral("MATCHING"),
                                     QStringLiteral("SHORT_ANSWER"), QStringLiteral("ESSAY")};
    const test::QuestionFileRead read = test::readQuestionFile(kinds[data[0] % 4], fuzz::bytes(data + 1, size - 1));
    for (const test::ImportedQuestion &question : read.questions) {
        VARDEK_FUZZ_CHECK(types.contains(question.type));
        VARDEK_FUZZ_CHECK(!question.text.isEmpty());
        VARDEK_FUZZ_CHECK(question.points >= 1);
        int correct = 0;
        for (const test::ImportedOption &option : question.options) {
            correct += option.isCorrect ? 1 : 0;
        }
        if (question.type == QLatin1String("MCQ_SINGLE")) {
            VARDEK_FUZZ_CHECK(correct == 1 && question.options.size() >= 2);
        } else if (question.type == QLatin1String("MCQ_MULTIPLE")) {
            VARDEK_FUZZ_CHECK(correct >= 1 && question.options.size() >= 2);
        } else if (question.type == QLatin1String("TRUE_FALSE")) {
            VARDEK_FUZZ_CHECK(correct == 1 && question.options.size() == 2);
        } else if (question.type == QLatin1String("MATCHING")) {
            VARDEK_FUZZ_CHECK(!question.options.isEmpty() && question.options.size() % 2 == 0);
        } else {
            VARDEK_FUZZ_CHECK(question.options.isEmpty());
        }
    }
    return 0;
}
