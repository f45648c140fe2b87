// The grading pages: the texts and checks they use, an attempt graded answer by answer against
// the fake (points bounds, the graded form), the submission list's file rule and the grade dialog.

#include "core/errors/snack_bar.h"
#include "core/state/settled_value.h"
#include "core/widgets/feedback/state_views.h"
#include "features/administration/assessments/domain/grading_rules.h"
#include "features/administration/assessments/presentation/assessment_cards.h"
#include "features/administration/assessments/presentation/grading_screens.h"
#include "features/auth/domain/auth_state.h"
#include "support/await.h"
#include "support/fake_platform_services.h"
#include "support/fake_url_launcher.h"
#include "support/manual_clock.h"
#include "support/people_module.h"
#include "support/questions_module.h"
#include "support/test_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

using namespace vardek;
using namespace vardek::assessments;
using namespace vardek::test;

// Puts the grading pages on screen against a fake service and works them as a teacher would: type
// points or a score, press save, then look at the labels, the snack bar and the requests sent. The
// first tests check the text, number and file address rules alone; the later ones build a Fixture,
// add lessons and records, and wait for the page to load before touching it. Records must be in
// the fake before the page reads them, and a page must be destroyed before the app whose container
// it uses. The metatype declaration lets an optional maximum be a table column.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Looks in the window that holds the widget, and returns an empty string when no bar is showing,
// so a comparison fails instead of crashing.
QString snackBarText(QWidget *context)
{
    AppSnackBar *bar = SnackBarHost::of(*context->window()).current();
    return bar ? bar->text() : QString();
}

// Searches below each top-level window by object name, so a dialog is found whichever window it
// belongs to. The first match wins, which means that two open dialogs with the same names could
// not be told apart. Returns null when nothing matches, so callers wait with QTRY_VERIFY before
// using the result.
template <typename T>
T *findAnywhere(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *found = top->findChild<T *>(name)) {
            return found;
        }
    }
    return nullptr;
}

// The platform fakes are declared before the app, so they are in place when it is built and still
// there when it is destroyed. There is no manual clock; a test that has to hold back a reply
// builds these parts itself, as theListsAreReadAgain does.
struct Fixture {
    Fixture()
    {
        app.storeSession(app.admin());
        app.authState();
    }
    QuestionsModule &module() { return *app.service.module<QuestionsModule>(); }
    FakePlatformServices platform;
    TestApp app;
};

} // namespace

class GradingScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void texts()
    {
        AdminQuizAttemptSummary attempt;
        attempt.userId = "abcde";
        attempt.attemptNumber = 3;
        attempt.startedAt = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
        // The title adds the ellipsis even to an id this short, while studentLabel below cuts at
        // eight characters and adds none.
        QCOMPARE(attemptTitle(attempt), QString("Student abcde\u2026 \u00B7 attempt 3"));
        QVERIFY(attemptSubtitle(attempt).startsWith("Started "));
        attempt.userId = "0123456789";
        QCOMPARE(studentLabel(attempt.userId), QString("Student 01234567"));
        // Once there is a submission time the subtitle uses it in place of the start. Only the
        // first word is compared, which leaves the date format open.
        attempt.submittedAt = attempt.startedAt;
        QVERIFY(attemptSubtitle(attempt).startsWith("Submitted "));

        quizzes::QuizAttempt graded;
        graded.status = QuizAttemptStatus::graded;
        graded.score = 80;
        graded.passed = true;
        graded.passingScorePercent = 60;
        QCOMPARE(attemptHeaderText(graded), QString("Graded \u2014 80% (passed, pass mark 60%)"));

        quizzes::AttemptQuestion matching;
        matching.type = quizzes::QuestionType::matching;
        quizzes::AttemptOption cat;
        cat.id = "o1";
        cat.text = "cat";
        matching.options = {cat};
        matching.yourAnswer = quizzes::StudentAnswer{};
        // "o1" is found among the options and shown as its text; "gone" matches no option, so the
        // id itself is shown and the pair is not dropped.
        matching.yourAnswer->matchedPairs = QList<quizzes::MatchedPair>{{"o1", "gone"}};
        QCOMPARE(matchedPairLines(matching), QStringList{"\u2022 cat  \u2194  gone"});
    }

    // The same typed text goes through both parsers. Points are bounded by the 5 passed in
    // pointsAndScores and a score has no upper bound here, so "6" is the one row where the results
    // differ.
    void pointsAndScores_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("points");
        QTest::addColumn<bool>("score");
        QTest::newRow("exact maximum") << "5" << true << true;
        // Spaces around the number are ignored, but what remains must be a whole number of 0 or
        // more: "2.5" is refused and not rounded.
        QTest::newRow("padded") << " 3 " << true << true;
        QTest::newRow("zero") << "0" << true << true;
        QTest::newRow("above the maximum") << "6" << false << true;
        QTest::newRow("negative") << "-1" << false << false;
        QTest::newRow("letters") << "abc" << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("fraction") << "2.5" << false << false;
    }
    void pointsAndScores()
    {
        QFETCH(QString, typed);
        QFETCH(bool, points);
        QFETCH(bool, score);
        QCOMPARE(parseAwardedPoints(typed, 5).has_value(), points);
        QCOMPARE(parseSubmissionScore(typed).has_value(), score);
    }

    // https opens for any host, plain http only for the loopback hosts, and other schemes or a
    // relative path do not open.
    void openableFiles_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://files.example/plan.pdf" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:8787/api/v1/file.pdf" << true;
        QTest::newRow("http localhost") << "http://localhost:8787/file.pdf" << true;
        QTest::newRow("http ipv6 loopback") << "http://[::1]:8787/file.pdf" << true;
        // The host begins with the loopback address but is a different name, so a test on the
        // beginning of the host would wrongly accept it.
        QTest::newRow("http look-alike host") << "http://127.0.0.1.files.example/plan.pdf" << false;
        QTest::newRow("http elsewhere") << "http://files.example/plan.pdf" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("relative") << "/uploads/plan.pdf" << false;
    }
    void openableFiles()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        QCOMPARE(openableHandedInFile(address).has_value(), opens);
    }

    // Both lists with nothing to show: pending only first, then every row (the filter flipped).
    void emptyLists_data()
    {
        QTest::addColumn<bool>("attempts");
        QTest::addColumn<bool>("pendingOnly");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("attempts, pending") << true << true << "All caught up" << "Nothing pending grading.";
        QTest::newRow("attempts, all") << true << false << "No attempts yet" << "No submitted attempts yet.";
        QTest::newRow("submissions, pending") << false << true << "All caught up" << "Nothing pending grading.";
        QTest::newRow("submissions, all") << false << false << "No submissions yet" << "No submissions yet.";
    }
    void emptyLists()
    {
        QFETCH(bool, attempts);
        QFETCH(bool, pendingOnly);
        QFETCH(QString, title);
        QFETCH(QString, message);
        // Declared before the screen so that the container is destroyed after the page that uses
        // it.
        Fixture f;
        // The lesson has content but no attempts or submissions are added, so the page resolves
        // its id and finds an empty list.
        f.module().addLesson("lesson-x", "Locks", attempts ? "QUIZ" : "ASSIGNMENT", QString("content-x"));
        // Held by the common base class so that one set of checks serves both pages.
        std::unique_ptr<GradingListPage> screen;
        if (attempts) {
            screen = std::make_unique<QuizAttemptsScreen>(*f.app.container, "lesson-x", "Locks");
        } else {
            screen = std::make_unique<AssignmentSubmissionsScreen>(*f.app.container, "lesson-x", "Locks");
        }
        screen->resize(800, 600);
        screen->show();
        screen->setPendingOnly(pendingOnly);
        QTRY_VERIFY(screen->emptyState()->isVisible());
        // Waits for the title as well, because the empty state can still be visible with the text
        // of the list shown before the filter changed.
        QTRY_COMPARE(screen->emptyState()->title(), title);
        QCOMPARE(screen->emptyState()->message(), message);
        QCOMPARE(screen->emptyState()->illustration(), attempts ? QString("assets/illustrations/empty_quiz.svg")
                                                                : QString("assets/illustrations/empty_assignments.svg"));
    }

    void gradeAnAttempt()
    {
        Fixture f;
        f.module().addAttempt("quiz-1", QuestionsModule::essayAttempt("att-1", "quiz-1", "user-1", "bank-q", "Answer", 5));
        QuizAttemptGradingScreen screen(*f.app.container, "quiz-1", "att-1");
        screen.resize(800, 700);
        screen.show();
        // The attempt is loaded asynchronously, and the entry for its points can be asked for once
        // it is there.
        QTRY_VERIFY(screen.attempt());
        QLineEdit *entry = screen.pointsEntry("bank-q");
        QVERIFY(entry);
        QVERIFY(screen.header()->text().startsWith("Pending"));

        // One above the 5 points the question is worth: the page refuses it by itself and sends
        // nothing.
        entry->setText("6");
        await(screen.grade("bank-q"));
        QCOMPARE(snackBarText(&screen), QString("Enter points between 0 and 5."));
        QCOMPARE(f.app.service.count("POST", "/quizzes/:q/attempts/:a/answers/:id/grade"), 0);

        // The spaces are trimmed, and the maximum itself is allowed.
        entry->setText(" 5 ");
        await(screen.grade("bank-q"));
        // The same route pattern as in the check for 0 above, so this match also shows that the
        // earlier 0 did not come from a pattern that fits nothing.
        QCOMPARE(f.app.service.count("POST", "/quizzes/:q/attempts/:a/answers/:id/grade"), 1);
        QCOMPARE(screen.attempt()->status, QuizAttemptStatus::graded);
        // 5 of 5 points on the only question make 100 %.
        QVERIFY(screen.header()->text().startsWith("Graded \u2014 100%"));
        // The graded form offers no entry.
        QVERIFY(!screen.gradeButton("bank-q"));
    }

    // A choice answer shows each option with the 18 px radio icon, checked for the student's choice
    // (no text mark), and the correct option with the check icon.
    void aChoiceAnswerMarksItsOptionsWithIcons()
    {
        Fixture f;
        f.module().addAttempt("quiz-1", QuestionsModule::mixedAttempt("att-1", "quiz-1", "user-1", false));
        QuizAttemptGradingScreen screen(*f.app.container, "quiz-1", "att-1");
        screen.resize(800, 700);
        screen.show();
        QTRY_VERIFY(screen.attempt());
        // The options are built after the attempt has arrived, so their number is waited for; one
        // chosen and two others must add up to these three.
        QTRY_COMPARE(screen.findChildren<QWidget *>("answer-option").size(), 3);
        const QList<QLabel *> chosen = screen.findChildren<QLabel *>("option-chosen");
        const QList<QLabel *> others = screen.findChildren<QLabel *>("option-not-chosen");
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(others.size(), 2);
        for (const QLabel *mark : chosen + others) {
            QVERIFY(mark->text().isEmpty());
            QVERIFY(!mark->pixmap().isNull());
            QCOMPARE(mark->size(), QSize(18, 18));
        }
        // The chosen mark is drawn in the primary colour, the others in grey.
        const QImage picked = chosen.first()->pixmap().toImage();
        const QImage plain = others.first()->pixmap().toImage();
        // Returns the first fully opaque pixel, row by row. Half-transparent edge pixels are
        // skipped because smoothing can shift their colour. An image without an opaque pixel gives
        // 0, which cannot equal either expected colour, since those carry full alpha.
        const auto opaqueColour = [](const QImage &image) {
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) == 255)
                        return QColor(image.pixel(x, y)).rgb();
            return QRgb(0);
        };
        QCOMPARE(opaqueColour(picked), QColor(0xFF1C65B4).rgb());
        QCOMPARE(opaqueColour(plain), QColor(0xFF6B6B6B).rgb());
        // Filled in the middle only when chosen.
        const QPoint middle(picked.width() / 2, picked.height() / 2);
        // The middle is taken from the image's own size, not from the label's 18, so it also fits
        // a pixmap of higher resolution. Above 200 allows for smoothing, while the unchosen ring
        // must be fully transparent there.
        QVERIFY(qAlpha(picked.pixel(middle)) > 200);
        QCOMPARE(qAlpha(plain.pixel(middle)), 0);
    }

    void submissionsListAndGrade()
    {
        Fixture f;
        f.module().addLesson("lesson-a", "Route plan", "ASSIGNMENT", QString("as-1"));
        // The ftp address is there to be refused below; the file name becomes the label of the
        // card's button.
        f.module().addSubmission("as-1", QuestionsModule::submissionRecord("s1", "user-1", "SUBMITTED", "2026-03-03T10:00:00Z",
                                                                           QString("My plan"), QString("ftp://files/x.pdf"),
                                                                           QString("x.pdf")));
        AssignmentSubmissionsScreen screen(*f.app.container, "lesson-a", "Route plan");
        screen.resize(800, 700);
        screen.show();
        QTRY_COMPARE(screen.submissions().size(), 1);
        // The card: its file button named after the file, and "Grade" while it has no grade.
        const AssessmentCard card = AssessmentCardDelegate::cardOf(screen.list()->model()->index(0, 0));
        QCOMPARE(card.buttons.size(), 2);
        QCOMPARE(card.buttons.at(0).label, QString("x.pdf"));
        QCOMPARE(card.buttons.at(1).label, QString("Grade"));
        QCOMPARE(card.lines, QStringList{"My plan"});

        // A file address that is not https (or loopback http) is not opened.
        screen.openFile(screen.submissions().first());
        QCOMPARE(snackBarText(&screen), QString("Could not open the file."));
        // The message alone would not prove it, so the fake launcher must have received nothing.
        QVERIFY(f.platform.urlLauncher->opened.isEmpty());
        // A copy, so the changed address does not touch the row that the page holds and grades
        // later.
        AdminAssignmentSubmission https = screen.submissions().first();
        https.fileUrl = "https://files.example/x.pdf";
        screen.openFile(https);
        QCOMPARE(f.platform.urlLauncher->opened, QList<QUrl>{QUrl("https://files.example/x.pdf")});

        // The grade dialog: an invalid score stays; spaces-only feedback is sent as none.
        auto graded = screen.grade(screen.submissions().first());
        // grade() has opened the dialog and waits for it. Its result is awaited only after the
        // save further down, since waiting here would block the very clicks that end it.
        QTRY_VERIFY(findAnywhere<QLineEdit>("score"));
        QLineEdit *score = findAnywhere<QLineEdit>("score");
        // The error label and the feedback box are looked up below the same parent as the score
        // entry.
        QWidget *form = score->parentWidget();
        score->setText("-1");
        auto *save = findAnywhere<QAbstractButton>("save-grade");
        QVERIFY(save);
        save->click();
        // The form still has its error label after the refused save, so the same dialog can be
        // corrected and saved again.
        QCOMPARE(form->findChild<QLabel *>("score-error")->text(), QString("Enter a score of 0 or more"));
        score->setText(" 7 ");
        form->findChild<QPlainTextEdit *>("feedback")->setPlainText("   ");
        save->click();
        await(std::move(graded));
        // " 7 " is sent as the number 7, the feedback of three spaces leaves no key at all, and
        // the untouched resubmission choice is sent as false.
        QCOMPARE(f.app.service.last("POST", "/assignments/:a/submissions/:s/grade")->body,
                 QByteArray(R"({"score":7,"requestResubmission":false})"));
        // Waited for, because the bar need not be up at the moment grade() finishes.
        QTRY_COMPARE(snackBarText(&screen), QString("Submission graded."));
    }

    // The page owns its point entries, also those a render no longer places (a graded attempt).
    void pointEntriesGoWithThePage()
    {
        Fixture f;
        f.module().addAttempt("quiz-1", QuestionsModule::essayAttempt("att-1", "quiz-1", "user-1", "bank-q", "Answer", 5));
        // On the heap so that the test can destroy the page with reset() and look at the entry
        // afterwards.
        auto screen = std::make_unique<QuizAttemptGradingScreen>(*f.app.container, "quiz-1", "att-1");
        screen->show();
        QTRY_VERIFY(screen->attempt());
        // A QPointer turns null when its object is deleted, which is how the last check sees that
        // the entry went with the page. A plain pointer would dangle there.
        const QPointer<QLineEdit> entry = screen->pointsEntry("bank-q");
        QVERIFY(entry);
        // Shown in its card, and taking what is typed.
        QTRY_VERIFY(entry->isVisible());
        entry->setText("4");
        await(screen->grade("bank-q"));
        QCOMPARE(screen->attempt()->status, QuizAttemptStatus::graded);
        // Graded: no card holds the entry any more, and the page still does.
        QVERIFY(entry);
        // Being alive is not enough: an entry without a parent would outlive the page, so it must
        // still be below the page.
        QVERIFY(screen->isAncestorOf(entry));
        // Deletes the page and with it the widgets it owns; an entry that survives this would be a
        // leak.
        screen.reset();
        QVERIFY(!entry);
    }

    // With a maximum of 20 both -1 and 150 are refused; without one only the negative score is.
    // The helper line and the refusal text change with the maximum.
    void aScoreAboveTheAssignmentsMaximumIsRefused_data()
    {
        QTest::addColumn<std::optional<int>>("maxScore");
        QTest::addColumn<QString>("helper");
        QTest::addColumn<QString>("refused");
        QTest::newRow("a maximum of 20") << std::optional<int>(20) << "Out of 20" << "Enter a score between 0 and 20.";
        QTest::newRow("no maximum") << std::optional<int>() << "Out of the assignment max score"
                                    << "Enter a score of 0 or more";
    }
    void aScoreAboveTheAssignmentsMaximumIsRefused()
    {
        QFETCH(std::optional<int>, maxScore);
        QFETCH(QString, helper);
        QFETCH(QString, refused);
        Fixture f;
        f.module().addLesson("lesson-a", "Route plan", "ASSIGNMENT", QString("as-1"), maxScore);
        f.module().addSubmission("as-1", QuestionsModule::submissionRecord("s1", "user-1", "SUBMITTED", "2026-03-03T10:00:00Z",
                                                                           QString("My plan")));
        AssignmentSubmissionsScreen screen(*f.app.container, "lesson-a", "Route plan");
        screen.resize(800, 700);
        screen.show();
        QTRY_COMPARE(screen.submissions().size(), 1);
        // The page reports the maximum as a 64-bit number, so the table's int is widened for the
        // comparison, and a missing maximum stays missing.
        QCOMPARE(screen.maxScore(), maxScore ? std::optional<qint64>(*maxScore) : std::nullopt);
        auto graded = screen.grade(screen.submissions().first());
        QTRY_VERIFY(findAnywhere<QLineEdit>("score"));
        QLineEdit *score = findAnywhere<QLineEdit>("score");
        QWidget *form = score->parentWidget();
        QCOMPARE(form->findChild<QLabel *>("score-helper")->text(), helper);
        auto *save = findAnywhere<QAbstractButton>("save-grade");
        // Refused in both rows, so this part runs before the paths divide.
        score->setText("-1");
        save->click();
        QCOMPARE(form->findChild<QLabel *>("score-error")->text(), refused);
        // Without a maximum this score is accepted: the save closes the dialog and 150 is sent.
        score->setText("150");
        save->click();
        if (maxScore) {
            QCOMPARE(form->findChild<QLabel *>("score-error")->text(), refused);
            // The refusal text is the same as for -1 and could be left over from it, so the count
            // of 0 is what shows that 150 was not sent.
            QCOMPARE(f.app.service.count("POST", "/assignments/:a/submissions/:s/grade"), 0);
            // The dialog is still open after the refusals; the maximum itself is valid and ends
            // it. Without this save the await below would never finish.
            score->setText("20");
            save->click();
        }
        await(std::move(graded));
        QCOMPARE(f.app.service.last("POST", "/assignments/:a/submissions/:s/grade")->jsonObject().value("score").toInt(),
                 maxScore ? 20 : 150);
    }

    // The lists name the students; one the service does not know keeps its short label.
    void theListsNameTheStudents()
    {
        Fixture f;
        // Gives the fake service the users that the lists take names from. It is added before the
        // page is created, so the look-ups find it.
        f.app.service.addModule<PeopleModule>();
        f.app.service.addUser(FakeUser{.id = "user-maren", .email = "maren@x.io", .firstName = "Maren", .lastName = "Vale",
                                       .roles = {"Student"}});
        f.module().addLesson("lesson-q", "Locks", "QUIZ", QString("quiz-1"));
        f.module().addAttempt("quiz-1", QuestionsModule::essayAttempt("att-1", "quiz-1", "user-maren", "bank-q", "Answer", 5));
        // This student is never added as a user, so the title keeps the first eight characters of
        // the id, "gone-use".
        f.module().addAttempt("quiz-1", QuestionsModule::essayAttempt("att-2", "quiz-1", "gone-user-42", "bank-q", "Answer", 5));
        QuizAttemptsScreen attempts(*f.app.container, "lesson-q", "Locks");
        attempts.resize(800, 700);
        attempts.show();
        QTRY_COMPARE(attempts.list()->count(), 2);
        // Reads the titles from the model on each call, so QTRY_COMPARE sees later changes. They
        // are sorted because the order of the rows is not under test.
        const auto titles = [&attempts] {
            QStringList out;
            for (int row = 0; row < attempts.list()->count(); ++row) {
                out.append(AssessmentCardDelegate::cardOf(attempts.list()->model()->index(row, 0)).title);
            }
            out.sort();
            return out;
        };
        // The rows can be there before the names, so the titles are waited for separately from the
        // count of 2.
        QTRY_COMPARE(titles(), (QStringList{"Maren Vale \u00B7 attempt 1", "Student gone-use\u2026 \u00B7 attempt 1"}));

        f.module().addLesson("lesson-a", "Route plan", "ASSIGNMENT", QString("as-1"));
        f.module().addSubmission("as-1", QuestionsModule::submissionRecord("s1", "user-maren", "SUBMITTED", "2026-03-03T10:00:00Z"));
        AssignmentSubmissionsScreen submissions(*f.app.container, "lesson-a", "Route plan");
        submissions.show();
        QTRY_COMPARE(submissions.list()->count(), 1);
        // A submission's card has the name alone as its title, without an attempt number.
        QTRY_COMPARE(AssessmentCardDelegate::cardOf(submissions.list()->model()->index(0, 0)).title, QString("Maren Vale"));
    }

    // F5 reads a list again; "Pending only" and a new visit read what they show again, and the
    // earlier rows do not show meanwhile.
    void theListsAreReadAgain()
    {
        // Built by hand instead of with Fixture because the clock must be a manual one. The order
        // puts the fakes and the clock before the app, so they outlive it.
        FakePlatformServices platform;
        ManualClock clock;
        TestApp app(TestApp::Options{.clock = &clock});
        app.storeSession(app.admin());
        app.authState();
        QuestionsModule &module = *app.service.module<QuestionsModule>();
        module.addLesson("lesson-q", "Locks", "QUIZ", QString("quiz-1"));
        module.addAttempt("quiz-1", QuestionsModule::essayAttempt("att-1", "quiz-1", "user-1", "bank-q", "Answer", 5));
        // Counts the requests of one kind: those with a status parameter are for the pending list,
        // those without for the full one.
        const auto reads = [&app](bool pending) {
            int count = 0;
            for (const RecordedRequest &request : app.service.requests("GET", "/quizzes/:quizId/attempts")) {
                count += request.hasQuery("status") == pending ? 1 : 0;
            }
            return count;
        };
        QWidget window;
        window.resize(800, 700);
        // The window is the parent and owns the page, until the delete below takes it out again.
        auto *page = new QuizAttemptsScreen(*app.container, "lesson-q", "Locks", &window);
        page->resize(800, 700);
        window.show();
        QTRY_COMPARE(page->attempts().size(), 1);
        // The page opens on the pending list, so the first read carries the filter. The pending
        // count then goes from 1 to 2 with F5, 3 when the filter is set again and 4 with the new
        // visit.
        QCOMPARE(reads(true), 1);

        // F5.
        window.activateWindow();
        // A key shortcut works only in the active window, so F5 is not sent before the window is.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Added behind the page's back: the second row can appear only if F5 really asks the
        // service again.
        module.addAttempt("quiz-1", QuestionsModule::essayAttempt("att-2", "quiz-1", "user-2", "bank-q", "More", 5));
        QTest::keyClick(page, Qt::Key_F5);
        QTRY_COMPARE(page->attempts().size(), 2);
        QCOMPARE(reads(true), 2);

        // All, then pending only again: each shown list read again, its old rows not shown meanwhile.
        page->setPendingOnly(false);
        QTRY_COMPARE(reads(false), 1);
        // Both attempts are ungraded, so the full list has the same two rows as the pending one.
        QTRY_COMPARE(page->attempts().size(), 2);
        module.addAttempt("quiz-1", QuestionsModule::essayAttempt("att-3", "quiz-1", "user-3", "bank-q", "Most", 5));
        // Holds the next reply back by three seconds of the manual clock, which gives a moment at
        // which the request is out and the rows are not yet in.
        app.service.script("GET", "/quizzes/:quizId/attempts", FakeResponse::fromRoute().withDelay(std::chrono::seconds(3)));
        page->setPendingOnly(true);
        // Waits until the request has been recorded before the clock is moved; moving it earlier
        // would not release a reply whose delay had not begun.
        QTRY_COMPARE(reads(true), 3);
        // The earlier pending rows must stay hidden while the new read is under way, although the
        // page has shown them before.
        QVERIFY(!page->list()->isVisible());
        clock.advance(std::chrono::seconds(3));
        QTRY_COMPARE(page->attempts().size(), 3);
        QVERIFY(page->list()->isVisible());
        // Ends the first visit before the next page is made, so the fourth read belongs to the new
        // page alone. A deleted child leaves its parent, so the window does not delete it a second
        // time.
        delete page;

        // A new visit of the page reads the list again.
        module.addAttempt("quiz-1", QuestionsModule::essayAttempt("att-4", "quiz-1", "user-4", "bank-q", "Again", 5));
        QuizAttemptsScreen again(*app.container, "lesson-q", "Locks");
        again.show();
        QTRY_COMPARE(again.attempts().size(), 4);
        QCOMPARE(reads(true), 4);
    }
};

// These tests show widgets, so they need the full QApplication that this macro creates.
QTEST_MAIN(GradingScreensTest)
#include "tst_grading_screens.moc"
