// The quiz views offscreen: the countdown pill, the question page and its inputs (drafts, what a
// change reports, the pairing rules, disabled inputs, the review section), the navigation tiles,
// strip, panel and rail, the result view and the words of the review.

#include "core/widgets/buttons/app_button.h"
#include "core/widgets/base/motion.h"
#include "features/quizzes/domain/quiz_display_rules.h"
#include "features/quizzes/presentation/question_review_feedback.h"
#include "features/quizzes/presentation/quiz_answer_inputs.h"
#include "features/quizzes/presentation/quiz_navigation.h"
#include "features/quizzes/presentation/quiz_question_page.h"
#include "features/quizzes/presentation/quiz_result_view.h"
#include "features/quizzes/presentation/quiz_text_views.h"
#include "quiz_json.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

using namespace vardek;
using namespace vardek::quizzes;
namespace qj = vardek::test::quiz_json;

namespace {

// Questions go through the same fromJson as real answers, so the tests can describe them in the
// form the service sends.
AttemptQuestion questionOf(QJsonObject json)
{
    return AttemptQuestion::fromJson(json);
}

// Changes its own copy of the question and returns it. An answer that is already there is replaced
// as a whole, not merged.
QJsonObject withAnswer(QJsonObject question, const QJsonObject &answer)
{
    question["yourAnswer"] = answer;
    return question;
}

// The positions (3, 1, 4, 2) disagree with the order in the array, which lets a test tell which of
// the two the chips follow.
QJsonObject matchingQuestion()
{
    return qj::question("m", "MATCHING", 2,
                        QJsonArray{qj::option("paris", "Paris", 3), qj::option("france", "France", 1),
                                   qj::option("rome", "Rome", 4), qj::option("italy", "Italy", 2)});
}

// A page in a window of its own, recording what it reports.
struct PageHost {
    // The question number is fixed at 3, which is why the expected headers begin with "Question
    // 3". The page is a child of the window and is deleted with it, so the host keeps only a plain
    // pointer.
    explicit PageHost(const AttemptQuestion &question, std::optional<QuizAnswerInput> draft = std::nullopt,
                      bool enabled = true)
    {
        QuizQuestionPage::Config config;
        config.question = question;
        config.enabled = enabled;
        config.questionNumber = 3;
        config.onCheck = [this] { ++checks; };
        config.onToggleFlag = [this] { ++flags; };
        config.draftAnswer = std::move(draft);
        // A report of "no answer" is stored as an empty optional. That keeps it apart from no
        // report at all, which leaves the list empty; several tests depend on the difference.
        config.onAnswerChanged = [this](const std::optional<QuizAnswerInput> &answer) { reports.append(answer); };
        page = new QuizQuestionPage(config, &window);
        window.resize(900, 700);
        page->resize(900, 700);
        window.show();
    }

    QWidget window;
    QuizQuestionPage *page;
    QList<std::optional<QuizAnswerInput>> reports;
    int checks = 0;
    int flags = 0;
};

// Finds a chip by its option id, so the pairing tests do not depend on the order of the chips. The
// page must show a matching question. An unknown id gives null, and the tests use the result at
// once, so they pass only ids from matchingQuestion.
MatchChip *chip(QuizQuestionPage *page, const QString &id)
{
    for (MatchChip *candidate : page->matchingInput()->chips()) {
        if (candidate->optionId() == id) {
            return candidate;
        }
    }
    return nullptr;
}

// Lists the ids in the order in which the input holds its chips, ready to be compared with the
// order in the JSON.
QStringList chipOrder(QuizQuestionPage *page)
{
    QStringList ids;
    for (MatchChip *candidate : page->matchingInput()->chips()) {
        ids << candidate->optionId();
    }
    return ids;
}

QList<AttemptQuestion> questions(int n)
{
    QList<AttemptQuestion> out;
    for (const QJsonValue &q : qj::questions(n)) {
        out << AttemptQuestion::fromJson(q.toObject());
    }
    return out;
}

} // namespace

// Most page tests put a question into a PageHost, act on it through the inputs' own tap and click
// calls or through the editor, and then compare the reports with what the page shows. The
// navigation and result views are built directly.
class QuizViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test function and each data row, so a motion setting forced by
    // one of them does not reach the next.
    void cleanup() { setShouldReduceMotion(std::nullopt); }

    // Minutes are padded to two digits and never turned into hours: 125 seconds are 2 minutes and
    // 5 seconds, "02:05", and 10800 seconds stay "180:00". The rows for 60 and 59 fix the edge at
    // which the pill becomes urgent.
    void countdown_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("urgent");
        QTest::newRow("two minutes and five") << 125 << "02:05" << false;
        QTest::newRow("sixty seconds are not urgent") << 60 << "01:00" << false;
        QTest::newRow("fifty-nine are") << 59 << "00:59" << true;
        QTest::newRow("three hours") << 10800 << "180:00" << false;
        QTest::newRow("a hundred minutes") << 6000 << "100:00" << false;
    }

    void countdown()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QFETCH(bool, urgent);
        QuizCountdownBanner banner(seconds);
        QCOMPARE(banner.timeText(), text);
        QCOMPARE(banner.isUrgent(), urgent);
        QCOMPARE(banner.toolTip(), "Time remaining " + text);
        // Red text when urgent, blue otherwise.
        QCOMPARE(banner.textColor(), urgent ? QColor(0xB4, 0x23, 0x18) : QColor(0x13, 0x45, 0x7A));
    }

    // All the values used here lie under 60 seconds, so the pill is urgent throughout and only the
    // motion setting decides whether it pulses. Each change of the setting is followed by a new
    // second, after which the pill must have taken it up.
    void anUrgentPillPulsesUnlessMotionIsReduced()
    {
        QuizCountdownBanner banner(30);
        banner.show();
        setShouldReduceMotion(false);
        banner.setRemainingSeconds(29);
        QVERIFY(banner.isPulsing());
        setShouldReduceMotion(true);
        banner.setRemainingSeconds(28);
        QVERIFY(!banner.isPulsing());
        // Once the pulse stops, the pill has to be fully opaque on its plain background, not stuck
        // halfway through a fade.
        QCOMPARE(banner.pulseOpacity(), 1.0);
        QCOMPARE(banner.backgroundColor(), QColor(0xF8, 0xE6, 0xE4));
    }

    // The widget starts out hidden and shows itself only when it is given photos, so a question
    // without any leaves no gap.
    void anEmptyPhotoListTakesNoSpace()
    {
        QuizStemPhotos photos;
        QVERIFY(photos.isHidden());
        QVERIFY(photos.photos().isEmpty());
        // Shown as a window of its own with no image cache of the app: each photo says so.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("no image cache for https://a.example/1.png"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("no image cache for https://a.example/2.png"));
        // Both ignoreMessage calls have to come before this one. They are expectations as well as
        // filters: Qt Test fails the test if an expected message never arrives.
        photos.setUrls({"https://a.example/1.png", "https://a.example/2.png"});
        QVERIFY(!photos.isHidden());
        QCOMPARE(photos.photos().size(), 2);
    }

    // ---- Question page

    void headerAndKinds_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("header");
        // Only exactly 1 takes the singular; the row with 0 reads "points", as those with 2 and
        // more do.
        QTest::newRow("single") << "MCQ_SINGLE" << 1 << "Question 3 · Multiple choice · 1 point";
        QTest::newRow("multiple") << "MCQ_MULTIPLE" << 2 << "Question 3 · Select all that apply · 2 points";
        QTest::newRow("zero points") << "YES_NO" << 0 << "Question 3 · Yes or no · 0 points";
        QTest::newRow("drag and drop") << "DRAG_DROP_MATCHING" << 3 << "Question 3 · Drag & drop · 3 points";
        QTest::newRow("essay") << "ESSAY" << 5 << "Question 3 · Essay · 5 points";
    }

    void headerAndKinds()
    {
        QFETCH(QString, type);
        QFETCH(int, points);
        QFETCH(QString, header);
        PageHost host(questionOf(qj::question("q", type, points)));
        QCOMPARE(host.page->headerText(), header);
        // The object names end in the question's id, here q, which tells the buttons of several
        // questions apart.
        QCOMPARE(host.page->checkButton()->objectName(), "quiz-question-check-q");
        QCOMPARE(host.page->flagButton()->objectName(), "quiz-question-flag-q");
        QCOMPARE(host.page->surface()->objectName(), "quiz-question-surface");
        const bool text = type == "ESSAY";
        // textField() is null on pages that are not answered by typing, so the placeholder is
        // looked at only for the essay.
        QCOMPARE(host.page->textField() != nullptr, text);
        if (text) {
            QCOMPARE(host.page->textField()->editor()->placeholderText(), "Write your response…");
        }
    }

    // The choice options are sent as b, c, a with positions 2, 3, 1. The cards are sorted to a, b,
    // c, and the letters follow the sorted order, so option a gets the letter A although it was
    // sent last.
    void optionCardsFollowPositionsChipsTheOrderSent()
    {
        PageHost choice(questionOf(qj::question("q", "MCQ_SINGLE", 1,
                                                QJsonArray{qj::option("b", "Second", 2), qj::option("c", "Third", 3),
                                                           qj::option("a", "First", 1)})));
        QStringList letters;
        QStringList ids;
        for (OptionCard *card : choice.page->choiceInput()->cards()) {
            letters << card->letter();
            ids << card->optionId();
        }
        QCOMPARE(ids, QStringList({"a", "b", "c"}));
        QCOMPARE(letters, QStringList({"A", "B", "C"}));
        // Sorted by position the chips would read france, italy, paris, rome; they keep the order
        // of the array instead.
        PageHost matching(questionOf(matchingQuestion()));
        QCOMPARE(chipOrder(matching.page), QStringList({"paris", "france", "rome", "italy"}));
    }

    void choosingReportsAnswers()
    {
        PageHost single(questionOf(qj::question("q", "MCQ_SINGLE")));
        single.page->choiceInput()->cards().at(0)->tap();
        // Tapping the chosen option of a single-choice question again does not clear it. The tap
        // is still reported, which makes two reports with the same answer.
        single.page->choiceInput()->cards().at(0)->tap();
        QCOMPARE(single.reports.size(), 2);
        QCOMPARE(*single.reports.at(1), QuizAnswerInput(SelectedOptionsAnswerInput{{"q-a"}}));

        PageHost multiple(questionOf(qj::question("q", "MCQ_MULTIPLE")));
        multiple.page->choiceInput()->cards().at(1)->tap();
        multiple.page->choiceInput()->cards().at(0)->tap();
        // The ids stand in the order of choosing, not in the order of the cards: the second card
        // was tapped first, so q-b leads.
        QCOMPARE(*multiple.reports.last(), QuizAnswerInput(SelectedOptionsAnswerInput{{"q-b", "q-a"}}));
        // Each tap now takes one option away. After this one q-a is left, and the next tap empties
        // the choice.
        multiple.page->choiceInput()->cards().at(1)->tap();
        multiple.page->choiceInput()->cards().at(0)->tap();
        // Unchoosing the last option reports no answer, not an empty list.
        QCOMPARE(multiple.reports.last(), std::nullopt);
        QVERIFY(multiple.page->isTouched());
    }

    // Only the report is trimmed. The page keeps the text as typed, so spaces at either end do not
    // vanish while the student is writing, and a text made of spaces alone is reported as no
    // answer.
    void textIsReportedTrimmed()
    {
        PageHost host(questionOf(qj::question("q", "SHORT_ANSWER")));
        host.page->textField()->editor()->setPlainText("   ");
        QCOMPARE(host.reports.last(), std::nullopt);
        host.page->textField()->editor()->setPlainText("  Paris ");
        QCOMPARE(*host.reports.last(), QuizAnswerInput(TextAnswerInput{"Paris"}));
        QCOMPARE(host.page->answerText(), "  Paris ");
    }

    void aPastedTextStopsAtTheLimit()
    {
        PageHost host(questionOf(qj::question("q", "ESSAY")));
        QPlainTextEdit *editor = host.page->textField()->editor();
        // A 5 MB answer text on the clipboard.
        QGuiApplication::clipboard()->setText(QString(5 * 1024 * 1024, QLatin1Char('x')));
        // Goes through the editor's own paste, as a student's would. Of the 5,242,880 characters
        // on the clipboard only the first 10,000 may remain, and the counter has to agree with the
        // field.
        editor->paste();
        QCOMPARE(editor->toPlainText().size(), TextAnswerField::maxLength);
        QCOMPARE(host.page->textField()->counter()->text(), "10000/10000");
    }

    // The first tap makes a chip pending, and a second tap on it takes that back. A tap on another
    // chip completes the pair, and each report then carries all pairs in the order they were made.
    void pairingChips()
    {
        PageHost host(questionOf(matchingQuestion()));
        chip(host.page, "paris")->tap();
        QCOMPARE(host.page->pendingItem(), QString("paris"));
        QVERIFY(host.reports.isEmpty()); // a pending item reports nothing
        chip(host.page, "paris")->tap();
        QCOMPARE(host.page->pendingItem(), std::nullopt);
        chip(host.page, "paris")->tap();
        chip(host.page, "france")->tap();
        chip(host.page, "rome")->tap();
        chip(host.page, "italy")->tap();
        QCOMPARE(*host.reports.last(),
                 QuizAnswerInput(MatchedPairsAnswerInput{{MatchedPair{"paris", "france"}, MatchedPair{"rome", "italy"}}}));
        // The tint goes by the pair's place in the list. Rome and italy form the second pair, so
        // they have tint 1 here and tint 0 once the first pair is gone.
        QCOMPARE(chip(host.page, "rome")->tint(), pairTint(1));
        // Either chip of a pair dissolves it; the colours of later pairs shift.
        chip(host.page, "france")->tap();
        QCOMPARE(*host.reports.last(), QuizAnswerInput(MatchedPairsAnswerInput{{MatchedPair{"rome", "italy"}}}));
        QCOMPARE(chip(host.page, "rome")->tint(), pairTint(0));
        QVERIFY(!chip(host.page, "paris")->isSelected());
        // Dissolving the last pair reports no answer rather than an empty list of pairs, just as
        // unchoosing the last option does.
        chip(host.page, "rome")->tap();
        QCOMPARE(host.reports.last(), std::nullopt);
    }

    // A chosen card's accent look comes and goes over 180 ms; under reduced motion at once.
    void aChosenCardsLookMoves_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("motion") << false;
        QTest::newRow("reduced motion") << true;
    }

    void aChosenCardsLookMoves()
    {
        QFETCH(bool, reduced);
        setShouldReduceMotion(reduced);
        PageHost host(questionOf(qj::question("q")));
        // The card should be on screen before it is tapped, so that its look has something to move
        // on.
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        OptionCard *card = host.page->choiceInput()->cards().at(0);
        QCOMPARE(card->chosenLook(), 0.0);
        card->tap();
        QVERIFY(card->isChosen());
        if (reduced) {
            QCOMPARE(card->chosenLook(), 1.0);
        } else {
            // Read straight after the tap, before the event loop has run again, so the look is
            // still on its way. The choice itself does not wait for it: isChosen() is already
            // true.
            QVERIFY(card->chosenLook() < 1.0);
            QTRY_COMPARE(card->chosenLook(), 1.0);
        }
        host.page->choiceInput()->cards().at(1)->tap();
        QVERIFY(!card->isChosen());
        if (reduced) {
            QCOMPARE(card->chosenLook(), 0.0);
        }
        // With motion this waits for the look to fade; under reduced motion the value is there
        // already and the check passes at once.
        QTRY_COMPARE(card->chosenLook(), 0.0);
    }

    // The tests call setProps the way an owner would when a draft turns up late. What decides is
    // whether the student has changed anything on the page yet, not whether there is a saved
    // answer.
    void draftsAndSavedAnswers()
    {
        // The unsaved answer (the owner's draft) was given after the saved one: it shows, at first
        // and when it comes later, until the student's first change.
        const AttemptQuestion saved = questionOf(withAnswer(qj::question("q"), QJsonObject{{"selectedOptionIds", QJsonArray{"q-b"}}}));
        PageHost plain(saved);
        QCOMPARE(plain.page->selectedOptionIds(), QStringList{"q-b"});
        PageHost savedHost(saved, QuizAnswerInput(SelectedOptionsAnswerInput{{"q-a"}}));
        QCOMPARE(savedHost.page->selectedOptionIds(), QStringList{"q-a"});
        // Nothing has been tapped on this page, so the late draft q-a takes the place of the saved
        // q-b.
        plain.page->setProps(true, false, QuizAnswerInput(SelectedOptionsAnswerInput{{"q-a"}}), nullptr);
        QCOMPARE(plain.page->selectedOptionIds(), QStringList{"q-a"});

        // Without one, a draft that arrives before the first change is taken, not after it.
        PageHost fresh(questionOf(qj::question("q")));
        fresh.page->setProps(true, false, QuizAnswerInput(SelectedOptionsAnswerInput{{"q-b"}}), nullptr);
        QCOMPARE(fresh.page->selectedOptionIds(), QStringList{"q-b"});
        fresh.page->choiceInput()->cards().at(0)->tap();
        // Offers the same draft as before. The tap in between has made the page the student's own,
        // so q-a stays and the draft's q-b is ignored.
        fresh.page->setProps(true, false, QuizAnswerInput(SelectedOptionsAnswerInput{{"q-b"}}), nullptr);
        QCOMPARE(fresh.page->selectedOptionIds(), QStringList{"q-a"});

        // A text draft replaces the field, also once it is on screen.
        PageHost text(questionOf(qj::question("q", "ESSAY")));
        // The page counts each replacement of the text from outside. Comparing with the value
        // before the call shows that one draft is counted exactly once.
        const int revision = text.page->textRevision();
        text.page->setProps(true, false, QuizAnswerInput(TextAnswerInput{"From the draft"}), nullptr);
        QCOMPARE(text.page->textRevision(), revision + 1);
        // The revision is already raised when setProps returns, but the field is given time to
        // catch up through the event loop.
        QTRY_COMPARE(text.page->textField()->text(), "From the draft");
    }

    // Each control is used just as on an enabled page, where the card would report an answer and
    // the two buttons would run their callbacks. The text field is checked through its read-only
    // state instead of by typing.
    void disabledPagesDoNotReact()
    {
        PageHost choice(questionOf(qj::question("q")), std::nullopt, false);
        choice.page->choiceInput()->cards().at(0)->tap();
        choice.page->flagButton()->click();
        choice.page->checkButton()->click();
        PageHost matching(questionOf(matchingQuestion()), std::nullopt, false);
        chip(matching.page, "paris")->tap();
        PageHost text(questionOf(qj::question("q", "SHORT_ANSWER")), std::nullopt, false);
        QVERIFY(text.page->textField()->editor()->isReadOnly());
        QVERIFY(choice.reports.isEmpty() && matching.reports.isEmpty());
        QCOMPARE(choice.flags + choice.checks, 0);
        // Checked on its own because a first tap on a chip reports nothing even on an enabled
        // page; only the pending item would show that the tap had been accepted.
        QCOMPARE(matching.page->pendingItem(), std::nullopt);
    }

    void theReviewSection_data()
    {
        QTest::addColumn<QJsonObject>("question");
        QTest::addColumn<bool>("section");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<bool>("correctAnswer");
        // Feedback that comes with a question which has neither a verdict nor a marked option does
        // not count as a reveal, so the page must not open its review section.
        QJsonObject partialOnly = qj::question("q", "MCQ_MULTIPLE");
        partialOnly["partialFeedback"] = "Half";
        QTest::newRow("partial feedback alone") << partialOnly << false << "" << false;
        QJsonObject keysOnly = matchingQuestion();
        QJsonArray options = keysOnly["options"].toArray();
        for (int i = 0; i < options.size(); ++i) {
            QJsonObject o = options.at(i).toObject();
            o["matchKey"] = i % 2 ? "k1" : "k2";
            // Qt's JSON containers hand out copies. The changed object has to be put back into the
            // array, and the array into the question, or the question would stay as it was.
            options.replace(i, o);
        }
        keysOnly["options"] = options;
        QTest::newRow("match keys alone") << keysOnly << false << "" << false;
        // Marks q-a as the correct option and answers with q-b, which gives a judged question
        // whose correct answer is still worth showing.
        QJsonObject wrong = qj::question("q");
        QJsonArray wrongOptions = wrong["options"].toArray();
        QJsonObject first = wrongOptions.at(0).toObject();
        first["isCorrect"] = true;
        wrongOptions.replace(0, first);
        wrong["options"] = wrongOptions;
        wrong["yourAnswer"] = QJsonObject{{"selectedOptionIds", QJsonArray{"q-b"}}, {"isCorrect", false}};
        QTest::newRow("incorrect with the correct answer") << wrong << true << "quiz-verdict-incorrect" << true;
        // Same question and same marked option; only the answer changes, to q-a. Repeating the
        // correct answer below a correct choice would add nothing, so that block has to be absent.
        QJsonObject right = wrong;
        right["yourAnswer"] = QJsonObject{{"selectedOptionIds", QJsonArray{"q-a"}}, {"isCorrect", true}};
        QTest::newRow("correct: no correct-answer block") << right << true << "quiz-verdict-correct" << false;
    }

    void theReviewSection()
    {
        QFETCH(QJsonObject, question);
        QFETCH(bool, section);
        QFETCH(QString, verdict);
        QFETCH(bool, correctAnswer);
        PageHost host(questionOf(question));
        QCOMPARE(host.page->reviewSection() != nullptr, section);
        // Rows without a section end here, which is why their verdict column can stay empty.
        if (!section) {
            return;
        }
        QCOMPARE(host.page->reviewSection()->findChild<QWidget *>(verdict) != nullptr, true);
        QCOMPARE(host.page->reviewSection()->findChild<QWidget *>("quiz-correct-answer") != nullptr, correctAnswer);
    }

    // The rows vary only the outcome and whether there is an explanation. A heading appears on the
    // outcome just when an explanation stands above it and the two need telling apart; a block on
    // its own has an empty title.
    void reviewFeedbackBlocks_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("explanation");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("correct, empty feedback, nothing else: no panel")
            << QJsonObject{{"isCorrect", true}} << false << QStringList();
        QTest::newRow("with an explanation the outcome is titled Result")
            << QJsonObject{{"isCorrect", false}, {"pointsAwarded", 0}} << true
            << QStringList({"Explanation", "Result"});
        QTest::newRow("without one it is untitled") << QJsonObject{{"isCorrect", false}, {"pointsAwarded", 2}} << false
                                                    << QStringList({""});
    }

    // The question is worth 4 points and has texts for the incorrect and the partial outcome, but
    // an empty one for the correct outcome. An empty text makes no block, so a correct answer
    // without an explanation leaves the panel empty. Only the titles are compared, not which text
    // was chosen.
    void reviewFeedbackBlocks()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(bool, explanation);
        QFETCH(QStringList, titles);
        QJsonObject q = qj::question("q", "MCQ_MULTIPLE", 4);
        q["correctFeedback"] = "";
        q["incorrectFeedback"] = "<p>Not this time</p>";
        q["partialFeedback"] = "<p>Partly</p>";
        if (explanation) {
            q["explanation"] = "<p>Because</p>";
        }
        // The rows give nothing but the outcome. The chosen option is added here for all of them,
        // so that none reads as unanswered.
        answer["selectedOptionIds"] = QJsonArray{"q-a"};
        q["yourAnswer"] = answer;
        QuestionReviewFeedback panel(questionOf(q));
        QCOMPARE(panel.blockTitles(), titles);
        QCOMPARE(panel.isEmptyPanel(), titles.isEmpty());
    }

    // ---- Navigation

    void stripWindows_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        // The current index counts from 0, while first and last are question numbers counting from
        // 1. The strip shows up to nine tiles, four on either side of the current one where there
        // is room: index 10 is question 11, which gives 7 to 15. At either end the window shifts
        // instead of shrinking, to 1 to 9 or 12 to 20.
        QTest::newRow("five questions") << 5 << 2 << 1 << 5;
        QTest::newRow("twenty, the first") << 20 << 0 << 1 << 9;
        QTest::newRow("twenty, the eleventh") << 20 << 10 << 7 << 15;
        QTest::newRow("twenty, the last") << 20 << 19 << 12 << 20;
    }

    void stripWindows()
    {
        QFETCH(int, count);
        QFETCH(int, current);
        QFETCH(int, first);
        QFETCH(int, last);
        QuizNavigationStrip strip(questions(count), current, {}, {}, true, {});
        QCOMPARE(strip.tiles().first()->index() + 1, first);
        QCOMPARE(strip.tiles().last()->index() + 1, last);
    }

    // Puts all the marks on one tile at once, to fix the order in which the tooltip names them and
    // to show that the current tile's fill is kept although the answer is wrong.
    void aTileThatIsCurrentAnsweredIncorrectAndFlagged()
    {
        QJsonObject json = qj::question("q");
        QJsonArray options = json["options"].toArray();
        QJsonObject first = options.at(0).toObject();
        first["isCorrect"] = true;
        options.replace(0, first);
        json["options"] = options;
        json["yourAnswer"] = QJsonObject{{"selectedOptionIds", QJsonArray{"q-b"}}, {"isCorrect", false}};
        json["flagged"] = true;
        // The tile's own index and the current index are both 3, which makes it the current one.
        // Indexes count from 0, so the tooltip says Question 4.
        const NavTileState state = navTileState(questionOf(json), 3, 3, false);
        QuizNavTile tile(3, state, true, std::nullopt, {});
        QCOMPARE(tile.toolTip(), "Question 4 (current, incorrect, answered, flagged)");
        QCOMPARE(tile.fillColor(), QColor(0x1C, 0x65, 0xB4));
        // On the blue fill of the current tile both badges are white, so that they stand out from
        // it.
        QCOMPARE(tile.flagBadgeColor(), QColor(Qt::white));
        QCOMPARE(tile.correctnessBadgeColor(), QColor(Qt::white));
        QCOMPARE(tile.objectName(), "quiz-nav-tile-3");
    }

    // Unsaved answers of the current page turn their own questions' tiles answered, and every one
    // of them counts, as in the progress header.
    void unsavedAnswersOfThePageCount_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("unsaved");
        QTest::addColumn<QString>("counts");
        QTest::newRow("none") << 6 << QList<int>{} << "0 of 12 answered";
        QTest::newRow("the current question's") << 6 << QList<int>{6} << "1 of 12 answered";
        QTest::newRow("another question of the page") << 5 << QList<int>{7} << "1 of 12 answered";
        QTest::newRow("three of the page") << 5 << QList<int>{5, 7, 9} << "3 of 12 answered";
    }

    void unsavedAnswersOfThePageCount()
    {
        QFETCH(int, current);
        QFETCH(QList<int>, unsaved);
        QFETCH(QString, counts);
        QuizNavigationPanel::Inputs inputs;
        inputs.questions = questions(12);
        inputs.currentIndex = current;
        for (int index : unsaved) {
            // Unsaved answers are named by questionId, so the indexes of the row are translated
            // first.
            inputs.unsaved << inputs.questions.at(index).questionId;
        }
        QuizNavigationPanel panel(inputs);
        for (int i = 0; i < 12; ++i) {
            // Compares every tile, so an unsaved answer that marked the current question instead
            // of its own would be caught as well.
            QCOMPARE(panel.tiles().at(i)->state().answered, unsaved.contains(i));
        }
        QCOMPARE(panel.countsText(), counts);
        QuizNavigationStrip strip(inputs.questions, current, {}, {}, true, inputs.unsaved);
        // The strip may leave out questions at either end, so a tile is matched by its own index
        // and not by its place in the strip.
        for (QuizNavTile *tile : strip.tiles()) {
            QCOMPARE(tile->state().answered, unsaved.contains(tile->index()));
        }
    }

    // Locking stops whatever would move to another question or finish the attempt. What only
    // changes the view of the navigation still works: hiding the panel, opening the list of all
    // questions and bringing the panel back from the rail.
    void lockedNavigation()
    {
        int selected = 0;
        int finished = 0;
        int hidden = 0;
        int shown = 0;
        QuizNavigationPanel::Inputs inputs;
        inputs.questions = questions(30);
        inputs.enabled = false;
        inputs.onSelect = [&](int) { ++selected; };
        inputs.onFinish = [&] { ++finished; };
        inputs.onHide = [&] { ++hidden; };
        QuizNavigationPanel panel(inputs);
        panel.tiles().at(2)->tap();
        panel.finishButton()->click();
        panel.hideButton()->click();
        // Neither the tile nor the finish button may have got through, while the hide button next
        // to them did.
        QCOMPARE(selected + finished, 0);
        QCOMPARE(hidden, 1);
        QCOMPARE(panel.finishButton()->objectName(), "quiz-nav-finish");
        // More than 24 questions: the scrollbar stays.
        QCOMPARE(panel.tileScroll()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        int all = 0;
        QuizNavigationStrip strip(questions(30), 0, [&](int) { ++selected; }, [&] { ++all; }, false, {});
        strip.tiles().at(1)->tap();
        strip.allQuestionsButton()->click();
        QCOMPARE(all, 1);
        QuizNavigationCollapsedRail rail(0, 30, 2, [&] { ++shown; });
        rail.tap();
        QCOMPARE(shown, 1);
        // Checked last, so that it covers the tap on the strip as well as the one on the panel.
        QCOMPARE(selected, 0);
    }

    // The width decides the number of columns within fixed bounds. A width of 40 still gets two
    // columns, and 900 stops at six although more would fit.
    void gridColumnsStayBetweenTwoAndSix_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrow") << 40.0 << 2;
        QTest::newRow("panel") << 240.0 << 5;
        QTest::newRow("wide") << 900.0 << 6;
    }

    void gridColumnsStayBetweenTwoAndSix()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(navigationGridColumns(width, 1.0), columns);
        // The larger second argument makes each column take 176. The widths 40, 240 and 900 then
        // hold 0, 1 and 5 columns; the first two are raised to 2, and 5 stays as it is.
        QCOMPARE(navigationGridColumns(width, 4.0), std::max(2, std::min(6, int(width / 176))));
    }

    // Works out how many tiles fit in a row and widens the gaps, so that the row fills the width
    // instead of leaving a rest at one side.
    void sheetWrapSharesTheSpareWidth()
    {
        const WrapLayout layout = navigationWrapLayout(316, 44);
        QCOMPARE(layout.columns, 6);
        // Of the 316, 300 are left for tiles. Six tiles and five gaps of 6 take 264 + 30 = 294,
        // and a seventh tile would need 344. The 6 left over are shared by five gaps, 1.2 each, so
        // the gap becomes 7.2.
        QCOMPARE(layout.gap, 6 + (300 - 6 * 44 - 5 * 6) / 5.0);
        // Even a width smaller than one tile gives a column, so the layout never comes out with
        // none.
        QCOMPARE(navigationWrapLayout(20, 44).columns, 1);
    }

    // ---- Result

    void aSubmittedAttemptShowsOnlyTheAwaitingCard()
    {
        const QuizAttempt attempt = QuizAttempt::fromJson(qj::attempt(qj::questions(3), "SUBMITTED"));
        int done = 0;
        QuizResultView view(attempt, [&] { ++done; });
        QVERIFY(view.summaryCard()->findChild<QLabel *>("quiz-result-awaiting"));
        // The attempt has three questions, yet none gets a review card, because there is nothing
        // to review until it has been graded.
        QVERIFY(view.reviewCards().isEmpty());
        view.doneButton()->click();
        QCOMPARE(done, 1);
    }

    // Neither a score nor a verdict is handed over here. The view shows 0% and "Not passed"
    // instead of leaving the labels empty, and it also accepts an empty callback for the done
    // button.
    void aGradedAttemptWithoutScoreOrVerdict()
    {
        const QuizAttempt attempt = QuizAttempt::fromJson(qj::attempt(qj::questions(2), "GRADED"));
        QuizResultView view(attempt, {});
        QCOMPARE(view.summaryCard()->findChild<QLabel *>("quiz-result-score")->text(), "0%");
        QCOMPARE(view.summaryCard()->findChild<QLabel *>("quiz-result-verdict")->text(), "Not passed");
        QCOMPARE(view.reviewCards().size(), 2);
    }

    void describedAnswers_data()
    {
        QTest::addColumn<QJsonObject>("question");
        QTest::addColumn<QString>("described");
        // The generated questions have the options Alpha (q-a) and Beta (q-b), which is where the
        // expected words come from. A text of spaces alone counts as no answer, but any other text
        // is kept with its outer spaces.
        QTest::newRow("no answer") << qj::question("q") << "Not answered";
        QTest::newRow("blank short answer") << withAnswer(qj::question("q", "SHORT_ANSWER"), {{"answerText", "  "}})
                                            << "Not answered";
        QTest::newRow("a text kept as typed") << withAnswer(qj::question("q", "ESSAY"), {{"answerText", " Mine "}})
                                              << " Mine ";
        QTest::newRow("options in the answer's order")
            << withAnswer(qj::question("q", "MCQ_MULTIPLE"), {{"selectedOptionIds", QJsonArray{"q-b", "q-a"}}})
            << "Beta\nAlpha";
        // An id that matches no option becomes a question mark, so the reader still sees that
        // something was chosen.
        QTest::newRow("an unknown id") << withAnswer(qj::question("q"), {{"selectedOptionIds", QJsonArray{"zz"}}}) << "?";
        // In an attempt the pairs arrive as objects under selectedOptionIds, the same key that
        // holds plain ids for choice questions. Each side is looked up separately, so an unknown
        // second option does not cost the pair its first.
        QTest::newRow("pairs, one side unknown")
            << withAnswer(matchingQuestion(),
                          {{"selectedOptionIds", QJsonArray{QJsonObject{{"firstOptionId", "paris"}, {"secondOptionId", "france"}},
                                                            QJsonObject{{"firstOptionId", "rome"}, {"secondOptionId", "x"}}}}})
            << QString::fromUtf8("Paris ↔ France\nRome ↔ ?");
        // Neither option has words to show: one text is empty, the other a single space. The one
        // with an image is described as "Photo", the one without as "Option".
        QJsonObject photo = qj::question("q", "MCQ_SINGLE", 1,
                                         QJsonArray{QJsonObject{{"id", "p"}, {"text", ""}, {"position", 1},
                                                                {"mediaUrl", "https://a.example/p.png"}},
                                                    qj::option("o", " ", 2)});
        QTest::newRow("photo and bare options") << withAnswer(photo, {{"selectedOptionIds", QJsonArray{"p", "o"}}})
                                                << "Photo\nOption";
    }

    void describedAnswers()
    {
        QFETCH(QJsonObject, question);
        QFETCH(QString, described);
        QCOMPARE(describeAnswer(questionOf(question)), described);
    }

    // With awarded points the label shows them against the maximum, "0 / 2 pts", and an award of 0
    // still counts as given. Without them only the maximum is shown, and only 1 takes the singular
    // "pt".
    void reviewChipsAndBlocks()
    {
        QJsonObject essay = withAnswer(qj::question("q", "ESSAY", 2), {{"answerText", "Not answered"}, {"pointsAwarded", 0}});
        QCOMPARE(reviewPointsLabel(questionOf(essay)), "0 / 2 pts");
        QCOMPARE(reviewPointsLabel(questionOf(qj::question("q", "MCQ_SINGLE", 1))), "1 pt");
        QCOMPARE(reviewPointsLabel(questionOf(qj::question("q", "MCQ_SINGLE", 0))), "0 pts");
        QJsonObject attemptJson = qj::attempt(QJsonArray{essay}, "GRADED");
        QuizResultView view(QuizAttempt::fromJson(attemptJson), {});
        // A typed answer whose text is exactly "Not answered" reads like no answer.
        const QLabel *text = view.reviewCards().at(0)->findChild<QLabel *>("quiz-answer-text");
        QCOMPARE(text->font().italic(), true);
        // No verdict at all gives the neutral tone and is not taken for a wrong answer.
        QCOMPARE(QuizResultView::toneOf(std::nullopt), AnswerTone::neutral);
    }
};

// The views are widgets and the paste test uses the clipboard, so a full application object is
// needed here. The moc include must follow the class, which is defined in this source file.
QTEST_MAIN(QuizViewsTest)
#include "tst_quiz_views.moc"
