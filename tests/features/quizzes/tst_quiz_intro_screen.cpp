// The quiz intro offscreen against the fake service: its facts, the attempt tiles, the start
// control (out of attempts, resume, a second tap), how the attempt page opens and what reaches
// the lesson player when it closes, and the administrators' links.

#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/base/kit_label.h"
#include "features/administration/assessments/presentation/grading_screens.h"
#include "features/administration/assessments/presentation/quiz_questions_screen.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/auth/domain/auth_state.h"
#include "features/quizzes/application/quiz_providers.h"
#include "features/quizzes/presentation/quiz_attempt_screen.h"
#include "features/quizzes/presentation/quiz_intro_screen.h"
#include "features/quizzes/presentation/quiz_page_route.h"
#include "features/quizzes/presentation/quiz_result_view.h"
#include "support/await.h"
#include "support/quizzes_module.h"
#include "support/test_app.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::quizzes;
using namespace vardek::test;
using namespace std::chrono_literals;

namespace {

// These two ids tie together the fake quiz, the seeded attempts, the intro's parameters and the
// request paths being counted. A test that used another pair in one place would seed or count the
// wrong lesson.
const QString kCourse = QStringLiteral("course-1");
const QString kLesson = QStringLiteral("lesson-1");

// The constructor prepares the service, the signed-in user and the draft store, but builds no
// intro. Tests seed attempts first and then call open(), because the intro reads its history while
// it loads.
struct Fixture {
    explicit Fixture(int maxAttempts = 3, QSize window = {1000, 800}, bool administrator = false)
    {
        FakeQuiz quiz = QuizzesModule::sampleQuiz(kCourse, kLesson);
        quiz.maxAttempts = maxAttempts;
        module().addQuiz(quiz);
        user = administrator ? &app.admin() : &app.student();
        // The session is stored before the auth state is asked for, so that the state can start
        // from this user.
        app.storeSession(*user);
        app.authState();
        store = std::make_shared<QuizDraftStore>([this] { return drafts.path(); }, nullptr, false);
        // The override has to be in place before open(), so the intro and the attempt pages use
        // this store, whose files lie in the test's own temporary directory.
        app.container->overrideWithValue(quizDraftStoreProvider, store);
        host.resize(window);
        host.show();
    }
    // Open pages are deleted first, so none is left to stage drafts after the flush. The flush
    // then runs while the temporary directory still exists, since members are destroyed after this
    // body. findChildren() returns its own list, so deleting the routes doesn't disturb the loop.
    ~Fixture()
    {
        for (QuizPageRoute *route : host.findChildren<QuizPageRoute *>()) {
            delete route;
        }
        test::await(store->flush());
    }

    QuizzesModule &module() { return *app.service.module<QuizzesModule>(); }
    // Call this before open(). Each value in answers has to be an object, keyed by question id;
    // toObject() would turn anything else into an empty body without an error.
    void seed(const QString &status, const QJsonObject &answers = {})
    {
        QuizzesModule::Seed seed;
        seed.userId = user->id;
        seed.status = status;
        seed.startedAt = QDateTime(QDate(2026, 1, 10), QTime(14, 30), Qt::UTC);
        for (auto it = answers.begin(); it != answers.end(); ++it) {
            seed.answers.insert(it.key(), it.value().toObject());
        }
        module().addAttempt(kCourse, kLesson, seed);
    }
    // Returns once the facts are shown, which is the sign that the history has loaded. The maximum
    // is taken from the fake quiz, so the intro and the service work with the same limit.
    QuizIntroScreen *open(std::optional<int> timeLimit = std::nullopt, int perPage = 1)
    {
        QuizIntroScreen::Params params;
        params.courseId = kCourse;
        params.lessonId = kLesson;
        params.title = "Module quiz";
        params.timeLimitSeconds = timeLimit;
        params.passingScorePercent = 70;
        params.maxAttempts = module().quiz(kCourse, kLesson)->maxAttempts;
        params.questionsPerPage = perPage;
        params.onAttemptFinished = [this](QuizAttemptStatus status) { finished << status; };
        intro = new QuizIntroScreen(*app.container, params, &host);
        intro->resize(host.size());
        intro->show();
        if (!QTest::qWaitFor([this] { return !intro->factTexts().isEmpty(); }, 10000)) {
            // QVERIFY can't be used here, because it returns without a value and this method
            // returns a pointer. The exception also keeps a test from going on with an intro that
            // isn't ready.
            throw std::runtime_error("the intro did not load");
        }
        return intro;
    }
    // Null while no page is open. Tests wait with QTRY_VERIFY both for a route to appear and for
    // it to go, because neither has to happen within the call that causes it.
    QuizPageRoute *route() const { return host.findChild<QuizPageRoute *>(); }
    // Reads of the history and starts of an attempt share one path and differ in the method, GET
    // or POST.
    int listReads() const { return app.service.count("GET", QuizzesModule::attemptsPath(kCourse, kLesson)); }
    int starts() const { return app.service.count("POST", QuizzesModule::attemptsPath(kCourse, kLesson)); }

    TestApp app;
    FakeUser *user = nullptr;
    QTemporaryDir drafts;
    std::shared_ptr<QuizDraftStore> store;
    QWidget host;
    QuizIntroScreen *intro = nullptr;
    QList<QuizAttemptStatus> finished;
};

} // namespace

class QuizIntroScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void facts_data()
    {
        QTest::addColumn<int>("timeLimit"); // -1: none
        QTest::addColumn<int>("perPage");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("paging");
        QTest::newRow("untimed, one per page") << -1 << 1 << "No time limit" << "1 question per page";
        // Minutes are rounded up: 61 s and 90 s both give 2, while 60 s stays at 1. The last two
        // rows show that zero and negative page sizes mean the same.
        QTest::newRow("61 s, five per page") << 61 << 5 << "Time limit: 2 minutes" << "5 questions per page";
        QTest::newRow("60 s, all on one page") << 60 << 0 << "Time limit: 1 minutes" << "All questions on one page";
        QTest::newRow("90 s, negative") << 90 << -3 << "Time limit: 2 minutes" << "All questions on one page";
    }

    void facts()
    {
        QFETCH(int, timeLimit);
        QFETCH(int, perPage);
        QFETCH(QString, time);
        QFETCH(QString, paging);
        Fixture f;
        f.open(timeLimit < 0 ? std::nullopt : std::optional<int>(timeLimit), perPage);
        // The facts have a fixed order, and other tests rely on it: usedUpAttempts reads the
        // attempts fact at index 2.
        QCOMPARE(f.intro->factTexts(), QStringList({time, "Passing score: 70%", "Attempts: 0 of 3", paging}));
        QVERIFY(f.intro->attemptTiles().isEmpty());
        QCOMPARE(f.intro->startButton()->label(), "Start quiz");
    }

    void usedUpAttempts()
    {
        Fixture f(3);
        f.seed("GRADED");
        // A submitted attempt that still waits for grading uses up a place just like a graded one,
        // which is how the three seeds reach the limit of 3.
        f.seed("SUBMITTED", QJsonObject{{"q-essay", QJsonObject{{"answerText", "Written"}}}});
        f.seed("GRADED");
        f.open();
        QCOMPARE(f.intro->factTexts().at(2), "Attempts: 3 of 3");
        QVERIFY(f.intro->outOfAttemptsLabel());
        QCOMPARE(styledTextOf(f.intro->outOfAttemptsLabel()), "You've used all your attempts for this quiz.");
        // Out of attempts, the start button doesn't exist at all, so code that uses startButton()
        // has to expect null.
        QVERIFY(!f.intro->startButton());
        QCOMPARE(f.intro->attemptTiles().size(), 3);
        // A graded attempt without a score shows 0 %.
        QCOMPARE(styledTextOf(f.intro->attemptTiles().at(0)->findChild<QLabel *>("quiz-attempt-title")), "Score: 0%");
    }

    void anAttemptInProgressIsResumed()
    {
        Fixture f(3);
        f.seed("GRADED");
        f.seed("GRADED");
        // This attempt takes the third of three places, so the limit is reached. It can still be
        // continued, so the resume button wins over the out-of-attempts text.
        f.seed("IN_PROGRESS");
        f.open();
        QVERIFY(!f.intro->outOfAttemptsLabel());
        QCOMPARE(f.intro->startButton()->label(), "Resume attempt");
    }

    void aSecondTapWhileStartingDoesNothing()
    {
        Fixture f;
        f.open();
        f.intro->startButton()->click();
        QTRY_VERIFY(f.route());
        // The button stays in its starting state behind the open page, not just until the route
        // appears.
        QCOMPARE(f.intro->startButton()->label(), "Starting…");
        // The kit's ring before the label, and no presses.
        QVERIFY(f.intro->startButton()->isBusy());
        QVERIFY(!f.intro->startButton()->isEnabled());
        // Called directly because the disabled button would swallow a click. This way the method's
        // own guard against a second start is tested.
        f.intro->startOrResume();
        QTRY_COMPARE(f.starts(), 1);
        // The count is already 1 here. The extra 100 ms give a wrongly sent second request time to
        // arrive before the count is compared again.
        test::processEventsFor(100ms);
        QCOMPARE(f.starts(), 1);
        QCOMPARE(f.host.findChildren<QuizPageRoute *>().size(), 1);
    }

    void theAttemptPageOpensByWindowWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dialog");
        // The two rows stand on either side of the limit: 840 px already counts as wide.
        QTest::newRow("839 px: an ordinary page") << 839 << false;
        QTest::newRow("840 px: a full-screen dialog") << 840 << true;
    }

    void theAttemptPageOpensByWindowWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, dialog);
        Fixture f(3, QSize(width, 800));
        f.open();
        f.intro->startButton()->click();
        QTRY_VERIFY(f.route());
        QCOMPARE(f.route()->isFullscreenDialog(), dialog);
    }

    // Leaving by the back control reports nothing, but the history is read again.
    void backReportsNothingDoneReportsTheStatus()
    {
        Fixture f;
        f.open();
        // Counted after open(), so the reads of the first load are included and exactly one more
        // is expected once the page has closed.
        const int readsBefore = f.listReads();
        f.intro->startButton()->click();
        QTRY_VERIFY(f.route());
        auto *screen = qobject_cast<QuizAttemptScreen *>(f.route()->page());
        QTRY_VERIFY(!screen->questionPages().isEmpty());
        f.route()->maybePop();
        QTRY_VERIFY(!f.route());
        QTRY_COMPARE(f.listReads(), readsBefore + 1);
        QVERIFY(f.finished.isEmpty());
        // The new label comes from the history that was just read again: the attempt started above
        // is now in it and still in progress.
        QTRY_COMPARE(f.intro->startButton()->label(), "Resume attempt");

        // Resume, submit (no essay written: graded at once), then "Done".
        f.intro->startButton()->click();
        QTRY_VERIFY(f.route());
        // Resuming opens a new route with its own screen. The earlier pointer belonged to the page
        // that has closed and must not be used any more.
        screen = qobject_cast<QuizAttemptScreen *>(f.route()->page());
        QTRY_VERIFY(!screen->questionPages().isEmpty());
        screen->saveDraftsAndConfirm();
        AppButton *submit = nullptr;
        // The confirmation appears some time after the call above, so the lookup is repeated until
        // it finds the button. The assignment inside the condition keeps the pointer from the
        // successful try.
        QTRY_VERIFY((submit = f.host.findChild<AppButton *>("quiz-submit-confirm")));
        submit->click();
        QTRY_VERIFY(screen->resultView());
        screen->resultView()->doneButton()->click();
        // The list holds a single entry, so leaving by the back control earlier added nothing to
        // it, even later on.
        QTRY_COMPARE(f.finished, QList<QuizAttemptStatus>{QuizAttemptStatus::graded});
    }

    void aReviewReportsNothing()
    {
        Fixture f;
        f.seed("GRADED");
        f.open();
        QCOMPARE(f.intro->attemptTiles().size(), 1);
        // "attempt-1" is the fake service's name for the first seeded attempt; the intro needs the
        // id that its JSON carries.
        f.intro->review(f.module().attemptJson("attempt-1")["id"].toString());
        QTRY_VERIFY(f.route());
        auto *screen = qobject_cast<QuizAttemptScreen *>(f.route()->page());
        QTRY_VERIFY(screen->resultView());
        screen->resultView()->doneButton()->click();
        QTRY_VERIFY(!f.route());
        // The done button is the same one that reports a status after a submission. Waiting a
        // little makes sure that the empty list doesn't just mean a report still on its way.
        test::processEventsFor(50ms);
        QVERIFY(f.finished.isEmpty());
    }

    // Attempts that have ended keep no drafts: the intro's history drops them from the file (an
    // attempt that ran out while the program was closed); an attempt in progress keeps its own.
    void theDraftsOfEndedAttemptsLeave()
    {
        Fixture f;
        f.seed("SUBMITTED");
        f.seed("IN_PROGRESS");
        // The names follow the order of the seed() calls, so attempt-1 is the submitted one and
        // attempt-2 the one in progress.
        const QJsonArray attempts = QJsonArray{f.module().attemptJson("attempt-1"), f.module().attemptJson("attempt-2")};
        const QString ended = attempts.at(0)["id"].toString();
        const QString open = attempts.at(1)["id"].toString();
        f.store->stage(ended, QuizAnswerMap{{"q-short", TextAnswerInput{"Too late"}}});
        f.store->stage(open, QuizAnswerMap{{"q-short", TextAnswerInput{"Still mine"}}});
        // The drafts are on disk before the intro opens, as they would be after an earlier run of
        // the program.
        test::await(f.store->flush());
        f.open();
        // The intro may clean up after its facts are shown, so open() returning isn't enough. Only
        // after this wait does the next line mean that the other draft was spared.
        QTRY_VERIFY(!f.store->attemptIds().contains(ended));
        QCOMPARE(f.store->attemptIds(), QStringList{open});
    }

    void administratorsInEditMode()
    {
        Fixture f(3, {1000, 800}, true);
        f.open();
        QVERIFY(!f.intro->gradeAttemptsButton());
        // Edit mode is switched on while the intro is already open, so the links have to appear
        // through an update of the shown screen.
        state::setState(*f.app.container, admin_courses::adminContentEditModeProvider, true);
        QTRY_VERIFY(f.intro->gradeAttemptsButton());
        QCOMPARE(f.intro->gradeAttemptsButton()->objectName(), "admin-grade-attempts");
        QCOMPARE(f.intro->editQuestionsButton()->objectName(), "admin-edit-questions");
        // The grading screens of the lesson, each a page over the window.
        f.intro->editQuestionsButton()->click();
        QTRY_VERIFY(f.route());
        QVERIFY(qobject_cast<assessments::QuizQuestionsScreen *>(f.route()->page()));
        f.route()->pop();
        // The administrators' pages use the same route class as attempts. The first has to be gone
        // before the second opens, or route() could return the old one.
        QTRY_VERIFY(!f.route());
        f.intro->gradeAttemptsButton()->click();
        QTRY_VERIFY(f.route());
        QVERIFY(qobject_cast<assessments::QuizAttemptsScreen *>(f.route()->page()));
        f.route()->pop();
        QTRY_VERIFY(!f.route());

        // A student with edit mode switched on sees neither.
        Fixture student;
        // This fixture has its own container, so the edit mode set for the administrator doesn't
        // carry over and has to be switched on again.
        state::setState(*student.app.container, admin_courses::adminContentEditModeProvider, true);
        student.open();
        QVERIFY(!student.intro->gradeAttemptsButton());
    }
};

QTEST_MAIN(QuizIntroScreenTest)
#include "tst_quiz_intro_screen.moc"
