#pragma once

// The question files of the fake question import: GIFT (.gift, .txt), Moodle XML (.xml) and
// spreadsheets (.csv, and the first sheet of an .xlsx) read into questions of the bank's kinds.
//   GIFT         questions apart by blank lines; "//" comment lines; an optional "::Name::";
//                the answers in braces: "=" correct, "~" wrong ("~%50%" counts as correct),
//                "=a -> b" pairs, TRUE/FALSE/T/F, only "=" answers (short answer), nothing (essay);
//                "#" feedback is dropped; "\" escapes ~ = # { } :
//   Moodle XML   <question type="multichoice|truefalse|matching|shortanswer|essay"> with its
//                name, question text, answers (fraction above 0 is correct), <single> and
//                subquestions; "category" entries are no questions
//   spreadsheet  a header row with "type" and "text" (and "options", "correct", "pairs", "name",
//                "points", "option1", "option2", …, "explanation"); options and pairs split by |
// A question of another kind (numerical, cloze, calculated, drag and drop, yes/no) or one that
// lacks what its kind needs is skipped with a line that says why. Only QtCore and the workbook
// reader: the fuzz target of the reader compiles these files on their own.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vardek::test {

struct ImportedOption {
    QString text;
    bool isCorrect = false;
    QString matchKey{}; // the pair's key for matching questions (prompt and answer share it)
};

struct ImportedQuestion {
    QString name{};        // the file's name of the question, when it gives one
    QString type;          // the wire value: "MCQ_SINGLE", "MCQ_MULTIPLE", "TRUE_FALSE", …
    QString text;          // HTML
    QList<ImportedOption> options{};
    int points = 1;
    QString explanation{}; // HTML, or empty
};

struct SkippedQuestion {
    QString name;    // may be empty
    QString message;
};

struct QuestionFileRead {
    QList<ImportedQuestion> questions;
    QList<SkippedQuestion> skipped;
};

enum class QuestionFileKind { gift, moodleXml, csv, xlsx };

// The kind by the file's extension (case ignored), or none for another file.
std::optional<QuestionFileKind> questionFileKindOf(const QString &fileName);

// Reads the file as that kind. A file that cannot be read at all (XML that does not parse, a
// spreadsheet without "type" and "text" columns, a workbook that does not open) gives no
// questions and one skipped line naming the fault.
QuestionFileRead readQuestionFile(QuestionFileKind kind, const QByteArray &bytes);

} // namespace vardek::test
