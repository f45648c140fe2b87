// The question editor without its screen: the answer rules, the answers each type starts with,
// the photo fields, the live preview's draft, and saving against the fake service (create, edit,
// attach, a quiz chosen in the editor, the points rule, photo uploads and their cap).

#include "core/network/api_exception.h"
#include "features/administration/assessments/application/question_editor_controller.h"
#include "features/administration/assessments/application/question_providers.h"
#include "features/administration/assessments/domain/assessment_rules.h"
#include "features/auth/domain/auth_state.h"
#include "support/await.h"
#include "support/manual_clock.h"
#include "support/questions_module.h"
#include "support/test_app.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::assessments;
using namespace vardek::test;

using Options = QList<QuestionEditorOption>;
using Pairs = QList<QuestionEditorPair>;
// Exercises the editor's free functions with plain values, and its controller through a Fixture
// that holds an app with a stored admin session, a manual clock and scratch files. The controller
// tests share one path: fill the editor, await submit() or addPhotos(), then check the returned
// outcome and what the fake service recorded, by request count, last body or module state. Each
// builds its own Fixture, so counts start from zero. Table-driven tests pair a _data slot with the
// slot of the same name, and the metatype declarations let these types travel through QTest
// columns and QFETCH.
Q_DECLARE_METATYPE(Options)
Q_DECLARE_METATYPE(Pairs)
Q_DECLARE_METATYPE(vardek::quizzes::QuestionType)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Fields not named here keep their defaults, which matters because seedingAndMarks() compares
// whole options against this result: a seeded answer with an unexpected mark or photo would fail
// there too.
QuestionEditorOption answer(const QString &text, bool correct = false, bool photo = false)
{
    QuestionEditorOption option;
    option.text = text;
    option.isCorrect = correct;
    if (photo) {
        // The photo has an object key but neither a URL nor a local path, so the "a photo-only
        // answer" row shows that the key alone is enough for an answer to count as filled.
        option.photos.append(QuestionEditorMedia{.objectKey = QString("k"), .url = std::nullopt, .localPath = std::nullopt});
    }
    return option;
}

struct Fixture {
    Fixture()
    {
        app.storeSession(app.admin());
        app.authState();
    }
    QuestionsModule &module() { return *app.service.module<QuestionsModule>(); }
    // The controller works on the container owned by `app`, so it must not outlive the fixture.
    // Tests declare the Fixture first and the editor second, which destroys them in the right
    // order.
    std::unique_ptr<QuestionEditorController> editor(QuestionEditorArgs args = {})
    {
        return std::make_unique<QuestionEditorController>(*app.container, std::move(args));
    }
    // Only the size of the file is set, no picture is written, so even the oversized file needs no
    // buffer in memory. Calling it twice with one name in the same fixture overwrites the first
    // file.
    QString file(const QString &name, qint64 size = 100)
    {
        const QString path = QDir(files.path()).filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(size)) {
            // QVERIFY expands to a plain `return;` and can't be used in a function that returns a
            // value, so a failure here ends the run instead.
            qFatal("cannot write the fixture file");
        }
        return path;
    }
    // A valid single-choice question.
    static void fill(QuestionEditorController &editor)
    {
        // The outer spaces are there on purpose: createInTheBank() expects the body to hold the
        // text without them. The type isn't set here, so the helper relies on the editor still
        // having its starting type with at least two answers.
        editor.setText("  <p>Which river?</p>  ");
        editor.setOptionText(0, "Rhine");
        editor.setOptionText(1, "Danube");
        editor.selectCorrect(0, true);
    }

    // Must stay above `app`, which takes its address: members are built in declaration order and
    // destroyed in reverse, so the clock exists before the app and outlives it.
    ManualClock clock;
    TestApp app{TestApp::Options{.clock = &clock}};
    QTemporaryDir files;
};

} // namespace

// Has no data members and no init or cleanup slots, so no test depends on another and each can be
// run alone.
class QuestionEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answerRules_data()
    {
        QTest::addColumn<QuestionType>("type");
        QTest::addColumn<Options>("options");
        QTest::addColumn<Pairs>("pairs");
        // An empty optional means the answers are valid; otherwise the column holds the exact
        // message, so changing a wording in the rules means changing it here.
        QTest::addColumn<std::optional<QString>>("message");
        const std::optional<QString> none;
        QTest::newRow("essay") << QuestionType::essay << Options{} << Pairs{} << none;
        QTest::newRow("short answer") << QuestionType::shortAnswer << Options{} << Pairs{} << none;
        QTest::newRow("matching without pairs")
            << QuestionType::matching << Options{} << Pairs{} << std::optional<QString>("Add at least one match pair.");
        // The second pair's right side is two spaces, so the row also requires blankness to be
        // judged by content and not by length.
        QTest::newRow("drag and drop with a blank side")
            << QuestionType::dragDropMatching << Options{} << Pairs{{"a", "b"}, {"c", "  "}}
            << std::optional<QString>("Both sides of every match pair are required.");
        QTest::newRow("matching complete") << QuestionType::matching << Options{} << Pairs{{"a", "b"}} << none;
        // The one answer is filled and marked, so only the rule on the number of answers can
        // reject it. The rows below likewise break one rule at a time.
        QTest::newRow("one answer") << QuestionType::mcqSingle << Options{answer("A", true)} << Pairs{}
                                    << std::optional<QString>("Add at least two answers.");
        // Answer A is already marked, which leaves the single space in the second answer as the
        // only thing to reject.
        QTest::newRow("a blank answer") << QuestionType::mcqMultiple << Options{answer("A", true), answer(" ")}
                                        << Pairs{} << std::optional<QString>("Every answer needs text or a photo.");
        QTest::newRow("a photo-only answer") << QuestionType::mcqSingle
                                             << Options{answer("A", true), answer("", false, true)} << Pairs{} << none;
        QTest::newRow("single without a mark") << QuestionType::mcqSingle << Options{answer("A"), answer("B")}
                                               << Pairs{} << std::optional<QString>("Mark exactly one answer correct.");
        QTest::newRow("single with two marks")
            << QuestionType::mcqSingle << Options{answer("A", true), answer("B", true)} << Pairs{}
            << std::optional<QString>("Mark exactly one answer correct.");
        QTest::newRow("true/false unmarked") << QuestionType::trueFalse << Options{answer("True"), answer("False")}
                                             << Pairs{} << std::optional<QString>("Mark exactly one answer correct.");
        // Together with the next row this fixes the range for select-all questions: no mark is
        // refused, while two marks, which a single-choice question refuses, are accepted.
        QTest::newRow("select all unmarked") << QuestionType::mcqMultiple << Options{answer("A"), answer("B")}
                                             << Pairs{} << std::optional<QString>("Mark at least one answer correct.");
        QTest::newRow("select all with two") << QuestionType::mcqMultiple
                                             << Options{answer("A", true), answer("B", true)} << Pairs{} << none;
    }
    void answerRules()
    {
        QFETCH(QuestionType, type);
        QFETCH(Options, options);
        QFETCH(Pairs, pairs);
        QFETCH(std::optional<QString>, message);
        QCOMPARE(validateSemantics(type, options, pairs), message);
    }

    void seedingAndMarks()
    {
        // A null second argument means there is no stored question to read from, so the type's own
        // defaults come back. They carry no correct mark, which is why a new true/false question
        // can't be saved until one is chosen.
        QCOMPARE(seedOptionsForType(QuestionType::trueFalse, nullptr).options,
                 Options({answer("True"), answer("False")}));
        QCOMPARE(seedOptionsForType(QuestionType::yesNo, nullptr).options, Options({answer("Yes"), answer("No")}));
        QCOMPARE(seedOptionsForType(QuestionType::mcqMultiple, nullptr).options.size(), 2);
        // Matching types start with one default pair, so there is a row to type into; it still has
        // to be filled before the rules accept it.
        QCOMPARE(seedOptionsForType(QuestionType::dragDropMatching, nullptr).pairs, Pairs{QuestionEditorPair{}});
        QVERIFY(seedOptionsForType(QuestionType::essay, nullptr).options.isEmpty());

        // A stored matching question: one pair per key, the third member of a group ignored.
        AdminQuestion stored;
        stored.type = QuestionType::matching;
        const auto option = [](const QString &text, const QString &key) {
            AdminQuestionOption o;
            o.text = text;
            o.matchKey = key;
            return o;
        };
        // The keys are interleaved so that pairing by neighbouring position would fail. Under m0
        // come cat, feline and kitten: the first becomes the left side, the second the right, and
        // kitten is dropped. m1 gives dog and canine, and the pairs keep the order in which their
        // keys first appear.
        stored.options = {option("cat", "m0"), option("dog", "m1"), option("feline", "m0"), option("canine", "m1"),
                          option("kitten", "m0")};
        QCOMPARE(seedOptionsForType(QuestionType::matching, &stored).pairs,
                 Pairs({{"cat", "feline"}, {"dog", "canine"}}));

        Options options{answer("A"), answer("B"), answer("C")};
        selectCorrect(QuestionType::mcqSingle, options, 1, true);
        // For a single-choice question the flag doesn't unmark: even with false, the call moves
        // the mark from answer 1 to answer 2, so one answer stays marked.
        selectCorrect(QuestionType::mcqSingle, options, 2, false);
        QCOMPARE(options.at(1).isCorrect, false);
        QCOMPARE(options.at(2).isCorrect, true);
        // With several correct answers allowed, marking answer 0 leaves the mark on answer 2 in
        // place.
        selectCorrect(QuestionType::mcqMultiple, options, 0, true);
        QCOMPARE(options.at(0).isCorrect, true);
        QCOMPARE(options.at(2).isCorrect, true);
    }

    void photoFields()
    {
        // The second photo has a URL but no key. It stays in the list and in the preview URLs, but
        // is left out of the object keys and the listed count, hence 2 photos but 1 counted.
        const QList<AdminQuestionStemPhoto> stored{{.objectKey = "a", .url = QString("ua")},
                                                   {.objectKey = "", .url = QString("ub")}};
        const EditorPhotos photos = questionEditorPhotosFrom(stored, QString("x"), QString("ux"));
        QCOMPARE(photos.size(), 2);
        QCOMPARE(questionEditorObjectKeys(photos), QStringList{"a"});
        QCOMPARE(questionEditorPreviewUrls(photos), QStringList({"ua", "ub"}));
        QCOMPARE(listedPhotoCount(photos), 1);
        // The separate single key and URL are used only when the list is empty; above, "x" was
        // ignored because the list had entries. Without a key the URL alone gives no photo.
        QCOMPARE(questionEditorPhotosFrom({}, QString("x"), QString("ux")).size(), 1);
        QVERIFY(questionEditorPhotosFrom({}, QString(), QString("ux")).isEmpty());
    }

    void previewDraft()
    {
        Options options{answer(" "), answer("B")};
        // The second photo exists only as a local file, so it adds nothing to mediaUrls and the
        // draft carries just "u1".
        options[1].photos = {QuestionEditorMedia{.objectKey = QString("k"), .url = QString("u1"), .localPath = std::nullopt},
                             QuestionEditorMedia{.objectKey = QString("new"), .url = std::nullopt,
                                                 .localPath = QString("/tmp/new.png")}};
        options[1].isCorrect = true;
        options[1].feedback = "Right";
        quizzes::AttemptQuestion draft =
            questionStudioDraft(QuestionType::mcqSingle, "  ", 3, options, {}, std::nullopt, {});
        QCOMPARE(draft.text, QString("Write your question\u2026"));
        QCOMPARE(draft.questionId, QString("studio-preview"));
        QCOMPARE(draft.points, 3);
        // Placeholder texts count from 1 while ids count from 0, so the second answer has the id
        // "studio-opt-1" but would be shown as "Option 2" if blank.
        QCOMPARE(draft.options.at(0).text, QString("Option 1"));
        QCOMPARE(draft.options.at(1).id, QString("studio-opt-1"));
        QCOMPARE(draft.options.at(1).mediaUrls, QStringList{"u1"});
        // The preview reveals nothing of the answer key.
        QCOMPARE(draft.options.at(1).isCorrect, std::nullopt);
        QCOMPARE(draft.options.at(1).feedback, std::nullopt);

        // Two pairs become four options. Index 0 is the left side of the first pair and index 3
        // the right side of the second; both are blank, so they show "Term 1" and "Match 2". The
        // key m1 ties the last one to its pair.
        draft = questionStudioDraft(QuestionType::dragDropMatching, "Match", 1, {}, Pairs{{"", "x"}, {"y", ""}},
                                    std::nullopt, {});
        QCOMPARE(draft.options.size(), 4);
        QCOMPARE(draft.options.at(0).text, QString("Term 1"));
        QCOMPARE(draft.options.at(0).id, QString("studio-l-0"));
        QCOMPARE(draft.options.at(3).text, QString("Match 2"));
        QCOMPARE(draft.options.at(3).matchKey, std::optional<QString>("m1"));
    }

    void pointsOverrideEntry_data()
    {
        QTest::addColumn<QString>("typed");
        // The enum is carried as an int, so it needs no metatype declaration of its own.
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("value");
        QTest::newRow("empty clears") << "" << int(PointsOverrideEntry::Kind::clear) << qint64(0);
        QTest::newRow("spaces clear") << "  " << int(PointsOverrideEntry::Kind::clear) << qint64(0);
        QTest::newRow("a number") << " 3 " << int(PointsOverrideEntry::Kind::value) << qint64(3);
        QTest::newRow("letters are an error") << "abc" << int(PointsOverrideEntry::Kind::invalid) << qint64(0);
        QTest::newRow("a fraction is an error") << "2.5" << int(PointsOverrideEntry::Kind::invalid) << qint64(0);
        // The reader only decides whether the entry is a whole number. Negative numbers and zero
        // pass as values here, so a caller that needs a minimum must check it separately.
        QTest::newRow("negative") << "-1" << int(PointsOverrideEntry::Kind::value) << qint64(-1);
        QTest::newRow("zero") << "0" << int(PointsOverrideEntry::Kind::value) << qint64(0);
    }
    void pointsOverrideEntry()
    {
        QFETCH(QString, typed);
        QFETCH(int, kind);
        QFETCH(qint64, value);
        const PointsOverrideEntry entry = readPointsOverride(typed);
        QCOMPARE(int(entry.kind), kind);
        // Rows without a value expect 0, so "zero" and "empty clears" differ only in their kind;
        // the comparison of kinds above is what tells them apart.
        QCOMPARE(entry.value.value_or(0), value);
        QCOMPARE(entry.error.has_value(), entry.kind == PointsOverrideEntry::Kind::invalid);
    }

    void reorderPositions()
    {
        const QStringList ids{"a", "b", "c", "d", "e"};
        using Positions = QList<std::pair<qint64, QString>>;
        // Moving index 2 up by one swaps "c" with "b", and the result lists all five ids with
        // their positions from 0, not just the two that changed. A move past either end gives an
        // empty list instead of the unchanged order.
        QCOMPARE(movedPositions(ids, 2, -1), Positions({{0, "a"}, {1, "c"}, {2, "b"}, {3, "d"}, {4, "e"}}));
        QCOMPARE(movedPositions(ids, 4, +1), Positions{});
        QCOMPARE(movedPositions(ids, 0, -1), Positions{});
    }

    void createInTheBank()
    {
        Fixture f;
        auto editor = f.editor();
        QVERIFY(editor->isCreateMode());
        Fixture::fill(*editor);
        // On create a blank explanation is left out of the body altogether. An edit behaves
        // differently: editAndAddToAChosenQuiz() expects an explicit null there.
        editor->setExplanation("   ");
        const QuestionSaveOutcome outcome = await(editor->submit());
        QCOMPARE(outcome.kind, QuestionSaveOutcome::Kind::saved);
        QCOMPARE(outcome.successMessage, std::optional<QString>("Question saved to the bank."));
        const QJsonObject body = f.app.service.last("POST", "/questions")->jsonObject();
        QCOMPARE(body.value("text").toString(), QString("<p>Which river?</p>"));
        QVERIFY(!body.contains("explanation"));
        // setPoints() was never called, so this is the default.
        QCOMPARE(body.value("points").toInt(), 1);
        QCOMPARE(f.module().questionCount(), 1);
        QVERIFY(!editor->isChanged());
    }

    void createIntoAQuizAndTheAttachRetry()
    {
        Fixture f;
        auto editor = f.editor({.quizId = QString("quiz-1"), .existing = std::nullopt, .bankQuestion = std::nullopt});
        Fixture::fill(*editor);
        // Saving into a quiz takes two requests, creating the question and then attaching it. Only
        // the attach is made to fail, and only once, so the second submit() can get through.
        f.app.service.script("POST", "/quizzes/:quizId/questions",
                             FakeProviderService::failure(500, "INTERNAL_ERROR", "Down"));
        QuestionSaveOutcome outcome = await(editor->submit());
        QCOMPARE(outcome.kind, QuestionSaveOutcome::Kind::failed);
        QVERIFY(outcome.error);
        QCOMPARE(f.module().questionCount(), 1);
        // The id is kept although the save failed. Without it the retry would post the question
        // again and leave a duplicate in the bank.
        QVERIFY(editor->questionId());

        // The next save updates the created question and attaches it: no second question.
        outcome = await(editor->submit());
        QCOMPARE(outcome.kind, QuestionSaveOutcome::Kind::saved);
        QCOMPARE(outcome.successMessage, std::optional<QString>("Question added."));
        QCOMPARE(f.module().questionCount(), 1);
        QCOMPARE(f.app.service.count("POST", "/questions"), 1);
        QCOMPARE(f.app.service.count("PATCH", "/questions/:id"), 1);
        QCOMPARE(f.module().quizQuestions("quiz-1").size(), 1);
    }

    void editAndAddToAChosenQuiz()
    {
        Fixture f;
        // The lesson and its quiz have different ids. The editor is given "lesson-q" and the
        // question must end up in "quiz-7", so saving has to find the quiz behind the lesson.
        f.module().addLesson("lesson-q", "Waterways quiz", "QUIZ", QString("quiz-7"));
        QJsonObject stored = QuestionsModule::questionRecord(
            "q1", "MCQ_MULTIPLE", "Stem",
            QJsonArray{QuestionsModule::optionRecord("o1", "A", 0, true), QuestionsModule::optionRecord("o2", "B", 1)});
        stored.insert("explanation", "Old explanation");
        f.module().addQuestion(stored);
        const QList<AdminQuizQuestion> none;
        // Reading the question through the repository gives the editor one parsed from the
        // service's record, not one built by hand.
        const AdminQuestion bank =
            await(f.app.container->read(adminQuestionsRepositoryProvider)->searchQuestions(1, std::nullopt)).items.first();
        auto editor = f.editor({.quizId = std::nullopt, .existing = std::nullopt, .bankQuestion = bank});
        QVERIFY(!editor->isCreateMode());
        QCOMPARE(editor->options().size(), 2);
        editor->setExplanation("");
        editor->chooseQuiz("lesson-q", "Waterways quiz");
        QuestionSaveOutcome outcome = await(editor->submit());
        QCOMPARE(outcome.kind, QuestionSaveOutcome::Kind::saved);
        QCOMPARE(outcome.successMessage, std::optional<QString>("Question saved and added to Waterways quiz."));
        // The cleared explanation is cleared on the service.
        QCOMPARE(f.app.service.last("PATCH", "/questions/:id")->jsonObject().value("explanation"), QJsonValue());
        QVERIFY(!f.module().question("q1").contains("explanation"));
        QCOMPARE(f.module().quizQuestions("quiz-7").size(), 1);

        // Saving again: the quiz holds it already.
        outcome = await(editor->submit());
        QCOMPARE(outcome.kind, QuestionSaveOutcome::Kind::saved);
        QCOMPARE(outcome.infoMessage, std::optional<QString>("Already in this quiz."));
        QCOMPARE(outcome.successMessage, std::nullopt);
    }

    void invalidPointsBlockTheSave_data()
    {
        QTest::addColumn<QString>("points");
        QTest::newRow("letters") << "abc";
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-3";
        QTest::newRow("fraction") << "1.5";
    }
    void invalidPointsBlockTheSave()
    {
        QFETCH(QString, points);
        Fixture f;
        auto editor = f.editor();
        // The rest of the question is valid, so the points are the only thing that can block the
        // save.
        Fixture::fill(*editor);
        editor->setPoints(points);
        // Checked before saving so that the later check proves it was submit() that opened the
        // advanced settings, where the error would otherwise stay hidden.
        QVERIFY(!editor->isAdvancedExpanded());
        const QuestionSaveOutcome outcome = await(editor->submit());
        QCOMPARE(outcome.kind, QuestionSaveOutcome::Kind::invalid);
        QCOMPARE(editor->pointsErrorText(), std::optional<QString>("Points must be a whole number \u2265 1"));
        QVERIFY(editor->isAdvancedExpanded());
        QCOMPARE(f.app.service.count("POST", "/questions"), 0);
    }

    void rulesStopTheSaveBeforeAnyRequest()
    {
        Fixture f;
        auto editor = f.editor();
        // Seeds True and False with neither marked, so with a valid text the first submit() can
        // fail only on the answers.
        editor->setType(QuestionType::trueFalse);
        editor->setText("Is water wet?");
        QCOMPARE(await(editor->submit()).kind, QuestionSaveOutcome::Kind::invalid);
        QCOMPARE(editor->answerError(), std::optional<QString>("Mark exactly one answer correct."));
        QVERIFY(editor->isSubmitted());
        editor->setText("   ");
        // The answers are now valid, which leaves the blank text as the only error.
        editor->selectCorrect(0, true);
        QCOMPARE(await(editor->submit()).kind, QuestionSaveOutcome::Kind::invalid);
        QCOMPARE(editor->stemErrorText(), std::optional<QString>("Please enter a question."));
        // One character over the limit of 2000.
        editor->setText(QString(2001, QLatin1Char('x')));
        QCOMPARE(await(editor->submit()).kind, QuestionSaveOutcome::Kind::invalid);
        QCOMPARE(editor->stemErrorText(), std::optional<QString>("Must be at most 2000 characters"));
        QCOMPARE(f.app.service.count("POST", "/questions"), 0);

        // A change of type keeps the texts and seeds the new answers.
        editor->setType(QuestionType::matching);
        QCOMPARE(editor->pairs().size(), 1);
        // The new pair is still blank, yet the earlier answer error is gone: a change of type
        // clears it, and the text stays even though it is too long.
        QCOMPARE(editor->answerError(), std::nullopt);
        QCOMPARE(editor->text().size(), 2001);
    }

    void photosUploadOneByOneUpToTheCap()
    {
        Fixture f;
        auto editor = f.editor();
        QStringList six;
        for (int i = 0; i < 6; ++i) {
            six.append(f.file(QStringLiteral("p%1.png").arg(i)));
        }
        QVERIFY(!await(editor->addPhotos("stem", six)).error);
        QCOMPARE(editor->photos("stem").size(), 6);
        QStringList five;
        for (int i = 0; i < 5; ++i) {
            five.append(f.file(QStringLiteral("q%1.png").arg(i)));
        }
        // The cap is 8 and 6 photos are held. Of the five files offered next, the first two are
        // taken and the rest are dropped without an error.
        QCOMPARE(editor->roomFor("stem"), 2);
        QVERIFY(!await(editor->addPhotos("stem", five)).error);
        QCOMPARE(editor->photos("stem").size(), 8);
        QCOMPARE(f.module().uploadCount(), 8);
        // Index 7 is the second of the new files, after the six already there, so files are taken
        // in the order given.
        QCOMPARE(editor->photos("stem").at(7).localPath, std::optional<QString>(five.at(1)));
        // A full field uploads nothing more.
        QVERIFY(!await(editor->addPhotos("stem", five)).error);
        QCOMPARE(f.module().uploadCount(), 8);

        // A failing upload keeps the photos before it; a vanished or oversized file is not sent.
        f.module().failNthUpload(2);
        const QStringList three{f.file("a.png"), f.file("b.png"), f.file("c.png")};
        const PhotoUploadOutcome failed = await(editor->addPhotos("opt-0", three));
        QVERIFY(failed.error);
        QCOMPARE(editor->photos("opt-0").size(), 1);
        QCOMPARE(editor->uploadingSlot(), std::nullopt);
        // One byte over the limit, the smallest size that must be refused.
        const QString big = f.file("big.png", kMaxQuestionUploadBytes + 1);
        QVERIFY(await(editor->addPhotos("optfb-1", {big})).error);
        QCOMPARE(editor->photos("optfb-1").size(), 0);

        // The keys go into the body; the first key is the single key.
        Fixture::fill(*editor);
        // Leaves 7 of the 8 photos, the number of keys expected in the body. The photo on answer 0
        // was added before fill() set its text and must survive that.
        editor->removePhoto("stem", 0);
        QCOMPARE(await(editor->submit()).kind, QuestionSaveOutcome::Kind::saved);
        const QJsonObject body = f.app.service.last("POST", "/questions")->jsonObject();
        QCOMPARE(body.value("mediaObjectKeys").toArray().size(), 7);
        QCOMPARE(body.value("mediaObjectKey"), body.value("mediaObjectKeys").toArray().first());
        QCOMPARE(body.value("options").toArray().first().toObject().value("mediaObjectKeys").toArray().size(), 1);
    }

    void photosFollowTheirAnswerWhileAnswersAreRemoved_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("removed");
        // Texts of the answers afterwards, each with its photo count.
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("uploads");
        // Both photos are meant for B. Removing A moves B from index 1 to 0 during the upload, so
        // the slot name "opt-1" would then point at C; the photos must still land on B.
        QTest::newRow("an answer before it") << "opt-1" << 0 << QStringList{"B:2", "C:0"} << 2;
        QTest::newRow("an answer after it") << "opt-1" << 2 << QStringList{"A:0", "B:2"} << 2;
        QTest::newRow("feedback, an answer before it") << "optfb-2" << 1 << QStringList{"A:0", "C:2"} << 2;
        // The first upload is already under way when its answer goes, so it is counted, but the
        // second file must not be sent.
        QTest::newRow("the answer itself") << "opt-1" << 1 << QStringList{"A:0", "C:0"} << 1;
    }
    void photosFollowTheirAnswerWhileAnswersAreRemoved()
    {
        QFETCH(QString, slot);
        QFETCH(int, removed);
        QFETCH(QStringList, after);
        QFETCH(int, uploads);
        Fixture f;
        auto editor = f.editor();
        // Brings the editor to exactly three answers however many it starts with, so the indexes
        // in the rows stay valid.
        while (editor->options().size() < 3) {
            editor->addOption();
        }
        while (editor->options().size() > 3) {
            editor->removeOption(3);
        }
        const QStringList texts{"A", "B", "C"};
        for (int i = 0; i < 3; ++i) {
            editor->setOptionText(i, texts.at(i));
        }
        // Holds the upload's reply for five seconds of the manual clock, which leaves it pending
        // until the test advances the time.
        f.app.service.script("POST", "/questions/media-uploads",
                             test::FakeResponse::fromRoute().withDelay(std::chrono::seconds(5)));
        auto upload = editor->addPhotos(slot, {f.file("one.png"), f.file("two.png")});
        // The request must have reached the service before the answer is removed; otherwise the
        // removal would not fall in the middle of an upload.
        QTRY_COMPARE(f.module().uploadCount(), 1);
        editor->removeOption(removed);
        QVERIFY(editor->isUploading());
        f.clock.advance(std::chrono::seconds(5));
        // Losing the target answer is not an error: the upload ends normally in every row,
        // including the one that removes the answer itself.
        QVERIFY(!await(std::move(upload)).error);
        QVERIFY(!editor->isUploading());
        QCOMPARE(f.module().uploadCount(), uploads);
        QStringList shown;
        const bool feedback = slot.startsWith("optfb-");
        for (const QuestionEditorOption &option : editor->options()) {
            // The slot's prefix decides which list is counted, so "optfb-2" checks the feedback
            // photos. B with two photos reads "B:2".
            shown.append(option.text + ":" + QString::number((feedback ? option.feedbackPhotos : option.photos).size()));
        }
        QCOMPARE(shown, after);
    }
};

// Runs the slots under a QCoreApplication, with an event loop but no GUI, so nothing in these
// tests may create widgets or pixmaps. The moc include that follows is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_GUILESS_MAIN(QuestionEditorTest)
#include "tst_question_editor.moc"
