// The question repository against the fake service: the query of a search, the loop over the
// banks, uploads (refused unsent when too large or gone), ids as path segments, the library list's
// generations and next pages, and adding a question to a quiz (409 and lessons without a quiz).

#include "core/network/api_exception.h"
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
using namespace std::chrono_literals;

using Query = QList<std::pair<QString, QString>>;
// QTest columns hold their values through the meta-type system, so each non-built-in column type
// is declared here, at global scope and ahead of the test tables. The alias Query is needed as
// well: written out, the comma inside std::pair would split the macro's argument in two.
Q_DECLARE_METATYPE(Query)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<vardek::assessments::QuestionType>)

namespace {

// Each test builds its own Fixture, so scripted replies, stored records and request counts start
// afresh and a count such as "one POST" needs no baseline unless the test itself has already sent
// some. The constructor stores an administrator session before it touches the auth state, so that
// the session is already there when the state is first read.
struct Fixture {
    Fixture()
    {
        app.storeSession(app.admin());
        app.authState();
    }
    QuestionsModule &module() { return *app.service.module<QuestionsModule>(); }
    std::shared_ptr<AdminQuestionsRepository> repository()
    {
        return app.container->read(adminQuestionsRepositoryProvider);
    }
    QString fileOf(qint64 size, const QString &name)
    {
        const QString path = QDir(files.path()).filePath(name);
        QFile file(path);
        // Resizing gives the file its exact length without writing content, which is enough where
        // only the size matters. A failure ends in qFatal because QVERIFY returns without a value
        // and cannot be used in a function that returns a QString.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) {
            qFatal("cannot write the fixture file");
        }
        return path;
    }
    // Ids run q0, q1 and so on, with the texts "Question 0", "Question 1" and so on. The tests
    // rely on both: ids to attach questions, texts as search matches. "Question 1", for example,
    // also matches 10 to 19.
    void addQuestions(int count, const QString &type = QStringLiteral("MCQ_SINGLE"))
    {
        for (int i = 0; i < count; ++i) {
            module().addQuestion(QuestionsModule::questionRecord(QStringLiteral("q%1").arg(i), type,
                                                                 QStringLiteral("Question %1").arg(i)));
        }
    }
    int count(const QByteArray &method, const QString &path) { return app.service.count(method, path); }

    // The order of these members matters: app receives the address of clock while it is
    // constructed, and since members are destroyed in reverse, the clock outlives the app that
    // points to it.
    ManualClock clock;
    TestApp app{TestApp::Options{.clock = &clock}};
    QTemporaryDir files;
};

QuestionBankListController &library(Fixture &f)
{
    return state::notifierOf(*f.app.container, questionBankListControllerProvider);
}

// A copy: the container hands out its value by value.
std::optional<QuestionBankListState> libraryState(Fixture &f)
{
    // The named local keeps the container's value alive until the copy is made. An empty result
    // means that the provider has no value yet, which lets the library tests wait for the first
    // page with QTRY_VERIFY(libraryState(f)).
    const auto value = f.app.container->read(questionBankListControllerProvider);
    return value.valueOrNull() ? std::optional<QuestionBankListState>(*value.valueOrNull()) : std::nullopt;
}

} // namespace

class QuestionDataTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void searchQuery_data()
    {
        QTest::addColumn<std::optional<QString>>("search");
        QTest::addColumn<std::optional<QuestionType>>("type");
        QTest::addColumn<std::optional<QString>>("bankId");
        QTest::addColumn<Query>("query");
        QTest::newRow("nothing") << std::optional<QString>() << std::optional<QuestionType>()
                                 << std::optional<QString>() << Query{{"page", "2"}, {"limit", "20"}};
        // Empty strings must act like absent ones: the expected query is the same as in the row
        // above, with no empty search or bankId parameter that the service could take as a filter.
        QTest::newRow("empty search and bank") << std::optional<QString>("") << std::optional<QuestionType>()
                                               << std::optional<QString>("") << Query{{"page", "2"}, {"limit", "20"}};
        QTest::newRow("all three") << std::optional<QString>("river")
                                   << std::optional<QuestionType>(QuestionType::mcqMultiple)
                                   << std::optional<QString>("b 1")
                                   << Query{{"bankId", "b 1"}, {"limit", "20"}, {"page", "2"}, {"search", "river"},
                                            {"type", "MCQ_MULTIPLE"}};
    }
    void searchQuery()
    {
        QFETCH(std::optional<QString>, search);
        QFETCH(std::optional<QuestionType>, type);
        QFETCH(std::optional<QString>, bankId);
        QFETCH(Query, query);
        Fixture f;
        (void)await(f.repository()->searchQuestions(2, search, QuestionSearch{.limit = 20, .type = type, .bankId = bankId}));
        Query sent = f.app.service.last("GET", "/questions")->query;
        // Both lists are sorted because the order of the parameters does not matter. Comparing
        // whole lists, not single keys, also catches a parameter that should not have been sent.
        std::sort(sent.begin(), sent.end());
        std::sort(query.begin(), query.end());
        QCOMPARE(sent, query);
    }

    void bankLoop_data()
    {
        QTest::addColumn<int>("banks");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("read");
        QTest::newRow("one page") << 40 << 1 << 40;
        // With 100 banks to a page, 250 banks arrive as 100, 100 and 50, so the third page ends
        // the loop.
        QTest::newRow("three pages") << 250 << 3 << 250;
        // 5000 banks would need fifty pages, but the loop gives up after twenty, so 20 times 100
        // gives the 2000 banks read. The result is then cut short without an error.
        QTest::newRow("fifty pages stop at twenty") << 5000 << 20 << 2000;
    }
    void bankLoop()
    {
        QFETCH(int, banks);
        QFETCH(int, requests);
        QFETCH(int, read);
        Fixture f;
        for (int i = 0; i < banks; ++i) {
            f.module().addBank(QStringLiteral("Bank %1").arg(i));
        }
        const QList<QuestionCategory> list = await(f.repository()->listQuestionCategories());
        QCOMPARE(list.size(), read);
        QCOMPARE(list.first().title, QStringLiteral("Bank %1").arg(banks - 1)); // newest first
        const QList<RecordedRequest> sent = f.app.service.requests("GET", "/question-banks");
        QCOMPARE(sent.size(), requests);
        // The last page number equals the number of requests, which shows that the pages count up
        // from 1 and that the loop ends on the expected page.
        QCOMPARE(sent.last().queryValue("page"), QString::number(requests));
        QCOMPARE(sent.first().queryValue("limit"), QString("100"));
        QCOMPARE(sent.first().queryValue("sortBy"), QString("createdAt"));
        QCOMPARE(sent.first().queryValue("sortOrder"), QString("desc"));
    }

    void aFailingBankPageFailsTheWholeCall()
    {
        Fixture f;
        for (int i = 0; i < 150; ++i) {
            f.module().addBank(QStringLiteral("Bank %1").arg(i));
        }
        // Scripted replies are used up in order. The first lets the normal route answer page 1,
        // the second fails page 2, which 150 banks are enough to reach. The call must then throw
        // and not hand back the 100 banks it has already read.
        f.app.service.script("GET", "/question-banks", FakeResponse::fromRoute());
        f.app.service.script("GET", "/question-banks", FakeProviderService::failure(500, "INTERNAL_ERROR", "No."));
        QVERIFY_THROWS_EXCEPTION(ApiException, await(f.repository()->listQuestionCategories()));
    }

    void createUpdateAndDelete()
    {
        Fixture f;
        // A matching question stores each pair as two options that share a matchKey. Both options
        // here carry "m0", so matchingPairsOf() later finds one pair, not two.
        const QuestionInput input = QuestionInput::make({
            .type = QuestionType::matching,
            .text = "<p>Match</p>",
            .explanation = "Because",
            .options = {QuestionOptionInput::make({.text = "cat", .position = 0, .matchKey = "m0"}),
                        QuestionOptionInput::make({.text = "feline", .position = 1, .matchKey = "m0"})},
        });
        const AdminQuestion created = await(f.repository()->createQuestion(input));
        QCOMPARE(created.type, QuestionType::matching);
        QCOMPARE(created.explanation, std::optional<QString>("Because"));
        QCOMPARE(matchingPairsOf(created.options).size(), 1);
        // The raw body is checked because the position of "type" matters here: a parsed
        // QJsonObject sorts its keys and would hide the order in which they were sent.
        QVERIFY(f.app.service.last("POST", "/questions")->body.startsWith(R"({"type":"MATCHING","text":)"));

        // Clearing the explanation in an update clears it on the service.
        QuestionInput edited = input;
        edited.explanation = QString();
        const AdminQuestion updated = await(f.repository()->updateQuestion(created.id, edited));
        QCOMPARE(updated.explanation, std::nullopt);
        // The type is sent on create but left out of an update, even though the edited input still
        // carries it.
        QVERIFY(!f.app.service.last("PATCH", "/questions/:id")->jsonObject().contains("type"));

        await(f.repository()->deleteQuestion(created.id));
        QCOMPARE(f.module().questionCount(), 0);
    }

    void idsAreOneSegment_data()
    {
        QTest::addColumn<QString>("id");
        // None of these can stand as a path segment of its own. An empty id would leave just the
        // collection's path, and "." and ".." are dot segments that URL handling may resolve away,
        // so that a delete could reach a different resource.
        QTest::newRow("empty") << QString();
        QTest::newRow("dot") << QString(".");
        QTest::newRow("dot dot") << QString("..");
    }
    void idsAreOneSegment()
    {
        QFETCH(QString, id);
        Fixture f;
        // The total is taken first and compared at the end, so one check covers all four calls:
        // each must throw before anything goes out. The detach call has a valid quiz id and a bad
        // second id, which shows that the later segment is checked too.
        const int before = int(f.app.service.server().requests().size());
        QVERIFY_THROWS_EXCEPTION(InvalidIdError, await(f.repository()->deleteQuestion(id)));
        QVERIFY_THROWS_EXCEPTION(InvalidIdError, await(f.repository()->listQuizQuestions(id)));
        QVERIFY_THROWS_EXCEPTION(InvalidIdError, await(f.repository()->detachQuizQuestion("quiz-1", id)));
        QVERIFY_THROWS_EXCEPTION(InvalidIdError, await(f.repository()->resolveQuizId(id)));
        QCOMPARE(int(f.app.service.server().requests().size()), before);
    }
    void slashesAreEncoded()
    {
        Fixture f;
        // An ApiException, not an InvalidIdError, is expected here: the id is legal once encoded,
        // so the request is sent and the service turns it down. In the raw target the slashes
        // become %2F and the question mark %3F, while the dots may stay because they are only part
        // of a longer segment.
        QVERIFY_THROWS_EXCEPTION(ApiException, await(f.repository()->deleteQuestion("a/../b?c")));
        QCOMPARE(f.app.service.server().requests().last().target, QByteArray("/api/v1/questions/a%2F..%2Fb%3Fc"));
    }

    void uploads()
    {
        Fixture f;
        // The limit is inclusive: a file of exactly kMaxQuestionUploadBytes is sent and stored in
        // full, and one byte more is refused below.
        const QString photo = f.fileOf(kMaxQuestionUploadBytes, "exactly-limit.png");
        const QString key = await(f.repository()->uploadQuestionMedia(photo));
        QCOMPARE(f.module().upload(key).size(), kMaxQuestionUploadBytes);

        const QString tooLarge = f.fileOf(kMaxQuestionUploadBytes + 1, "too-large.png");
        try {
            (void)await(f.repository()->uploadQuestionMedia(tooLarge));
            QFAIL("a file over the limit was sent");
        } catch (const QuestionFileProblem &problem) {
            QCOMPARE(problem.kind(), QuestionFileProblem::Kind::tooLarge);
            QCOMPARE(problem.message(), QString("This file exceeds the 10 MB upload limit."));
        }
        // The file is created and then removed, so the path is well formed and its folder exists,
        // but there is nothing to read. This must surface as a QuestionFileProblem, as an
        // oversized file does, not as a network error.
        const QString gone = f.fileOf(10, "gone.png");
        QFile::remove(gone);
        QVERIFY_THROWS_EXCEPTION(QuestionFileProblem, await(f.repository()->uploadQuestionMedia(gone)));
        QVERIFY_THROWS_EXCEPTION(QuestionFileProblem, await(f.repository()->importQuestions(tooLarge)));
        // The single media upload is the photo at the limit. The oversized and the missing file
        // added none, and the import applies the same size limit before it sends.
        QCOMPARE(f.count("POST", "/questions/media-uploads"), 1);
        QCOMPARE(f.count("POST", "/questions/import"), 0);

        // The count starts at this call: the photo uploaded earlier is not included, so one.png is
        // the first and succeeds, and two.png is the second and gets the 500. A failure from the
        // service keeps its type, ApiException, apart from the local file problems above.
        f.module().failNthUpload(2);
        (void)await(f.repository()->uploadQuestionMedia(f.fileOf(10, "one.png")));
        try {
            (void)await(f.repository()->uploadQuestionMedia(f.fileOf(10, "two.png")));
            QFAIL("the failing upload succeeded");
        } catch (const ApiException &error) {
            QCOMPARE(error.statusCode(), 500);
        }
    }

    void importAnswersTheScriptedResult()
    {
        Fixture f;
        // The fake also stores as many questions as it reports imported, which is why the
        // repository of questions holds two at the end although the file has no real content.
        f.module().setImportResult(2, 1, QJsonArray{QJsonObject{{"name", "Q9"}, {"message", "Unknown type"}}});
        const QuestionImportResult result = await(f.repository()->importQuestions(f.fileOf(64, "sample.gift")));
        QCOMPARE(result.imported, 2);
        QCOMPARE(result.skipped, 1);
        QCOMPARE(result.bankTitle, std::optional<QString>("Imported"));
        QCOMPARE(result.errors.first().name, std::optional<QString>("Q9"));
        QCOMPARE(f.module().questionCount(), 2);
    }

    void quizQuestionOperations()
    {
        Fixture f;
        f.addQuestions(3);
        // attach() returns the id of the question's entry in the quiz, not the question's id.
        // Reordering, overriding points and detaching all work with these entry ids.
        const QString a = f.module().attach("quiz-1", "q0");
        const QString b = f.module().attach("quiz-1", "q1", 7);
        await(f.repository()->reorderQuizQuestions("quiz-1", {{0, b}, {1, a}}));
        QCOMPARE(f.app.service.last("PUT", "/quizzes/:quizId/questions/reorder")->jsonObject(),
                 (QJsonObject{{"positions", QJsonArray{QJsonObject{{"quizQuestionId", b}, {"position", 0}},
                                                       QJsonObject{{"quizQuestionId", a}, {"position", 1}}}}}));
        // Clearing the override must send an explicit null. If the key were left out, the service
        // could not tell "clear it" from "leave it as it is", and the 7 given to b above would
        // stay.
        await(f.repository()->updatePointsOverride("quiz-1", b, std::nullopt));
        QCOMPARE(f.app.service.last("PATCH", "/quizzes/:quizId/questions/:quizQuestionId")->body,
                 QByteArray(R"({"pointsOverride":null})"));
        QList<AdminQuizQuestion> list = await(f.repository()->listQuizQuestions("quiz-1"));
        QCOMPARE(list.size(), 2);
        // The new order is read back from the service: b was attached second but now comes first,
        // and its override is gone.
        QCOMPARE(list.first().id, b);
        QCOMPARE(list.first().pointsOverride, std::nullopt);
        await(f.repository()->detachQuizQuestion("quiz-1", a));
        list = await(f.repository()->listQuizQuestions("quiz-1"));
        QCOMPARE(list.size(), 1);
    }

    void addToQuiz()
    {
        Fixture f;
        f.addQuestions(2);
        // addQuestionToQuiz() is given a lesson id and has to find the quiz from it, so the lesson
        // is tied to quiz-1 here. q0 is attached beforehand to provoke the duplicate case.
        f.module().addLesson("lesson-q", "Quiz", "QUIZ", QString("quiz-1"));
        f.module().attach("quiz-1", "q0");
        // An open quiz question list.
        auto watch = f.app.container->listen(quizQuestionsProvider("quiz-1"), [](auto, auto &) {});
        // The listener stays alive until the test ends, as an open screen would keep it, so a
        // refresh of the provider leads to a new read. The one request counted here is the
        // baseline for the checks below.
        QTRY_VERIFY(f.app.container->read(quizQuestionsProvider("quiz-1")).isData());
        QCOMPARE(f.count("GET", "/quizzes/:quizId/questions"), 1);

        // Already there: the exception, and the list is not read again.
        QVERIFY_THROWS_EXCEPTION(QuestionAlreadyInQuizException,
                                 await(addQuestionToQuiz(*f.app.container, "lesson-q", "q0")));
        QCOMPARE(f.count("GET", "/quizzes/:quizId/questions"), 1);

        // Other failures pass through unchanged.
        f.app.service.script("POST", "/quizzes/:quizId/questions", FakeProviderService::notFound());
        try {
            // The scripted 404 serves one POST only. This call uses it up, so the same call
            // succeeds further down.
            await(addQuestionToQuiz(*f.app.container, "lesson-q", "q1"));
            QFAIL("a 404 was swallowed");
        } catch (const ApiException &error) {
            QCOMPARE(error.statusCode(), 404);
        }

        await(addQuestionToQuiz(*f.app.container, "lesson-q", "q1"));
        // The refresh runs on after the add has finished, so it is polled. The request is counted
        // before its answer has been taken in, hence the second wait for the list to hold two
        // questions.
        QTRY_COMPARE(f.count("GET", "/quizzes/:quizId/questions"), 2);
        QTRY_COMPARE(f.app.container->read(quizQuestionsProvider("quiz-1")).valueOrNull()->size(), 2);
    }

    void aLessonWithoutQuizSendsNoAttach()
    {
        Fixture f;
        f.addQuestions(1);
        f.module().addLesson("lesson-text", "Reading", "TEXT", std::nullopt);
        try {
            await(addQuestionToQuiz(*f.app.container, "lesson-text", "q0"));
            QFAIL("a lesson without a quiz was accepted");
        } catch (const MissingLessonContentError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QString("This lesson has no quiz configuration."));
        }
        // The missing quiz is noticed while the lesson is being resolved, before the attach
        // request, so the question is left untouched on the service.
        QCOMPARE(f.count("POST", "/quizzes/:quizId/questions"), 0);
    }

    void libraryPages()
    {
        Fixture f;
        // With 20 questions to a page, 45 fill two whole pages and a third of 5, so the list grows
        // from 20 to 40 to 45.
        f.addQuestions(45);
        QTRY_VERIFY(libraryState(f));
        QCOMPARE(libraryState(f)->items.size(), 20);
        QVERIFY(libraryState(f)->hasNextPage());

        await(library(f).loadMore());
        QCOMPARE(libraryState(f)->items.size(), 40);
        QCOMPARE(libraryState(f)->meta.currentPage, 2);

        // A failing next page keeps the list and may be asked for again.
        f.app.service.script("GET", "/questions", FakeProviderService::failure(500, "INTERNAL_ERROR", "No."));
        // The future ends normally although the request failed: no exception reaches the caller.
        // The loading flag must be lowered again, otherwise the next loadMore() would be ignored,
        // and the page must not advance, otherwise the last five questions would be skipped.
        await(library(f).loadMore());
        QCOMPARE(libraryState(f)->items.size(), 40);
        QCOMPARE(libraryState(f)->isLoadingMore, false);
        await(library(f).loadMore());
        QCOMPARE(libraryState(f)->items.size(), 45);
        QVERIFY(!libraryState(f)->hasNextPage());

        // On the last page nothing is sent.
        const int before = f.count("GET", "/questions");
        await(library(f).loadMore());
        QCOMPARE(f.count("GET", "/questions"), before);
    }

    void onlyTheLatestQueryLands()
    {
        Fixture f;
        f.addQuestions(3);
        f.module().addQuestion(QuestionsModule::questionRecord("e1", "ESSAY", "Essay about rivers"));
        QTRY_VERIFY(libraryState(f));
        // The first search is held back for two seconds of the manual clock. The second has no
        // script and is answered at once, so the answers arrive in the opposite order to the
        // requests.
        f.app.service.script("GET", "/questions", FakeResponse::fromRoute().withDelay(2s));
        auto first = library(f).setSearch(QString("Question"));
        await(library(f).setSearch(QString("rivers")));
        QCOMPARE(libraryState(f)->items.size(), 1);
        // Now the late answer to "Question" arrives. It would match q0 to q2, so if it were not
        // dropped the list would show three items in place of the single essay.
        f.clock.advance(2s);
        await(std::move(first));
        QCOMPARE(libraryState(f)->search, std::optional<QString>("rivers"));
        QCOMPARE(libraryState(f)->items.size(), 1);
        QCOMPARE(libraryState(f)->items.first().id, QString("e1"));

        // Setting the type keeps the search: there are three single-choice questions, but none of
        // them mentions rivers, so the list is empty.
        await(library(f).setType(QuestionType::mcqSingle));
        QCOMPARE(f.app.service.last("GET", "/questions")->queryValue("type"), QString("MCQ_SINGLE"));
        QCOMPARE(libraryState(f)->items.size(), 0);
    }

    void aNextPageOvertakenByANewQueryIsDropped()
    {
        Fixture f;
        f.addQuestions(30);
        QTRY_VERIFY(libraryState(f));
        // Page 2 of the unfiltered list is held back while the search below replaces the list it
        // belongs to.
        f.app.service.script("GET", "/questions", FakeResponse::fromRoute().withDelay(2s));
        auto more = library(f).loadMore();
        QVERIFY(libraryState(f)->isLoadingMore);
        await(library(f).setSearch(QString("Question 1")));
        f.clock.advance(2s);
        await(std::move(more));
        QCOMPARE(libraryState(f)->search, std::optional<QString>("Question 1"));
        // The copy needs a name: looping directly over libraryState(f)->items would leave the loop
        // reading from a temporary that is already gone. If the late page had been appended, it
        // would have brought in ten questions of the unfiltered list, not all of which start with
        // "Question 1".
        const std::optional<QuestionBankListState> shown = libraryState(f);
        for (const AdminQuestion &question : shown->items) {
            QVERIFY(question.text.startsWith("Question 1"));
        }
    }
};

// No widgets are used, so an application object without a GUI is enough and the test runs without
// a display.
QTEST_GUILESS_MAIN(QuestionDataTest)
#include "tst_question_data.moc"
