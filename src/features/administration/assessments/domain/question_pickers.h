#pragma once

// What the bank picker and the import dialog show, without widgets: which bank questions a quiz's
// picker lists under a bank, a search and a membership filter, its counts and button texts, the
// import guide of six kinds in the three file formats, and the sentences of an import result.

#include "features/administration/assessments/domain/question_records.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vardek::assessments {

// ---------------------------------------------------------------------------------------------
// Bank picker

enum class BankFilter { all, available, attached };

// The picker's query and what it has loaded.
struct BankPickerView {
    // The quiz's questions (growing as questions are added in the picker), in the quiz's order.
    QList<AdminQuestion> quizQuestions;
    // Ids of the questions on the quiz.
    QSet<QString> attached;
    // The bank's questions loaded so far, pages appended.
    QList<AdminQuestion> loaded;
    std::optional<QString> bankId;
    std::optional<QString> search;
    BankFilter filter = BankFilter::all;
    // The service's total for the query.
    qint64 total = 0;
};

// The bank's question under the chosen bank and search: the bank must match when one is chosen;
// the search (lower-cased) must be in the text or in its plain text.
bool matchesScope(const AdminQuestion &question, const std::optional<QString> &bankId,
                  const std::optional<QString> &search);
// The quiz's questions in scope, in the quiz's order.
QList<AdminQuestion> questionsOnQuiz(const BankPickerView &view);
// "On this quiz": that list; "Not on this quiz": the loaded ones not attached; "All": the loaded
// ones not attached followed by the attached ones, each group in loaded order.
QList<AdminQuestion> visibleBankQuestions(const BankPickerView &view);
// The same list as ids, given the ids of questionsOnQuiz (which the picker keeps as it goes).
QStringList visibleBankQuestionIds(const BankPickerView &view, const QStringList &onQuizIds);
// The visible questions that can still be chosen (not on the quiz).
QStringList selectableIds(const BankPickerView &view);
// The total less the quiz's questions in scope, never below 0.
qint64 availableCount(const BankPickerView &view);

// "Add 4 selected", "Add selected", "Adding 3 of 21…".
QString bankPickerAddLabel(qsizetype selected, std::optional<std::pair<int, int>> progress);
// After a bulk add: "Added 1 question." / "Added 3 questions." (none for 0) and
// "Could not add 2 questions." (none for 0).
std::optional<QString> bulkAddedText(int added);
std::optional<QString> bulkFailedText(int failed);
// The empty body's title and message.
std::pair<QString, QString> bankPickerEmptyTexts(bool anyLoaded, bool bankChosen);

// ---------------------------------------------------------------------------------------------
// Import of question files

enum class ImportFormat { gift = 0, moodleXml = 1, spreadsheet = 2 };

struct ImportTypeGuide {
    QString label;
    QString rule;
    QString gift;
    QString moodleXml;
    QString spreadsheet;

    const QString &sample(ImportFormat format) const;
};

// The six kinds that import, in the guide's order.
const QList<ImportTypeGuide> &importTypeGuides();
// The hint under the format tabs.
QString importFormatHint(ImportFormat format);

// The result as sentences, in the order shown: the imported count, the bank sentence (only with a
// title and something imported), the skipped count (only when above 0).
QStringList importResultLines(const QuestionImportResult &result);
// One line per error: its name and message joined by " — ", or the message alone.
QStringList importErrorLines(const QuestionImportResult &result);

} // namespace vardek::assessments
