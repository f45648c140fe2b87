// The quiz question list: the row texts and menu, moves sending the whole order, the points
// override dialog (letters show the error and send nothing, only an empty entry clears), removing selected questions with a
// failure among them, and the add buttons' width rule.

#include "core/errors/snack_bar.h"
#include "core/widgets/buttons/app_button.h"
#include "features/administration/assessments/application/bank_attach.h"
#include "features/administration/assessments/domain/question_bank_rules.h"
#include "features/administration/assessments/presentation/question_bank_screen.h"
#include "features/administration/assessments/presentation/assessment_cards.h"
#include "features/administration/assessments/presentation/quiz_questions_screen.h"
#include "features/auth/domain/auth_state.h"
#include "features/quizzes/presentation/quiz_page_route.h"
#include "support/await.h"
#include "support/manual_clock.h"
#include "support/questions_module.h"
#include "support/test_app.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>
#include <QTest>

using namespace vardek;
using namespace vardek::assessments;
using namespace vardek::test;

namespace {

// Returns an empty string when no bar is showing, so a non-empty result also proves that one is
// there. The bar belongs to the window, so any widget inside that window will do as context.
QString snackBarText(QWidget *context)
{
    AppSnackBar *bar = SnackBarHost::of(*context->window()).current();
    return bar ? bar->text() : QString();
}

// Searches each top-level widget in turn, so the caller need not know which window holds a dialog.
// The first match wins and visibility is not checked, so a dialog that is still closing can be
// found too.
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

// The label must match exactly: "Remove" finds the button of the confirmation and not "Remove 3
// from quiz". Hidden buttons are passed over, and the result is null until the button shows, so
// callers wait for it with QTRY_VERIFY where a dialog is still opening.
AppButton *visibleButton(const QString &label)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (auto *button : top->findChildren<AppButton *>()) {
            if (button->label() == label && button->isVisible()) {
                return button;
            }
        }
    }
    return nullptr;
}

// One signed-in admin and one quiz lesson whose quiz holds the given number of essay questions.
// Tests declare the fixture before their screen, so the screen is destroyed first, while the
// container it was built from still exists.
struct Fixture {
    explicit Fixture(int questions = 5)
    {
        app.storeSession(app.admin());
        app.authState();
        module().addLesson("lesson-q", "Rivers", "QUIZ", QString("quiz-1"));
        for (int i = 0; i < questions; ++i) {
            module().addQuestion(QuestionsModule::questionRecord(QStringLiteral("q%1").arg(i), QStringLiteral("ESSAY"),
                                                                 QStringLiteral("Question %1").arg(i)));
            // attach() returns the id of the entry in the quiz, which is not the question's id.
            // entryIds.at(i) belongs to question q followed by i, and the screen selects, moves
            // and removes by entry.
            entryIds.append(module().attach("quiz-1", QStringLiteral("q%1").arg(i)));
        }
    }
    QuestionsModule &module() { return *app.service.module<QuestionsModule>(); }
    // The size is set before show(), so the page is laid out at the wanted width from the start;
    // addButtons depends on that. The caller owns the screen, and resetting the pointer is how a
    // test leaves the page.
    std::unique_ptr<QuizQuestionsScreen> open(QSize size = {1280, 800})
    {
        auto screen = std::make_unique<QuizQuestionsScreen>(*app.container, "lesson-q", "Rivers");
        screen->resize(size);
        screen->show();
        return screen;
    }
    // Counts reads of the quiz's list since the fixture was made. Tests compare it with an earlier
    // value to tell whether a change caused a reload.
    int listReads() { return app.service.count("GET", "/quizzes/:quizId/questions"); }

    // Declared before app, whose options hold its address: members are built in this order and
    // destroyed in reverse, so the clock outlives the app.
    ManualClock clock;
    TestApp app{TestApp::Options{.clock = &clock}};
    QStringList entryIds;
};

} // namespace

class QuizQuestionsScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An override takes the place of the question's own points in the text and is marked as such:
    // 2 pt becomes 3 pt (override).
    void subtitle()
    {
        AdminQuizQuestion entry;
        entry.question.type = QuestionType::trueFalse;
        entry.question.points = 2;
        QCOMPARE(quizQuestionSubtitle(entry), QString("True / False \u00B7 2 pt"));
        entry.pointsOverride = 3;
        QCOMPARE(quizQuestionSubtitle(entry), QString("True / False \u00B7 3 pt (override)"));
    }

    // A new visit reads the quiz's questions again; pushed over a window that has an F5 of its own
    // (the outline under it), F5 refreshes the page on top and only it.
    void theListIsReadAgain()
    {
        Fixture f(3);
        {
            // The inner scope destroys this screen, so the one made further down is a separate
            // visit.
            auto first = f.open();
            QTRY_COMPARE(first->rows()->count(), 3);
        }
        QCOMPARE(f.listReads(), 1);
        // Added on the service after the first read, so a fourth row can only come from reading
        // the list again.
        f.module().addQuestion(QuestionsModule::questionRecord("q-new", "ESSAY", "Question new"));
        f.module().attach("quiz-1", "q-new");

        QWidget window;
        window.resize(1280, 800);
        int underneath = 0;
        // Stands in for the page underneath; its counter would go up if the key reached the
        // window's shortcut.
        auto *windowKey = new QShortcut(QKeySequence::Refresh, &window);
        QObject::connect(windowKey, &QShortcut::activated, &window, [&underneath] { ++underneath; });
        window.show();
        window.activateWindow();
        // Qt shortcuts fire only in an active window, so without this wait the F5 below could be
        // lost.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *screen = new QuizQuestionsScreen(*f.app.container, "lesson-q", "Rivers");
        quizzes::QuizPageRoute::open(&window, screen, quizzes::QuizPageRoute::Options{});
        QTRY_COMPARE(screen->rows()->count(), 4);
        QCOMPARE(f.listReads(), 2);

        f.module().addQuestion(QuestionsModule::questionRecord("q-newer", "ESSAY", "Question newer"));
        f.module().attach("quiz-1", "q-newer");
        QTest::keyClick(screen, Qt::Key_F5);
        QTRY_COMPARE(screen->rows()->count(), 5);
        // Three reads in all, one for each visit and one for the key, so F5 caused exactly one
        // reload. The zero on the next line shows that the window's own shortcut stayed quiet.
        QCOMPARE(f.listReads(), 3);
        QCOMPARE(underneath, 0);
    }

    void rowsAndMenu()
    {
        Fixture f(3);
        auto screen = f.open();
        QTRY_COMPARE(screen->rows()->count(), 3);
        QCOMPARE(screen->titleText(), QString("Questions \u00B7 Rivers"));
        // The card is read from the model, as the delegate paints it and there is no child widget
        // to ask. Row 0 carries the number 1.
        const AssessmentCard first = AssessmentCardDelegate::cardOf(screen->rows()->model()->index(0, 0));
        QCOMPARE(first.leading.kind, CardLeading::Kind::number);
        QCOMPARE(first.leading.number, 1);
        QCOMPARE(first.icons.size(), 2);
        QCOMPARE(first.icons.at(0).tooltip, QString("Preview"));
        // In selection mode the number gives way to a check box and the row's buttons go.
        screen->enterSelectWith(screen->entries().at(0).id);
        const AssessmentCard selecting = AssessmentCardDelegate::cardOf(screen->rows()->model()->index(0, 0));
        QCOMPARE(selecting.leading.kind, CardLeading::Kind::checkbox);
        QVERIFY(selecting.leading.checked);
        QVERIFY(selecting.icons.isEmpty());
        // Leaves selection mode before the menus are compared.
        screen->toggleSelecting();
        // The ends of the list lose the move that would take them outside it: row 0 cannot go up
        // and row 2 cannot go down. Row 1 has both and so shows the full menu in its order.
        QVERIFY(!screen->menuEntries(0).contains("Move up"));
        QVERIFY(screen->menuEntries(0).contains("Move down"));
        QVERIFY(!screen->menuEntries(2).contains("Move down"));
        QCOMPARE(screen->menuEntries(1), (QStringList{"Edit", "Preview", "Move up", "Move down", "Points override",
                                                       "Select", "Remove"}));
    }

    // A press held on a card for 500 ms selects its question; letting go then toggles nothing.
    void longPressSelects()
    {
        Fixture f(3);
        auto screen = f.open();
        QTRY_COMPARE(screen->rows()->count(), 3);
        const QPoint onSecond = screen->rows()->visualItemRect(screen->rows()->item(1)).center();
        // Mouse events of a list go to its viewport, and visualItemRect() gives viewport
        // coordinates, so the press is sent there.
        QTest::mousePress(screen->rows()->viewport(), Qt::LeftButton, {}, onSecond);
        // Time moves only when the manual clock is advanced, so the limit can be tested to the
        // millisecond: nothing at 499, selection at 500.
        f.clock.advance(std::chrono::milliseconds(499));
        QVERIFY(!screen->isSelecting());
        f.clock.advance(std::chrono::milliseconds(1));
        QVERIFY(screen->isSelecting());
        QTest::mouseRelease(screen->rows()->viewport(), Qt::LeftButton, {}, onSecond);
        QCOMPARE(screen->selected(), QStringList{f.entryIds.at(1)});
        // In selection mode a press is a tap again: it selects another.
        const QPoint onFirst = screen->rows()->visualItemRect(screen->rows()->item(0)).center();
        QTest::mouseClick(screen->rows()->viewport(), Qt::LeftButton, {}, onFirst);
        // The selection keeps the order of picking and not that of the list: the second entry was
        // chosen first and stays first.
        QCOMPARE(screen->selected(), (QStringList{f.entryIds.at(1), f.entryIds.at(0)}));
    }

    void moveSendsWholeOrder()
    {
        Fixture f;
        auto screen = f.open();
        QTRY_COMPARE(screen->rows()->count(), 5);
        const int reads = f.listReads();
        // Row 2 moves up by one, so entries 1 and 2 change places.
        await(screen->move(2, -1));
        const QJsonArray positions = f.app.service.last("PUT", "/quizzes/:quizId/questions/reorder")->jsonObject()
                                         .value("positions").toArray();
        QStringList sent;
        for (qsizetype i = 0; i < positions.size(); ++i) {
            // The body lists each entry with its position, and the positions run from 0 without
            // gaps in the order of the array.
            QCOMPARE(positions.at(i).toObject().value("position").toInt(), int(i));
            sent.append(positions.at(i).toObject().value("quizQuestionId").toString());
        }
        QStringList expected = f.entryIds;
        expected.swapItemsAt(1, 2);
        QCOMPARE(sent, expected);
        // A move that succeeds reads the list once more.
        QTRY_COMPARE(f.listReads(), reads + 1);

        // A failed move shows the error and reloads nothing.
        f.app.service.script("PUT", "/quizzes/:quizId/questions/reorder", FakeProviderService::notFound());
        // The PUT is now scripted to fail, so the same path runs into its error branch: a message
        // must be showing and the read count must stay where it was.
        await(screen->move(0, 1));
        QVERIFY(!snackBarText(screen.get()).isEmpty());
        QCOMPARE(f.listReads(), reads + 1);
    }

    void pointsOverride()
    {
        Fixture f(1);
        auto screen = f.open();
        QTRY_COMPARE(screen->rows()->count(), 1);
        // The task is kept and not awaited yet, because it finishes only once the dialog is
        // answered, and the test has to do that itself.
        auto task = screen->editPoints(0);
        QLineEdit *field = nullptr;
        // The assignment sits inside the condition, so field is looked up again on each try until
        // the dialog exists.
        QTRY_VERIFY((field = findAnywhere<QLineEdit>("points-override-entry")));
        field->setText("abc");
        visibleButton("Save")->click();
        auto *error = findAnywhere<QLabel>("points-override-error");
        QVERIFY(error && error->isVisible());
        QCOMPARE(error->text(), QString("Enter a whole number, or leave empty to use the default."));
        // No PATCH has been sent, and the dialog is still open with the same field, which the next
        // step fills in again.
        QCOMPARE(f.app.service.count("PATCH", "/quizzes/:quizId/questions/:quizQuestionId"), 0);

        field->setText("4");
        visibleButton("Save")->click();
        await(std::move(task));
        QCOMPARE(f.app.service.last("PATCH", "/quizzes/:quizId/questions/:quizQuestionId")->jsonObject().value("pointsOverride"),
                 QJsonValue(4));
        // The reload may be rebuilding the list while this is polled, so item(0) is checked before
        // the card is read.
        QTRY_VERIFY(screen->rows()->item(0)
                    && AssessmentCardDelegate::cardOf(screen->rows()->model()->index(0, 0)).subtitle.endsWith("4 pt (override)"));

        // A negative override goes as typed; the service decides.
        QTRY_VERIFY(!findAnywhere<QLineEdit>("points-override-entry"));
        auto negative = screen->editPoints(0);
        QTRY_VERIFY((field = findAnywhere<QLineEdit>("points-override-entry")) && field->isVisible());
        field->setText("-2");
        visibleButton("Save")->click();
        await(std::move(negative));
        QCOMPARE(f.app.service.last("PATCH", "/quizzes/:quizId/questions/:quizQuestionId")->jsonObject().value("pointsOverride"),
                 QJsonValue(-2));
        QTRY_VERIFY(AssessmentCardDelegate::cardOf(screen->rows()->model()->index(0, 0)).subtitle.endsWith("-2 pt (override)"));

        // An empty entry sends null and clears the override. The first dialog is gone first (it
        // may still be closing), so the second one's field is the one found.
        QTRY_VERIFY(!findAnywhere<QLineEdit>("points-override-entry"));
        auto clear = screen->editPoints(0);
        QTRY_VERIFY((field = findAnywhere<QLineEdit>("points-override-entry")) && field->isVisible());
        // The dialog opens with the current override filled in, so saving it untouched would not
        // clear anything; the field has to be emptied first.
        QCOMPARE(field->text(), QString("-2"));
        field->clear();
        visibleButton("Save")->click();
        await(std::move(clear));
        // isNull() is false for a key that is absent, so this proves that null was really sent and
        // not just left out.
        QVERIFY(f.app.service.last("PATCH", "/quizzes/:quizId/questions/:quizQuestionId")->jsonObject().value("pointsOverride").isNull());
    }

    void removeSelected()
    {
        Fixture f(3);
        auto screen = f.open();
        QTRY_COMPARE(screen->rows()->count(), 3);
        screen->toggleSelecting();
        screen->selectAll();
        QCOMPARE(screen->selected(), f.entryIds);
        // With everything selected, the same button offers to clear the selection.
        QCOMPARE(screen->selectAllButton()->label(), QString("Clear"));
        QCOMPARE(screen->removeSelectedButton()->label(), QString("Remove 3 from quiz"));
        // One failure is scripted for three deletes, so one of them fails and the other two go
        // through.
        f.app.service.script("DELETE", "/quizzes/:quizId/questions/:quizQuestionId", FakeProviderService::notFound());
        auto task = screen->detachSelected();
        AppButton *confirm = nullptr;
        QTRY_VERIFY((confirm = visibleButton("Remove")));
        confirm->click();
        await(std::move(task));
        // All three requests were sent, so a failure does not end the loop. Two entries are gone,
        // the message counts the one left, selection mode is over and the reloaded list has one
        // row.
        QCOMPARE(f.app.service.count("DELETE", "/quizzes/:quizId/questions/:quizQuestionId"), 3);
        QCOMPARE(snackBarText(screen.get()), QString("Could not remove 1 question."));
        QVERIFY(!screen->isSelecting());
        QTRY_COMPARE(screen->rows()->count(), 1);
    }

    // Leaving the page while a change is on its way: once the service has taken it, the quiz's
    // list (kept for the session) no longer shows the old state when the page opens again.
    void changesLandAfterThePageHasGone_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("remove one") << "detach";
        QTest::newRow("remove the selected") << "detachSelected";
        QTest::newRow("move") << "move";
    }
    void changesLandAfterThePageHasGone()
    {
        QFETCH(QString, change);
        Fixture f(3);
        auto screen = f.open();
        QTRY_COMPARE(screen->rows()->count(), 3);
        const bool moving = change == "move";
        const QByteArray method = moving ? "PUT" : "DELETE";
        const QString path = moving ? "/quizzes/:quizId/questions/reorder" : "/quizzes/:quizId/questions/:quizQuestionId";
        // The route answers as usual but a second late on the manual clock, so the request stays
        // under way until the test advances the time.
        f.app.service.script(method, path, FakeResponse::fromRoute().withDelay(std::chrono::seconds(1)));
        // The future is held outside the screen, so it can still be awaited after the screen has
        // been destroyed.
        SharedFuture<void> task;
        if (change == "detach") {
            task = share(screen->detach(0));
        } else if (change == "detachSelected") {
            screen->enterSelectWith(f.entryIds.at(0));
            task = share(screen->detachSelected());
        } else {
            task = share(screen->move(1, -1));
        }
        // Both ways of removing ask for confirmation first; a move is sent straight away.
        if (!moving) {
            AppButton *confirm = nullptr;
            QTRY_VERIFY((confirm = visibleButton("Remove")));
            confirm->click();
        }
        // The page may go only once the request has reached the service. Destroying it sooner
        // would test a change that was never sent.
        QTRY_COMPARE(f.app.service.count(method, path), 1);
        // From here the page is gone, and the answer arrives when the clock moves on.
        screen.reset();
        f.clock.advance(std::chrono::seconds(1));
        awaitFuture(task);

        auto again = f.open();
        // A move leaves three entries, so the count proves nothing and the order is checked: the
        // entry that was at index 1 is now on top. Both removals take one entry, leaving 2 of 3.
        if (moving) {
            QTRY_COMPARE(again->entries().size(), 3);
            QTRY_COMPARE(again->entries().at(0).id, f.entryIds.at(1));
        } else {
            QTRY_COMPARE(again->rows()->count(), 2);
        }
    }

    // Closing the picker mid-way: the loop stops at once, and the open list still reloads when
    // something was added.
    void bulkAttach_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<int>("attaches");
        QTest::addColumn<int>("reloads");
        QTest::newRow("all, one already there") << QStringList{"b0", "q0", "b1"} << 0 << 3 << 1;
        QTest::newRow("closed after one added") << QStringList{"b0", "b1", "b2"} << 1 << 1 << 1;
        QTest::newRow("closed after a failure only") << QStringList{"q0", "b1", "b2"} << 1 << 1 << 0;
    }
    void bulkAttach()
    {
        QFETCH(QStringList, ids);
        QFETCH(int, stopAfter);
        QFETCH(int, attaches);
        QFETCH(int, reloads);
        Fixture f(1);
        // The three bank questions exist on the service but are not attached, so adding them can
        // succeed.
        for (int i = 0; i < 3; ++i) {
            f.module().addQuestion(QuestionsModule::questionRecord(QStringLiteral("b%1").arg(i), QStringLiteral("ESSAY"),
                                                                   QStringLiteral("Bank %1").arg(i)));
        }
        auto screen = f.open();
        QTRY_COMPARE(screen->rows()->count(), 1);
        const int reads = f.listReads();
        int seen = 0;
        // The callback runs after an attempt, and returning false ends the loop: with stopAfter 1
        // the first call returns false, so only one POST goes out.
        const BulkAttachOutcome outcome = await(attachQuestionsInTurn(
            *f.app.container, "quiz-1", ids, [&seen, stopAfter](const QString &, bool) { return ++seen != stopAfter; }));
        QCOMPARE(f.app.service.count("POST", "/quizzes/:quizId/questions"), attaches);
        QCOMPARE(outcome.stopped, stopAfter > 0);
        QTRY_COMPARE(f.listReads(), reads + reloads);
        // Expects q0 among the failures only if the loop reached it: in the first row its index 1
        // is below 3 attempts. The contains() part is needed for the second row, where indexOf()
        // gives -1, which is also below the number of attempts.
        QCOMPARE(outcome.failed.contains("q0"), ids.indexOf("q0") < attaches && ids.contains("q0"));
    }

    // The two widths sit on either side of the limit: 600 already counts as wide.
    void addButtons_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("599") << 599 << false;
        QTest::newRow("600") << 600 << true;
    }
    void addButtons()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        Fixture f(1);
        auto screen = f.open({width, 800});
        // The quiz id has to be known before the buttons are checked, as it is not there at once
        // when the page opens.
        QTRY_VERIFY(screen->quizId().has_value());
        QCOMPARE(screen->fromBankButton()->isVisible(), wide);
        QCOMPARE(screen->addQuestionButton()->isVisible(), wide);
        // The single add button replaces the two separate ones on a narrow page, so exactly one of
        // the two forms is visible at a time.
        QCOMPARE(screen->addButton()->isVisible(), !wide);
    }
};

// These tests show real widgets, which need a QApplication, so this file uses the full main macro.
QTEST_MAIN(QuizQuestionsScreenTest)
#include "tst_quiz_questions_screen.moc"
