// The quiz records as the service sends them: the strict reading of an attempt, the wire values,
// the answer bodies and the values the screens derive from a question (answered, revealed,
// verdict, correct answer, option and outcome feedback).

#include "core/network/json_read.h"
#include "features/quizzes/domain/quiz_attempt.h"
#include "quiz_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace vardek;
using namespace vardek::quizzes;
namespace qj = vardek::test::quiz_json;

using Edit = std::function<void(QJsonObject &)>;
using Check = std::function<void(const QuizAttempt &)>;
// These declarations let the types travel through QTest::addColumn and QFETCH as data columns.
// They have to stand outside any namespace and before the first use of the types as columns.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Check)
Q_DECLARE_METATYPE(QuestionType)
Q_DECLARE_METATYPE(QuizAttemptStatus)
Q_DECLARE_METATYPE(QuizAnswerInput)

namespace {

// Edits the first question of an attempt.
Edit onQuestion(std::function<void(QJsonObject &)> edit)
{
    // Qt's JSON values are copies, so a change to question doesn't reach the attempt by itself. It
    // has to be put back level by level, the question into the list and the list into the attempt.
    // The attempt needs at least one question, as replace() requires an existing index.
    return [edit](QJsonObject &attempt) {
        QJsonArray questions = attempt["questions"].toArray();
        QJsonObject question = questions.at(0).toObject();
        edit(question);
        questions.replace(0, question);
        attempt["questions"] = questions;
    };
}

// Edits the first option of the first question.
Edit onOption(std::function<void(QJsonObject &)> edit)
{
    // Does the same one level further down: the changed option goes back into the question, and
    // onQuestion() puts the question back into the attempt.
    return onQuestion([edit](QJsonObject &question) {
        QJsonArray options = question["options"].toArray();
        QJsonObject option = options.at(0).toObject();
        edit(option);
        options.replace(0, option);
        question["options"] = options;
    });
}

// One pair as it travels in JSON. The same shape is used under matchedPairs in answer bodies and,
// for matching questions, under selectedOptionIds in a saved answer.
QJsonObject pair(const QString &a, const QString &b)
{
    return QJsonObject{{"firstOptionId", a}, {"secondOptionId", b}};
}

AttemptQuestion questionFrom(const QJsonObject &json)
{
    return AttemptQuestion::fromJson(json);
}

// A revealed choice question: options a (correct), b, c.
QJsonObject revealedChoice(const QString &type = QStringLiteral("MCQ_MULTIPLE"))
{
    // The 4 is what the question is worth; the outcome rows further down, such as "2 of 4", count
    // against it.
    QJsonObject q = qj::question("q", type, 4,
                                 QJsonArray{qj::option("a", "Alpha", 1), qj::option("b", "Beta", 2), qj::option("c", "Gamma", 3)});
    QJsonArray options = q["options"].toArray();
    for (int i = 0; i < options.size(); ++i) {
        QJsonObject o = options.at(i).toObject();
        // The options that aren't correct get an explicit false. Having isCorrect on the options
        // is what makes this question count as revealed, even without an explanation.
        o["isCorrect"] = i == 0;
        options.replace(i, o);
    }
    q["options"] = options;
    return q;
}

// Takes the question by value and returns the changed copy, so calls can be nested to give several
// options their feedback while the caller's object stays as it was.
QJsonObject withOptionFeedback(QJsonObject question, int index, const QString &feedback)
{
    QJsonArray options = question["options"].toArray();
    QJsonObject option = options.at(index).toObject();
    option["feedback"] = feedback;
    options.replace(index, option);
    question["options"] = options;
    return question;
}

} // namespace

class QuizRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void questionTypeWireValues_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QuestionType>("expected");
        QTest::newRow("single") << "MCQ_SINGLE" << QuestionType::mcqSingle;
        QTest::newRow("multiple") << "MCQ_MULTIPLE" << QuestionType::mcqMultiple;
        QTest::newRow("true/false") << "TRUE_FALSE" << QuestionType::trueFalse;
        QTest::newRow("yes/no") << "YES_NO" << QuestionType::yesNo;
        QTest::newRow("short") << "SHORT_ANSWER" << QuestionType::shortAnswer;
        QTest::newRow("essay") << "ESSAY" << QuestionType::essay;
        QTest::newRow("matching") << "MATCHING" << QuestionType::matching;
        QTest::newRow("drag and drop") << "DRAG_DROP_MATCHING" << QuestionType::dragDropMatching;
        QTest::newRow("lower case reads as short answer") << "mcq_single" << QuestionType::shortAnswer;
        QTest::newRow("unknown reads as short answer") << "HOTSPOT" << QuestionType::shortAnswer;
    }

    void questionTypeWireValues()
    {
        QFETCH(QString, wire);
        QFETCH(QuestionType, expected);
        QCOMPARE(questionTypeFromWireValue(wire), expected);
        // The way back is checked only for wire values that have a type of their own. "mcq_single"
        // and "HOTSPOT" both read as a short answer, which is written as "SHORT_ANSWER", so
        // comparing them with their own text would fail.
        if (expected != QuestionType::shortAnswer || wire == "SHORT_ANSWER") {
            QCOMPARE(wireValue(expected), wire);
        }
    }

    void statusWireValuesAndNames()
    {
        QCOMPARE(quizAttemptStatusFromWireValue("SUBMITTED"), QuizAttemptStatus::submitted);
        QCOMPARE(quizAttemptStatusFromWireValue("GRADED"), QuizAttemptStatus::graded);
        // A status that isn't known reads as in progress instead of failing, so such an attempt
        // counts as unfinished.
        QCOMPARE(quizAttemptStatusFromWireValue("ABANDONED"), QuizAttemptStatus::inProgress);
        // The text form names the type and the value as the code spells them. It is separate from
        // the wire value, which for this type is "MCQ_SINGLE".
        QCOMPARE(textForm(QuestionType::mcqSingle), "QuestionType.mcqSingle");
        QCOMPARE(textForm(QuizAttemptStatus::graded), "QuizAttemptStatus.graded");
        QVERIFY(supportsPartialFeedback(QuestionType::dragDropMatching));
        QVERIFY(!supportsPartialFeedback(QuestionType::mcqSingle));
    }

    // Each row edits a valid attempt and says whether it still reads, then checks what it read.
    void strictReading_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<Check>("check");
        // Stands in the rows that must fail to read. The test returns before it would call the
        // check, so what it does is of no importance.
        const Check none = [](const QuizAttempt &) {};
        QTest::newRow("as sent") << Edit([](QJsonObject &) {}) << true << Check([](const QuizAttempt &a) {
            // A comparison that fails inside a check leaves just the lambda, but the row is still
            // recorded as failed.
            QCOMPARE(a.questionsPerPage, 1);
            QVERIFY(a.allowCheck);
            QVERIFY(!a.expiresAt);
        });
        QTest::newRow("no id") << Edit([](QJsonObject &a) { a.remove("id"); }) << false << none;
        QTest::newRow("quizId a number") << Edit([](QJsonObject &a) { a["quizId"] = 7; }) << false << none;
        QTest::newRow("title null") << Edit([](QJsonObject &a) { a["title"] = QJsonValue(); }) << false << none;
        // Whole numbers are required, and a fraction is refused rather than cut to 1. The next row
        // shows that a number sent as text isn't converted either.
        QTest::newRow("attemptNumber 1.5") << Edit([](QJsonObject &a) { a["attemptNumber"] = 1.5; }) << false << none;
        QTest::newRow("timeLimitSeconds as text") << Edit([](QJsonObject &a) { a["timeLimitSeconds"] = "60"; })
                                                  << false << none;
        QTest::newRow("startedAt not a date") << Edit([](QJsonObject &a) { a["startedAt"] = "yesterday"; }) << false
                                              << none;
        // A bad date makes the whole attempt unreadable; it isn't quietly treated as an attempt
        // that was not submitted.
        QTest::newRow("submittedAt not a date") << Edit([](QJsonObject &a) { a["submittedAt"] = "soon"; }) << false
                                                << none;
        QTest::newRow("gradedAt a number") << Edit([](QJsonObject &a) { a["gradedAt"] = 3; }) << false << none;
        QTest::newRow("score 80.5") << Edit([](QJsonObject &a) { a["score"] = 80.5; }) << false << none;
        // Qt's JSON cannot tell 80.0 from 80: accepted.
        QTest::newRow("score 80.0 reads as 80") << Edit([](QJsonObject &a) { a["score"] = 80.0; }) << true
                                                << Check([](const QuizAttempt &a) { QCOMPARE(a.score, 80); });
        QTest::newRow("passed as text") << Edit([](QJsonObject &a) { a["passed"] = "true"; }) << false << none;
        QTest::newRow("no questionsPerPage") << Edit([](QJsonObject &a) { a.remove("questionsPerPage"); }) << true
                                             << Check([](const QuizAttempt &a) { QCOMPARE(a.questionsPerPage, 1); });
        // 1e9 still fits a 32-bit int, whose largest value is 2147483647, and the effective size
        // isn't cut down to the number of questions. The 1e12 below doesn't fit and is refused
        // instead of wrapping round to some other number.
        QTest::newRow("questionsPerPage 1e9") << Edit([](QJsonObject &a) { a["questionsPerPage"] = 1000000000; })
                                              << true << Check([](const QuizAttempt &a) {
                                                     QCOMPARE(a.effectiveQuestionsPerPage(), 1000000000);
                                                 });
        QTest::newRow("questionsPerPage 1e12") << Edit([](QJsonObject &a) { a["questionsPerPage"] = 1e12; })
                                               << false << none;
        // Null counts as not sent here and gives the default, true. The required title above is
        // treated differently: null makes it fail.
        QTest::newRow("allowCheck null") << Edit([](QJsonObject &a) { a["allowCheck"] = QJsonValue(); }) << true
                                         << Check([](const QuizAttempt &a) { QVERIFY(a.allowCheck); });
        QTest::newRow("allowCheck false") << Edit([](QJsonObject &a) { a["allowCheck"] = false; }) << true
                                          << Check([](const QuizAttempt &a) { QVERIFY(!a.allowCheck); });
        // Unknown words in status and in a question's type fall back to a known value, so a value
        // added by the service later doesn't make the attempt unreadable. A wrong JSON type
        // elsewhere is an error.
        QTest::newRow("status unknown") << Edit([](QJsonObject &a) { a["status"] = "PAUSED"; }) << true
                                        << Check([](const QuizAttempt &a) {
                                               QCOMPARE(a.status, QuizAttemptStatus::inProgress);
                                           });
        QTest::newRow("questions missing") << Edit([](QJsonObject &a) { a.remove("questions"); }) << false << none;
        QTest::newRow("question not an object") << Edit([](QJsonObject &a) { a["questions"] = QJsonArray{1}; })
                                                << false << none;
        QTest::newRow("question type unknown") << onQuestion([](QJsonObject &q) { q["type"] = "HOTSPOT"; }) << true
                                               << Check([](const QuizAttempt &a) {
                                                      QCOMPARE(a.questions.at(0).type, QuestionType::shortAnswer);
                                                  });
        QTest::newRow("options missing") << onQuestion([](QJsonObject &q) { q.remove("options"); }) << false << none;
        QTest::newRow("option without position") << onOption([](QJsonObject &o) { o.remove("position"); }) << false
                                                 << none;
        // An optional field may be absent, but when it's there it has to have the right type. One
        // bad option is enough to refuse the whole attempt.
        QTest::newRow("option mediaUrl a number") << onOption([](QJsonObject &o) { o["mediaUrl"] = 5; }) << false
                                                  << none;
        QTest::newRow("option isCorrect as text") << onOption([](QJsonObject &o) { o["isCorrect"] = "yes"; }) << false
                                                  << none;
        // Only the JSON value true sets the flag; text and numbers read as false without an error.
        // Compare passed and isCorrect, where text in place of a boolean makes the reading fail.
        QTest::newRow("\"flagged\": \"true\" reads as not flagged")
            << onQuestion([](QJsonObject &q) { q["flagged"] = "true"; }) << true
            << Check([](const QuizAttempt &a) { QVERIFY(!a.questions.at(0).flagged); });
        QTest::newRow("flagged true") << onQuestion([](QJsonObject &q) { q["flagged"] = true; }) << true
                                      << Check([](const QuizAttempt &a) { QVERIFY(a.questions.at(0).flagged); });
        QTest::newRow("flagged 1 reads as not flagged") << onQuestion([](QJsonObject &q) { q["flagged"] = 1; })
                                                        << true << Check([](const QuizAttempt &a) {
                                                               QVERIFY(!a.questions.at(0).flagged);
                                                           });
        // Of the four elements, the first is trimmed, the empty text and the number are skipped,
        // and the last is taken as it is. Two addresses remain, in the order sent.
        QTest::newRow("lenient mediaUrls") << onQuestion([](QJsonObject &q) {
            q["mediaUrls"] = QJsonArray{"  https://a.example/1.png ", "", 3, "https://a.example/2.png"};
        }) << true << Check([](const QuizAttempt &a) {
            QCOMPARE(a.questions.at(0).mediaUrls, QStringList({"https://a.example/1.png", "https://a.example/2.png"}));
        });
        // A text isn't taken as a list with one address, so mediaUrls gives nothing and
        // stemPhotoUrls() uses the single mediaUrl instead.
        QTest::newRow("mediaUrls a text falls back to mediaUrl") << onQuestion([](QJsonObject &q) {
            q["mediaUrls"] = "https://a.example/1.png";
            q["mediaUrl"] = "https://a.example/single.png";
        }) << true << Check([](const QuizAttempt &a) {
            QCOMPARE(a.questions.at(0).stemPhotoUrls(), QStringList{"https://a.example/single.png"});
        });
        QTest::newRow("yourAnswer as text") << onQuestion([](QJsonObject &q) { q["yourAnswer"] = "a"; }) << false
                                            << none;
        // A list of ids is read strictly, so one number in it refuses the attempt. A value that
        // isn't a list at all, as in the next row, counts as no selection and leaves the question
        // unanswered.
        QTest::newRow("selected id a number") << onQuestion([](QJsonObject &q) {
            q["yourAnswer"] = QJsonObject{{"selectedOptionIds", QJsonArray{1}}};
        }) << false << none;
        QTest::newRow("selectedOptionIds not a list reads as none") << onQuestion([](QJsonObject &q) {
            q["yourAnswer"] = QJsonObject{{"selectedOptionIds", "q1-a"}};
        }) << true << Check([](const QuizAttempt &a) {
            QVERIFY(!a.questions.at(0).yourAnswer->selectedOptionIds);
            QVERIFY(!a.questions.at(0).isAnswered());
        });
        // For a matching question the saved pairs arrive under selectedOptionIds. The question's
        // type decides how that list is read: the pairs end up in matchedPairs, selectedOptionIds
        // stays unset, and the saved input is built from the pairs.
        QTest::newRow("pairs under selectedOptionIds of a matching question") << onQuestion([](QJsonObject &q) {
            q["type"] = "MATCHING";
            q["yourAnswer"] = QJsonObject{{"selectedOptionIds", QJsonArray{pair("q1-a", "q1-b")}}};
        }) << true << Check([](const QuizAttempt &a) {
            const AttemptQuestion &q = a.questions.at(0);
            QCOMPARE(q.yourAnswer->matchedPairs->size(), 1);
            QVERIFY(!q.yourAnswer->selectedOptionIds);
            QVERIFY(q.isAnswered());
            QCOMPARE(q.savedAnswerInput(), QuizAnswerInput(MatchedPairsAnswerInput{{MatchedPair{"q1-a", "q1-b"}}}));
        });
        // The same body without the change of type: a choice question expects text ids, so an
        // object in the list is an error. The next row is the reverse case, a plain id where a
        // pair is expected.
        QTest::newRow("pairs under selectedOptionIds of a single-choice question") << onQuestion([](QJsonObject &q) {
            q["yourAnswer"] = QJsonObject{{"selectedOptionIds", QJsonArray{pair("q1-a", "q1-b")}}};
        }) << false << none;
        QTest::newRow("a matching answer element that is not a pair") << onQuestion([](QJsonObject &q) {
            q["type"] = "MATCHING";
            q["yourAnswer"] = QJsonObject{{"selectedOptionIds", QJsonArray{"q1-a"}}};
        }) << false << none;
        QTest::newRow("pointsAwarded as text") << onQuestion([](QJsonObject &q) {
            q["yourAnswer"] = QJsonObject{{"pointsAwarded", "2"}};
        }) << false << none;
    }

    void strictReading()
    {
        QFETCH(Edit, edit);
        QFETCH(bool, reads);
        QFETCH(Check, check);
        // Each row starts from a fresh, valid attempt, so a failure to read can come only from the
        // row's own edit.
        QJsonObject json = qj::attempt();
        edit(json);
        if (!reads) {
            // The kind of exception matters as well: a row in which some other error escapes from
            // the reading fails the test.
            QVERIFY_THROWS_EXCEPTION(JsonReadError, QuizAttempt::fromJson(json));
            return;
        }
        check(QuizAttempt::fromJson(json));
    }

    void effectiveQuestionsPerPage_data()
    {
        QTest::addColumn<int>("questions");
        // A JSON value rather than an int, so that a row can also stand for a missing key, written
        // as Undefined.
        QTest::addColumn<QJsonValue>("perPage");
        QTest::addColumn<int>("expected");
        // Without questions the page size is 1, although 5 is asked for. For zero and negative
        // values the number of questions takes over, so 12 questions give one page of 12.
        QTest::newRow("no questions") << 0 << QJsonValue(5) << 1;
        QTest::newRow("five") << 12 << QJsonValue(5) << 5;
        QTest::newRow("zero: all on one page") << 12 << QJsonValue(0) << 12;
        QTest::newRow("negative: all on one page") << 12 << QJsonValue(-5) << 12;
        QTest::newRow("absent: one") << 12 << QJsonValue(QJsonValue::Undefined) << 1;
    }

    void effectiveQuestionsPerPage()
    {
        QFETCH(int, questions);
        QFETCH(QJsonValue, perPage);
        QFETCH(int, expected);
        QJsonObject json = qj::attempt(qj::questions(questions));
        if (perPage.isUndefined()) {
            json.remove("questionsPerPage");
        } else {
            json["questionsPerPage"] = perPage;
        }
        QCOMPARE(QuizAttempt::fromJson(json).effectiveQuestionsPerPage(), expected);
    }

    void answerBodies_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QuizAnswerInput>("expected");
        // The text is looked at first, so a broken matchedPairs beside it does no harm.
        QTest::newRow("text beats a matchedPairs text")
            << QJsonObject{{"answerText", "Paris"}, {"matchedPairs", "oops"}} << QuizAnswerInput(TextAnswerInput{"Paris"});
        // A number in the list becomes its text form here. The saved answer of an attempt is
        // stricter: there the same number makes the reading fail.
        QTest::newRow("ids as text forms") << QJsonObject{{"selectedOptionIds", QJsonArray{1, "b"}}}
                                           << QuizAnswerInput(SelectedOptionsAnswerInput{{"1", "b"}});
        QTest::newRow("empty object") << QJsonObject{} << QuizAnswerInput(SelectedOptionsAnswerInput{});
        // An element that isn't an object is passed over, but an object lacking one of its two ids
        // is an error, as answerBodyJson shows.
        QTest::newRow("pairs skip non-objects")
            << QJsonObject{{"matchedPairs", QJsonArray{pair("a", "b"), 4}}}
            << QuizAnswerInput(MatchedPairsAnswerInput{{MatchedPair{"a", "b"}}});
        // The spaces survive in an answer body. Trimming happens in savedAnswerInput(), which
        // answeredAndSavedInput checks.
        QTest::newRow("text kept untrimmed") << QJsonObject{{"answerText", "  x "}}
                                             << QuizAnswerInput(TextAnswerInput{"  x "});
    }

    void answerBodies()
    {
        QFETCH(QJsonObject, body);
        QFETCH(QuizAnswerInput, expected);
        const QuizAnswerInput input = QuizAnswerInput::fromJson(body);
        QCOMPARE(input, expected);
        // The round trip starts from the input that was read and not from the row's body, because
        // the reading is lenient: a body with the ids 1 and "b" is written back as "1" and "b".
        QCOMPARE(QuizAnswerInput::fromJson(input.toJson()), input);
    }

    void answerBodyJson()
    {
        // The ids are given as b, a and must come out that way; the order of selection isn't
        // sorted.
        QCOMPARE(QuizAnswerInput(SelectedOptionsAnswerInput{{"b", "a"}}).toJson(),
                 (QJsonObject{{"selectedOptionIds", QJsonArray{"b", "a"}}}));
        QCOMPARE(QuizAnswerInput(TextAnswerInput{"x"}).toJson(), (QJsonObject{{"answerText", "x"}}));
        QCOMPARE(QuizAnswerInput(MatchedPairsAnswerInput{{MatchedPair{"a", "b"}}}).toJson(),
                 (QJsonObject{{"matchedPairs", QJsonArray{pair("a", "b")}}}));
        // A pair without two text ids does not rebuild.
        QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                 QuizAnswerInput::fromJson(QJsonObject{{"matchedPairs", QJsonArray{QJsonObject{{"firstOptionId", "a"}}}}}));
    }

    // Equality depends on the order of the two ids, while involves() asks only whether an id is on
    // either side. Equal pairs must have equal hashes, or they couldn't be found again in a QSet
    // or as QHash keys.
    void matchedPairsCompareInOrder()
    {
        const MatchedPair ab{"a", "b"};
        QCOMPARE(ab, (MatchedPair{"a", "b"}));
        QVERIFY(ab != (MatchedPair{"b", "a"}));
        QCOMPARE(qHash(ab), qHash(MatchedPair{"a", "b"}));
        QVERIFY((ab.involves("a") && MatchedPair{"b", "a"}.involves("a")));
        QVERIFY(!ab.involves("c"));
    }

    void optionLabels()
    {
        // Text made of spaces counts as no text, so the label falls back to "Option", or to
        // "Photo" once the option has a picture. Real text is used first and loses its outer
        // spaces.
        QJsonObject bare = qj::option("o", "  ", 1);
        QCOMPARE(AttemptOption::fromJson(bare).displayLabel(), "Option");
        bare["mediaUrl"] = "https://a.example/p.png";
        QCOMPARE(AttemptOption::fromJson(bare).displayLabel(), "Photo");
        QCOMPARE(AttemptOption::fromJson(qj::option("o", " Paris ", 1)).displayLabel(), "Paris");
    }

    void answeredAndSavedInput()
    {
        QJsonObject blank = qj::question("q", "SHORT_ANSWER");
        // Three spaces aren't an answer: the question stays unanswered and has no saved input to
        // restore. The essay below is answered, and its input comes back without the outer spaces.
        blank["yourAnswer"] = QJsonObject{{"answerText", "   "}};
        QVERIFY(!questionFrom(blank).isAnswered());
        QVERIFY(!questionFrom(blank).savedAnswerInput());
        QJsonObject padded = qj::question("q", "ESSAY");
        padded["yourAnswer"] = QJsonObject{{"answerText", "  An answer "}};
        QVERIFY(questionFrom(padded).isAnswered());
        QCOMPARE(*questionFrom(padded).savedAnswerInput(), QuizAnswerInput(TextAnswerInput{"An answer"}));
        QJsonObject emptyIds = qj::question("q");
        // An empty list of ids is a saved answer in which nothing was chosen, and counts as
        // unanswered.
        emptyIds["yourAnswer"] = QJsonObject{{"selectedOptionIds", QJsonArray{}}};
        QVERIFY(!questionFrom(emptyIds).isAnswered());
    }

    void revealAndVerdict_data()
    {
        QTest::addColumn<QJsonObject>("question");
        QTest::addColumn<bool>("revealed");
        QTest::addColumn<int>("verdict"); // -1 unknown, 0 false, 1 true
        // Feedback for a partly correct answer doesn't reveal a question by itself, so there is no
        // verdict either.
        QJsonObject partialOnly = qj::question("q", "MCQ_MULTIPLE");
        partialOnly["partialFeedback"] = "<p>Half</p>";
        QTest::newRow("partial feedback alone") << partialOnly << false << -1;
        QJsonObject emptyExplanation = qj::question("q", "MCQ_MULTIPLE");
        // It's the presence of an explanation that reveals the question, not its content. Nothing
        // was answered here, and a revealed choice question without an answer counts as wrong,
        // hence the verdict 0.
        emptyExplanation["explanation"] = "";
        QTest::newRow("an empty explanation reveals") << emptyExplanation << true << 0;
        QTest::newRow("unanswered revealed multiple choice") << revealedChoice() << true << 0;
        QJsonObject essay = qj::question("q", "ESSAY");
        // An essay left unanswered gets no verdict even when revealed, unlike the choice questions
        // above, which count as wrong.
        essay["explanation"] = "<p>Why</p>";
        QTest::newRow("unanswered essay") << essay << true << -1;
        QJsonObject judged = revealedChoice();
        judged["yourAnswer"] = QJsonObject{{"selectedOptionIds", QJsonArray{"a"}}, {"isCorrect", true}};
        QTest::newRow("the saved verdict") << judged << true << 1;
        QJsonObject answeredNoVerdict = revealedChoice();
        // The options show that b is wrong, yet the verdict stays unknown. Once there is an
        // answer, the service's isCorrect is used and the result isn't worked out from the
        // options.
        answeredNoVerdict["yourAnswer"] = QJsonObject{{"selectedOptionIds", QJsonArray{"b"}}};
        QTest::newRow("answered without a verdict") << answeredNoVerdict << true << -1;
    }

    void revealAndVerdict()
    {
        QFETCH(QJsonObject, question);
        QFETCH(bool, revealed);
        QFETCH(int, verdict);
        const AttemptQuestion q = questionFrom(question);
        QCOMPARE(q.isRevealed(), revealed);
        // Turns the column's -1, 0 and 1 into an unset value, false and true, since "unknown" has
        // to be told apart from "wrong".
        const std::optional<bool> expected = verdict < 0 ? std::nullopt : std::optional<bool>(verdict == 1);
        QCOMPARE(q.reviewIsCorrect(), expected);
    }

    void correctAnswerLabels()
    {
        QJsonObject matching = qj::question("q", "MATCHING", 2,
                                            QJsonArray{qj::option("1", "Paris", 1), qj::option("2", "France", 2),
                                                       qj::option("3", "Rome", 3), qj::option("4", "Lyon", 4)});
        QJsonArray options = matching["options"].toArray();
        // Paris, France and Lyon share k1, and Rome is alone with k2. The label pairs the first
        // two of a key: Lyon, the third one, isn't added, and Rome has no partner and is left out.
        const QStringList keys{"k1", "k1", "k2", "k1"};
        for (int i = 0; i < 4; ++i) {
            QJsonObject o = options.at(i).toObject();
            o["matchKey"] = keys.at(i);
            options.replace(i, o);
        }
        matching["options"] = options;
        QCOMPARE(questionFrom(matching).correctAnswerLabel(), QString("Paris ↔ France"));

        QJsonObject choice = revealedChoice();
        QJsonArray choiceOptions = choice["options"].toArray();
        QJsonObject third = choiceOptions.at(2).toObject();
        // Makes c correct as well, with a picture and no text. It therefore shows up as "Photo",
        // after "Alpha" in the order of the options.
        third["isCorrect"] = true;
        third["text"] = "";
        third["mediaUrl"] = "https://a.example/p.png";
        choiceOptions.replace(2, third);
        choice["options"] = choiceOptions;
        QCOMPARE(questionFrom(choice).correctAnswerLabel(), QString("Alpha, Photo"));
        // With no correct options marked there is no label at all, which is not the same as an
        // empty one.
        QVERIFY(!questionFrom(qj::question("q")).correctAnswerLabel());
    }

    void optionFeedbackAndExplanationCopies()
    {
        // The chosen option's feedback shows; an unanswered question shows the correct ones'.
        QJsonObject q = withOptionFeedback(withOptionFeedback(revealedChoice(), 0, "<p>A is right</p>"), 1,
                                           "<p>B is wrong</p>");
        QCOMPARE(questionFrom(q).reviewOptionsWithFeedback().size(), 1);
        QCOMPARE(questionFrom(q).reviewOptionsWithFeedback().at(0).id, "a");
        q["yourAnswer"] = QJsonObject{{"selectedOptionIds", QJsonArray{"b"}}};
        QCOMPARE(questionFrom(q).reviewOptionsWithFeedback().at(0).id, "b");
        // Option c has no feedback, so the list is empty. It doesn't fall back to the feedback of
        // the correct option once something has been chosen.
        q["yourAnswer"] = QJsonObject{{"selectedOptionIds", QJsonArray{"c"}}};
        QVERIFY(questionFrom(q).reviewOptionsWithFeedback().isEmpty());

        // Feedback that repeats the explanation with its picture is hidden; without a picture it stays.
        const QString withPicture = "<p>Because <img src=\"https://a.example/x.png\"></p>";
        // This feedback differs from the explanation in letter case, in spacing and in the address
        // of the picture. It's still hidden as a repeat, so the comparison must overlook all
        // three.
        QJsonObject copy = withOptionFeedback(revealedChoice(), 0, " <P>because  <IMG src=\"https://b.example/y.png\"></P>");
        copy["explanation"] = withPicture;
        QVERIFY(questionFrom(copy).reviewOptionsWithFeedback().isEmpty());
        // The two texts differ in letter case only, and still the feedback stays, because a repeat
        // without a picture isn't hidden.
        QJsonObject plainCopy = withOptionFeedback(revealedChoice(), 0, "<p>Because</p>");
        plainCopy["explanation"] = "<p>because</p>";
        QCOMPARE(questionFrom(plainCopy).reviewOptionsWithFeedback().size(), 1);
    }

    void outcomeFeedback_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("expected");
        // 2 lies between 0 and the full 4 points, so the partial text wins although the answer is
        // marked incorrect. With 0 points the incorrect text is used.
        QTest::newRow("2 of 4, incorrect: partial") << QJsonObject{{"isCorrect", false}, {"pointsAwarded", 2}} << "partial";
        QTest::newRow("0 of 4: incorrect") << QJsonObject{{"isCorrect", false}, {"pointsAwarded", 0}} << "incorrect";
        QTest::newRow("4 of 4, correct") << QJsonObject{{"isCorrect", true}, {"pointsAwarded", 4}} << "correct";
        // The question is answered, but with neither a verdict nor points there is nothing to
        // choose a text by, so none of the three shows.
        QTest::newRow("no verdict, no points: none") << QJsonObject{{"selectedOptionIds", QJsonArray{"a"}}} << "";
    }

    void outcomeFeedback()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, expected);
        QJsonObject q = revealedChoice();
        q["correctFeedback"] = "correct";
        q["incorrectFeedback"] = "incorrect";
        q["partialFeedback"] = "partial";
        q["partialFeedbackMediaUrl"] = "https://a.example/partial.png";
        // Rows that give only a verdict and points get a chosen option here, so that the question
        // counts as answered. The row with its own selection is left alone.
        if (!answer.contains("selectedOptionIds")) {
            answer["selectedOptionIds"] = QJsonArray{"a"};
        }
        q["yourAnswer"] = answer;
        const OutcomeFeedback outcome = questionFrom(q).outcomeFeedback();
        // An outcome without text is compared as an empty string, which is what the last row
        // expects.
        QCOMPARE(outcome.text.value_or(QString()), expected);
        if (expected == "partial") {
            // The picture belongs to the chosen text: the partial outcome brings the address set
            // for partial feedback and no other.
            QCOMPARE(outcome.mediaUrls, QStringList{"https://a.example/partial.png"});
        }
    }
};

QTEST_GUILESS_MAIN(QuizRecordsTest)
#include "tst_quiz_records.moc"
