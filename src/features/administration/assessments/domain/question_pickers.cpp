/*
 * Works out what the bank picker lists, counts and says, and which texts guide and report an
 * import. The picker functions read one BankPickerView and change nothing in it: quizQuestions
 * feeds the list of attached questions and the count, while loaded, split by the attached ids,
 * feeds the other two filters. Questions and ids are listed by two separate functions that must
 * keep the same order. The import half pairs fixed samples and hints with an ImportFormat and
 * turns a QuestionImportResult into lines of text.
 */
#include "features/administration/assessments/domain/question_pickers.h"

#include "core/html/html_text.h"

namespace vardek::assessments {

bool matchesScope(const AdminQuestion &question, const std::optional<QString> &bankId,
                  const std::optional<QString> &search)
{
    // Both sides are optional, so a question without a bank never matches a chosen one.
    if (bankId && question.bankId != bankId) {
        return false;
    }
    // An empty search means the same as no search; the bank check above has already been applied.
    if (!search || search->isEmpty()) {
        return true;
    }
    const QString needle = search->toLower();
    // A phrase broken up by markup is not found in the raw text but can be found in the preview.
    // The preview is built only when the raw text has no match.
    return question.text.toLower().contains(needle) || htmlToPlainPreview(question.text).toLower().contains(needle);
}

// Applies the picker's bank and search locally to the quiz's own questions, so this list does not
// depend on how many bank pages have been loaded.
QList<AdminQuestion> questionsOnQuiz(const BankPickerView &view)
{
    QList<AdminQuestion> found;
    for (const AdminQuestion &question : view.quizQuestions) {
        if (matchesScope(question, view.bankId, view.search)) {
            found.append(question);
        }
    }
    return found;
}

// The loaded questions are not checked against bank and search again; they are taken as the answer
// to the view's query. A caller that changes the query has to replace loaded as well.
QList<AdminQuestion> visibleBankQuestions(const BankPickerView &view)
{
    // Taken from quizQuestions and not from loaded, so an attached question shows even if its bank
    // page has not been fetched.
    if (view.filter == BankFilter::attached) {
        return questionsOnQuiz(view);
    }
    // One pass splits the list and keeps the order within both groups. With A, B, C, D loaded and
    // B and D attached, All gives A, C, B, D and the available filter gives A, C.
    QList<AdminQuestion> free;
    QList<AdminQuestion> taken;
    for (const AdminQuestion &question : view.loaded) {
        (view.attached.contains(question.id) ? taken : free).append(question);
    }
    if (view.filter == BankFilter::all) {
        free.append(taken);
    }
    return free;
}

// Repeats the split of visibleBankQuestions without copying questions. onQuizIds must come from
// questionsOnQuiz for the same view, otherwise ids and rows no longer line up. Change both
// functions together.
QStringList visibleBankQuestionIds(const BankPickerView &view, const QStringList &onQuizIds)
{
    if (view.filter == BankFilter::attached) {
        return onQuizIds;
    }
    QStringList free;
    QStringList taken;
    // Free and taken together hold as many ids as loaded, so this room is also enough when taken
    // is appended below.
    free.reserve(view.loaded.size());
    for (const AdminQuestion &question : view.loaded) {
        (view.attached.contains(question.id) ? taken : free).append(question.id);
    }
    if (view.filter == BankFilter::all) {
        free.append(taken);
    }
    return free;
}

// Filters the visible list once more, because All also shows attached questions. Under the
// attached filter the result is empty as long as attached holds the ids of quizQuestions.
QStringList selectableIds(const BankPickerView &view)
{
    QStringList ids;
    for (const AdminQuestion &question : visibleBankQuestions(view)) {
        if (!view.attached.contains(question.id)) {
            ids.append(question.id);
        }
    }
    return ids;
}

qint64 availableCount(const BankPickerView &view)
{
    // The total covers pages not loaded yet, so the quiz's questions in scope are subtracted, not
    // the attached ones among loaded. A total of 40 with 6 in scope gives 34. The floor matters
    // while the total lags behind, as with its initial 0. The explicit type is needed because the
    // literal 0 is an int and std::max wants both arguments alike.
    return std::max<qint64>(0, view.total - questionsOnQuiz(view).size());
}

QString bankPickerAddLabel(qsizetype selected, std::optional<std::pair<int, int>> progress)
{
    // A running add outranks the selection count, so the label shows progress whatever is still
    // selected.
    if (progress) {
        return QStringLiteral("Adding %1 of %2\u2026").arg(progress->first).arg(progress->second);
    }
    return selected > 0 ? QStringLiteral("Add %1 selected").arg(selected) : QStringLiteral("Add selected");
}

std::optional<QString> bulkAddedText(int added)
{
    if (added <= 0) {
        return std::nullopt;
    }
    return added == 1 ? QStringLiteral("Added 1 question.") : QStringLiteral("Added %1 questions.").arg(added);
}

std::optional<QString> bulkFailedText(int failed)
{
    if (failed <= 0) {
        return std::nullopt;
    }
    // The second placeholder takes only the plural ending: 1 gives "1 question." and 2 gives "2
    // questions."
    return QStringLiteral("Could not add %1 question%2.").arg(failed).arg(failed == 1 ? "" : "s");
}

std::pair<QString, QString> bankPickerEmptyTexts(bool anyLoaded, bool bankChosen)
{
    // Checked first, because loaded questions mean that the filter hides them, and switching to
    // All brings them back. Only with nothing loaded does the chosen bank decide the text.
    if (anyLoaded) {
        return {QStringLiteral("Nothing in this filter"), QStringLiteral("Try All to see every question.")};
    }
    if (!bankChosen) {
        return {QStringLiteral("No questions in the bank"),
                QStringLiteral("Create questions in the Question library, then add them here.")};
    }
    return {QStringLiteral("No questions in this category"),
            QStringLiteral("Choose another category, or search the whole bank.")};
}

// ---------------------------------------------------------------------------------------------
// Import guide

const QString &ImportTypeGuide::sample(ImportFormat format) const
{
    // GIFT leaves the switch and shares the final return with values outside the enum, so a
    // reference is returned on every path. It points into this guide and lasts no longer than the
    // guide does.
    switch (format) {
    case ImportFormat::moodleXml:
        return moodleXml;
    case ImportFormat::spreadsheet:
        return spreadsheet;
    case ImportFormat::gift:
        break;
    }
    return gift;
}

const QList<ImportTypeGuide> &importTypeGuides()
{
    // Built on the first call and kept until the program ends, so references to the guides and
    // their samples stay valid. Each entry follows the member order label, rule, gift, moodleXml,
    // spreadsheet; all are strings, so swapped entries would still compile. In the Colors sample
    // two right answers share the credit, 50 + 50 = 100, and single is false, which sets it apart
    // from the Capital sample of the same XML type.
    static const QList<ImportTypeGuide> guides{
        {QStringLiteral("Multiple choice"), QStringLiteral("One correct answer. Mark it with =. Wrong answers use ~."),
         QStringLiteral("::Capital::Capital of France?{\n=Paris\n~Rome\n~Berlin\n}"),
         QStringLiteral("<question type=\"multichoice\">\n  <name><text>Capital</text></name>\n  <questiontext><text>"
                        "Capital of France?</text></questiontext>\n  <single>true</single>\n  <answer fraction=\"100\">"
                        "<text>Paris</text></answer>\n  <answer fraction=\"0\"><text>Rome</text></answer>\n  <answer "
                        "fraction=\"0\"><text>Berlin</text></answer>\n</question>"),
         QStringLiteral("type,text,options,correct\nmultiple choice,Capital of France?,Paris|Rome|Berlin,Paris")},
        {QStringLiteral("Select all that apply"),
         QStringLiteral("More than one correct answer. Use = on each correct option."),
         QStringLiteral("::Colors::Pick the primaries{\n=Red\n=Blue\n~Green\n}"),
         QStringLiteral("<question type=\"multichoice\">\n  <name><text>Colors</text></name>\n  <questiontext><text>"
                        "Pick the primaries</text></questiontext>\n  <single>false</single>\n  <answer fraction=\"50\">"
                        "<text>Red</text></answer>\n  <answer fraction=\"50\"><text>Blue</text></answer>\n  <answer "
                        "fraction=\"0\"><text>Green</text></answer>\n</question>"),
         QStringLiteral("type,text,options,correct\nselect all,Pick the primaries,Red|Blue|Green,Red|Blue")},
        {QStringLiteral("True or false"), QStringLiteral("Put TRUE, FALSE, T, or F inside the braces."),
         QStringLiteral("The sky is blue.{TRUE}"),
         QStringLiteral("<question type=\"truefalse\">\n  <name><text>Sky</text></name>\n  <questiontext><text>The sky "
                        "is blue</text></questiontext>\n  <answer fraction=\"100\"><text>true</text></answer>\n  "
                        "<answer fraction=\"0\"><text>false</text></answer>\n</question>"),
         QStringLiteral("type,text,correct\ntrue/false,The sky is blue,TRUE")},
        {QStringLiteral("Matching"), QStringLiteral("Each pair is =prompt -> answer. Need at least one pair."),
         QStringLiteral("::Animals::Match{\n=cat -> feline\n=dog -> canine\n}"),
         QStringLiteral("<question type=\"matching\">\n  <name><text>Animals</text></name>\n  <questiontext><text>Match"
                        "</text></questiontext>\n  <subquestion><text>cat</text><answer><text>feline</text></answer>"
                        "</subquestion>\n  <subquestion><text>dog</text><answer><text>canine</text></answer>"
                        "</subquestion>\n</question>"),
         QStringLiteral("type,text,pairs\nmatching,Match,cat -> feline|dog -> canine")},
        {QStringLiteral("Short answer"), QStringLiteral("Only correct answers, each marked with =. Do not use ~."),
         QStringLiteral("::SA::Two plus two is{=four =4}"),
         QStringLiteral("<question type=\"shortanswer\">\n  <name><text>SA</text></name>\n  <questiontext><text>Two "
                        "plus two is</text></questiontext>\n  <answer fraction=\"100\"><text>four</text></answer>\n  "
                        "<answer fraction=\"100\"><text>4</text></answer>\n</question>"),
         QStringLiteral("type,text\nshort answer,Two plus two is")},
        {QStringLiteral("Essay"), QStringLiteral("Empty braces. The student writes a free-text answer."),
         QStringLiteral("::Essay::Write about water.{}"),
         QStringLiteral("<question type=\"essay\">\n  <name><text>Essay</text></name>\n  <questiontext><text>Write "
                        "about water</text></questiontext>\n</question>"),
         QStringLiteral("type,text\nessay,Write about water")},
    };
    return guides;
}

QString importFormatHint(ImportFormat format)
{
    switch (format) {
    case ImportFormat::moodleXml:
        return QStringLiteral("Wrap every question in <quiz> \u2026 </quiz>. fraction above 0 marks an answer correct. "
                              "Embedded photos stay where they sit in the question, answer, or feedback. Several "
                              "photos in one field are kept (up to 8).");
    case ImportFormat::spreadsheet:
        return QStringLiteral("First row is the header. Required columns: type, text. Split options with |. Optional: "
                              "name, points, option1, option2, explanation. Excel pictures follow the column they sit "
                              "on. Use option1, option2 when a photo belongs to one answer. Several photos on the same "
                              "cell are kept (up to 8).");
    case ImportFormat::gift:
        break;
    }
    // Serves GIFT and, as in sample, a value outside the enum.
    return QStringLiteral("Separate questions with a blank line. = is correct, ~ is wrong. Photos pasted as "
                          "data:image\u2026 stay in that question, answer, or feedback. Several photos in one field are "
                          "kept (up to 8).");
}

QStringList importResultLines(const QuestionImportResult &result)
{
    QStringList lines;
    // This line is added even for 0, so the result is never an empty list.
    lines.append(result.imported == 1 ? QStringLiteral("1 question imported.")
                                      : QStringLiteral("%1 questions imported.").arg(result.imported));
    // A title can come with nothing imported, and then there is nothing to find in that category.
    // With 3 imported, 1 skipped and a title, the lines are the count, the category and "1
    // question was skipped."
    if (result.bankTitle && result.imported > 0) {
        lines.append(QStringLiteral("Saved in the category \u201c%1\u201d. When you build a quiz, choose that category "
                                    "in From bank.")
                         .arg(*result.bankTitle));
    }
    if (result.skipped > 0) {
        lines.append(result.skipped == 1 ? QStringLiteral("1 question was skipped.")
                                         : QStringLiteral("%1 questions were skipped.").arg(result.skipped));
    }
    return lines;
}

QStringList importErrorLines(const QuestionImportResult &result)
{
    QStringList lines;
    for (const QuestionImportError &error : result.errors) {
        // A name that is present but empty counts as missing; otherwise the line would begin with
        // the dash.
        lines.append(error.name && !error.name->isEmpty() ? *error.name + QStringLiteral(" \u2014 ") + error.message
                                                          : error.message);
    }
    return lines;
}

} // namespace vardek::assessments
