// What the bank picker lists and counts under a bank, a search and a membership filter, its
// button and message texts, the import guide and result sentences, and the editor's derived texts
// (subtitle, marked answers, feedback slots, advanced summary, side preview width).

#include "features/administration/assessments/domain/question_editor_texts.h"
#include "features/administration/assessments/domain/question_pickers.h"

#include <QTest>

using namespace vardek;
using namespace vardek::assessments;

// Checks the question picker and editor text functions by comparing their return values with
// literal expectations, without building any widget. The list tests share one sample view, which
// each test takes as a fresh copy and then adjusts, so no state carries over between tests or
// rows. Where a test has a companion ending in _data, Qt Test calls that first to fill a table and
// then runs the test once per row. The metatype declarations let the enum and optional values
// travel through those tables, and they have to stand outside any namespace.
Q_DECLARE_METATYPE(vardek::quizzes::QuestionType)
Q_DECLARE_METATYPE(vardek::assessments::BankFilter)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Sets only the four fields given here; everything else in the question keeps its default.
AdminQuestion question(const QString &id, const QString &text, const QString &bank)
{
    AdminQuestion q;
    q.id = id;
    q.text = text;
    q.bankId = bank;
    return q;
}

// Keeps the order of the input, so comparing the result checks the sorting of a list as well as
// its content.
QStringList ids(const QList<AdminQuestion> &questions)
{
    QStringList found;
    for (const AdminQuestion &q : questions) {
        found.append(q.id);
    }
    return found;
}

// Loaded a, b, c, d (b and d on the quiz); the quiz also holds e, which the bank page lacks.
BankPickerView sampleView()
{
    // The parts must agree with each other: attached repeats the ids of quizQuestions, and total
    // equals the number of loaded questions, so e is not counted in it. Changing one of them
    // shifts the expected numbers in the rows of visibleLists.
    BankPickerView view;
    view.loaded = {question("a", "<p>Rivers &amp; lakes</p>", "b1"), question("b", "<p>Bridges</p>", "b1"),
                   question("c", "<p>Canals</p>", "b2"), question("d", "<p>Deltas</p>", "b2")};
    view.quizQuestions = {question("b", "<p>Bridges</p>", "b1"), question("d", "<p>Deltas</p>", "b2"),
                          question("e", "<p>Estuaries</p>", "b1")};
    view.attached = {"b", "d", "e"};
    view.total = 4;
    return view;
}

} // namespace

class QuestionPickersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void visibleLists_data()
    {
        // Column names and types must match the QFETCH calls in visibleLists exactly, and each row
        // must stream its values in this order. That is why the last value is wrapped in qint64
        // and a bank or search text in std::optional: a bare int or string literal would not have
        // the column's type.
        QTest::addColumn<BankFilter>("filter");
        QTest::addColumn<std::optional<QString>>("bank");
        QTest::addColumn<std::optional<QString>>("search");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QStringList>("selectable");
        QTest::addColumn<int>("onQuiz");
        QTest::addColumn<qint64>("available");
        const std::optional<QString> none;
        // b and d are loaded but already attached, so they move behind a and c and cannot be
        // selected. The available count is total minus the questions on the quiz, 4 - 3 = 1,
        // although two free questions are listed, because e is subtracted too.
        QTest::newRow("all: free first, then on the quiz")
            << BankFilter::all << none << none << QStringList{"a", "c", "b", "d"} << QStringList{"a", "c"} << 3
            << qint64(1);
        QTest::newRow("not on this quiz") << BankFilter::available << none << none << QStringList{"a", "c"}
                                          << QStringList{"a", "c"} << 3 << qint64(1);
        QTest::newRow("on this quiz: the quiz's own list, also what no page holds")
            << BankFilter::attached << none << none << QStringList{"b", "d", "e"} << QStringList{} << 3 << qint64(1);
        // Of b, d and e only b and e belong to b1, so two are on the quiz and 4 - 2 = 2 are
        // available. The total stays at the sample's 4, as the test does not adjust it to the
        // bank.
        QTest::newRow("on this quiz under a bank")
            << BankFilter::attached << std::optional<QString>("b1") << none << QStringList{"b", "e"} << QStringList{}
            << 2 << qint64(2);
        // Only e contains the text, which leaves one question on the quiz and 4 - 1 = 3 available.
        QTest::newRow("search matches the plain text, case-insensitive")
            << BankFilter::attached << none << std::optional<QString>("ESTU") << QStringList{"e"} << QStringList{} << 1
            << qint64(3);
        // The search does not narrow the loaded questions, so all four stay visible. It does
        // narrow the quiz's own questions: none of b, d and e contains the text, which gives 0 on
        // the quiz and 4 - 0 = 4 available.
        QTest::newRow("search matches the markup's entity as typed too")
            << BankFilter::all << none << std::optional<QString>("rivers & lakes") << QStringList{"a", "c", "b", "d"}
            << QStringList{"a", "c"} << 0 << qint64(4);
    }
    void visibleLists()
    {
        QFETCH(BankFilter, filter);
        QFETCH(std::optional<QString>, bank);
        QFETCH(std::optional<QString>, search);
        BankPickerView view = sampleView();
        view.filter = filter;
        view.bankId = bank;
        view.search = search;
        QFETCH(QStringList, visible);
        QFETCH(QStringList, selectable);
        QFETCH(int, onQuiz);
        QFETCH(qint64, available);
        QCOMPARE(ids(visibleBankQuestions(view)), visible);
        QCOMPARE(selectableIds(view), selectable);
        // The cast brings the list's size to the int type of the fetched column.
        QCOMPARE(int(questionsOnQuiz(view).size()), onQuiz);
        QCOMPARE(availableCount(view), available);
    }

    void availableCountNeverNegative()
    {
        BankPickerView view = sampleView();
        // Three questions are on the quiz, so the plain difference would be 1 - 3 = -2; the result
        // is held at 0.
        view.total = 1;
        QCOMPARE(availableCount(view), qint64(0));
    }

    void pickerTexts()
    {
        QCOMPARE(bankPickerAddLabel(0, std::nullopt), QStringLiteral("Add selected"));
        QCOMPARE(bankPickerAddLabel(4, std::nullopt), QStringLiteral("Add 4 selected"));
        // Once a progress pair is given, the label shows its two numbers in place of the selected
        // count.
        QCOMPARE(bankPickerAddLabel(21, std::pair{3, 21}), QStringLiteral("Adding 3 of 21\u2026"));
        // A count of zero yields no text at all rather than a sentence about 0 questions; the
        // failure text follows the same rule.
        QCOMPARE(bulkAddedText(0), std::nullopt);
        QCOMPARE(bulkAddedText(1), QStringLiteral("Added 1 question."));
        QCOMPARE(bulkAddedText(3), QStringLiteral("Added 3 questions."));
        QCOMPARE(bulkFailedText(0), std::nullopt);
        QCOMPARE(bulkFailedText(1), QStringLiteral("Could not add 1 question."));
        QCOMPARE(bulkFailedText(2), QStringLiteral("Could not add 2 questions."));
        // The first flag takes precedence: with both set, the filter message wins over the
        // category one. Only the first text of the returned pair is compared.
        QCOMPARE(bankPickerEmptyTexts(true, true).first, QStringLiteral("Nothing in this filter"));
        QCOMPARE(bankPickerEmptyTexts(false, false).first, QStringLiteral("No questions in the bank"));
        QCOMPARE(bankPickerEmptyTexts(false, true).first, QStringLiteral("No questions in this category"));
    }

    void importResult_data()
    {
        QTest::addColumn<qint64>("imported");
        QTest::addColumn<qint64>("skipped");
        QTest::addColumn<std::optional<QString>>("bank");
        QTest::addColumn<QStringList>("lines");
        // A bank title is present here, yet the category line is left out because nothing was
        // imported.
        QTest::newRow("nothing imported, three skipped, no category line")
            << qint64(0) << qint64(3) << std::optional<QString>("Imported")
            << QStringList{"0 questions imported.", "3 questions were skipped."};
        // A skipped count of 0 adds no line, and a count of 1 takes the singular wording.
        QTest::newRow("one imported into a bank")
            << qint64(1) << qint64(0) << std::optional<QString>("Rivers")
            << QStringList{"1 question imported.", "Saved in the category \u201cRivers\u201d. When you build a quiz, "
                                                   "choose that category in From bank."};
        QTest::newRow("no bank title, one skipped")
            << qint64(5) << qint64(1) << std::optional<QString>()
            << QStringList{"5 questions imported.", "1 question was skipped."};
    }
    void importResult()
    {
        QFETCH(qint64, imported);
        QFETCH(qint64, skipped);
        QFETCH(std::optional<QString>, bank);
        QFETCH(QStringList, lines);
        QuestionImportResult result;
        result.imported = imported;
        result.skipped = skipped;
        result.bankTitle = bank;
        QCOMPARE(importResultLines(result), lines);
    }

    void importErrorLines()
    {
        QuestionImportResult result;
        // A missing name and an empty name are treated alike: both leave out the dash and give the
        // bare message.
        result.errors = {{QString("Q3"), "Unknown type"}, {std::nullopt, "Could not import this question"},
                         {QString(""), "Empty name"}};
        // The namespace qualifier is required, because inside the class the plain name finds the
        // test method itself. The list is in parentheses because the preprocessor would otherwise
        // split the macro's arguments at the commas between the braces.
        QCOMPARE(assessments::importErrorLines(result),
                 (QStringList{"Q3 \u2014 Unknown type", "Could not import this question", "Empty name"}));
    }

    void importGuideFollowsTheTab()
    {
        QCOMPARE(importTypeGuides().size(), 6);
        const ImportTypeGuide &first = importTypeGuides().first();
        // The sample depends on the format passed in, so one guide serves every import tab.
        QCOMPARE(first.sample(ImportFormat::gift), QStringLiteral("::Capital::Capital of France?{\n=Paris\n~Rome\n~Berlin\n}"));
        QVERIFY(first.sample(ImportFormat::moodleXml).startsWith("<question type=\"multichoice\">"));
        QCOMPARE(importTypeGuides().last().sample(ImportFormat::spreadsheet), QStringLiteral("type,text\nessay,Write about water"));
        QVERIFY(importFormatHint(ImportFormat::gift).startsWith("Separate questions with a blank line."));
        QVERIFY(importFormatHint(ImportFormat::moodleXml).startsWith("Wrap every question in <quiz>"));
        QVERIFY(importFormatHint(ImportFormat::spreadsheet).startsWith("First row is the header."));
    }

    void editorTexts()
    {
        // Either flag alone is enough for Draft; Saved appears only when both are false.
        QCOMPARE(questionEditorSubtitle(QuestionType::mcqSingle, true, false), QStringLiteral("Multiple choice \u00b7 Draft"));
        QCOMPARE(questionEditorSubtitle(QuestionType::essay, false, false), QStringLiteral("Essay \u00b7 Saved"));
        QCOMPARE(questionEditorSubtitle(QuestionType::essay, false, true), QStringLiteral("Essay \u00b7 Draft"));
        // With no marked answer the wording depends on the type: single choice says so in words,
        // while multiple choice shows the count 0.
        QCOMPARE(answersMarkedText(QuestionType::mcqSingle, 0), QStringLiteral("None marked"));
        QCOMPARE(answersMarkedText(QuestionType::trueFalse, 1), QStringLiteral("1 correct"));
        QCOMPARE(answersMarkedText(QuestionType::mcqMultiple, 0), QStringLiteral("0 correct"));
        // The partial slot is expected for multiple choice and matching, but not for single
        // choice.
        QCOMPARE(feedbackSlotsFor(QuestionType::mcqSingle), (QStringList{"correct", "incorrect"}));
        QCOMPARE(feedbackSlotsFor(QuestionType::mcqMultiple), (QStringList{"correct", "incorrect", "partial"}));
        QCOMPARE(feedbackSlotsFor(QuestionType::dragDropMatching), (QStringList{"correct", "incorrect", "partial"}));
        // Each slot name stands for one feedback slot; an upload slot of another field is none.
        for (const QString &name : feedbackSlotsFor(QuestionType::mcqMultiple)) {
            const std::optional<QuestionFeedbackSlot> slot = feedbackSlotNamed(name);
            // QVERIFY returns from the test on failure, so the dereference below is reached only
            // when the slot has a value.
            QVERIFY(slot);
            QCOMPARE(feedbackSlotName(*slot), name);
        }
        QVERIFY(!feedbackSlotNamed(QStringLiteral("stem")));
        // Names are matched with regard to case, so the capitalised form finds no slot.
        QVERIFY(!feedbackSlotNamed(QStringLiteral("Correct")));
    }

    void advancedSummary_data()
    {
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("explanation");
        QTest::addColumn<QString>("summary");
        QTest::newRow("new question") << "1" << "" << "Points: 1 \u00b7 Explanation: Not set";
        // Points of 0 are not accepted and fall back to 1, while the explanation is still judged
        // on its own.
        QTest::newRow("invalid points read as 1") << "0" << "Because" << "Points: 1 \u00b7 Explanation: Added";
        // Markup that holds only white space counts as no explanation, so the check cannot rest on
        // the string being empty.
        QTest::newRow("an empty paragraph is not set") << "7" << "<p> </p>" << "Points: 7 \u00b7 Explanation: Not set";
    }
    void advancedSummary()
    {
        QFETCH(QString, points);
        QFETCH(QString, explanation);
        QFETCH(QString, summary);
        QCOMPARE(assessments::advancedSummary(points, explanation), summary);
    }

    void sidePreviewWidth_data()
    {
        QTest::addColumn<int>("body");
        QTest::addColumn<int>("width");
        // 42 % of 840 is about 353, which is raised to the lower bound of 400.
        QTest::newRow("840: the minimum") << 840 << 400;
        QTest::newRow("1100: 42 %") << 1100 << 462;
        // 42 % of 1300 is 546, which is cut to the upper bound of 520. The 1100 row lies between
        // the bounds and shows the plain share, 462.
        QTest::newRow("1300: the maximum") << 1300 << 520;
    }
    void sidePreviewWidth()
    {
        QFETCH(int, body);
        QFETCH(int, width);
        QCOMPARE(assessments::sidePreviewWidth(body), width);
    }
};

// Runs the tests under a core application without a GUI, which suffices as long as they handle
// only values and texts. The moc include that follows is needed because the Q_OBJECT class is
// defined in a source file and not in a header.
QTEST_GUILESS_MAIN(QuestionPickersTest)
#include "tst_question_pickers.moc"
