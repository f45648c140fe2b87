// The module page through its widgets against the fake service: the first open section and the
// one scroll to it, opening and closing blocks, the pager and the fling and edge thresholds, the
// completion toggle with one change in flight, what administrators and quiz rows offer, the
// course title's fallbacks and an unknown module.

#include "core/errors/snack_bar.h"
#include "core/router/app_routes.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/lists/drawn_list_keys.h"
#include "core/widgets/menus/menu_button.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_async.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/course_content/application/course_content_providers.h"
#include "features/course_content/application/lesson_completion_toggle.h"
#include "features/course_content/presentation/screens/course_module_screen.h"
#include "features/course_content/presentation/widgets/admin_outline_edit_chrome.h"
#include "features/course_content/presentation/widgets/course_card_marks.h"
#include "features/course_content/presentation/widgets/course_swipe.h"
#include "features/course_content/presentation/widgets/module_section_block.h"
#include "course_content_fixture.h"
#include "support/await.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>

using namespace vardek;
using namespace vardek::course_content;

namespace {
// The longest wait for the page's data, in milliseconds. The wait ends as soon as the state is
// reached, so a passing run doesn't spend this time.
constexpr int waitMs = 10000;
}

// The screen is built by the tests themselves and the router only records where it is sent. After
// a navigation the same page therefore stays on show, and a test can go on using it while it reads
// the new location from the router.
class CourseModuleScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::CourseContentFixture> f_;
    // Shared with the container through the override in init, so the location and the page stack
    // read here are the ones the screen has changed.
    std::shared_ptr<Router> router_;
    // Declared after the fixture, so that it is also destroyed before it: the screen works on the
    // fixture's container.
    std::unique_ptr<CourseModuleScreen> screen_;

    // The container belongs to the current fixture. A test that replaces the fixture gets another
    // container and has to set its overrides again.
    state::Container &container() { return f_->container(); }

    // The module page as the router would stack it: home, the course, the module.
    ModuleBody *open(const QString &moduleId, std::optional<QString> section = std::nullopt, int height = 800)
    {
        // With the router's start page these two pushes give a stack of three pages. The pager and
        // swipe tests count on that number to tell a replaced page from a pushed or popped one.
        router_->push(AppRoutes::courseOutlinePath("course-1"));
        router_->push(AppRoutes::courseModulePath("course-1", moduleId, section));
        // The section is given twice, in the path and to the constructor, because the recorded
        // path doesn't build the screen. A second call in one test replaces the screen, and
        // pointers into the earlier one must not be used afterwards.
        screen_ = std::make_unique<CourseModuleScreen>(container(), "course-1", moduleId, section);
        screen_->resize(1100, height);
        screen_->show();
        // Waits for the view to show data, not just for the request to finish, because the module
        // body is read right after. A timeout is reported as null: QVERIFY can't be used in a
        // function that returns a value, so the callers check the result.
        if (!QTest::qWaitFor([this] { return screen_->body()->shownState() == AsyncViewState::data; }, waitMs)) {
            return nullptr;
        }
        return screen_->moduleBody();
    }

    // The text of the message on show, or an empty string when there is none. It needs a screen,
    // so call it only after open().
    QString snackBarText() const
    {
        // The host is looked up from the screen on each call, so the lookup can be repeated inside
        // a QTRY macro until a message appears.
        const AppSnackBar *bar = SnackBarHost::of(*screen_).current();
        return bar ? bar->text() : QString();
    }

private Q_SLOTS:
    // Set once for the whole run. The tests read open blocks and positions straight after a click,
    // which an animation still under way would make unreliable.
    void initTestCase() { setShouldReduceMotion(true); }

    // Runs before each test and before each row of a data-driven test, so progress, scripted
    // answers and the page stack never carry over. Nobody is signed in yet: each test picks a
    // student or an administrator itself.
    void init()
    {
        f_ = std::make_unique<test::CourseContentFixture>();
        router_ = test::CourseContentFixture::recordingRouter();
        // Must come before the screen is built, so that the screen finds the recording router in
        // the container.
        container().overrideWithValue(routerProvider, router_);
    }

    // Runs after failed tests too. The order matters: the screen uses the container inside the
    // fixture, so it has to go before the fixture does.
    void cleanup()
    {
        screen_.reset();
        f_.reset();
        router_.reset();
    }

    void theRequestedSectionOpensAndScrollsOnce()
    {
        f_->signIn(f_->app->student());
        // s2 is the second section of m1, hence index 1 below. The height of 300 px leaves the
        // page too little room to show everything, so that there is something to scroll.
        ModuleBody *body = open("m1", QString("s2"), 300);
        QVERIFY(body);
        QCOMPARE(body->openIndex(), 1);
        // The scroll may come only after the layout has settled, so it is waited for, while the
        // open index is already right when the data is shown.
        QTRY_VERIFY(body->hasScrolled());
        QVERIFY(body->block("s2")->isOpen());
        QVERIFY(!body->block("s1")->isOpen());
    }

    void withoutARequestNothingScrolls()
    {
        f_->signIn(f_->app->student());
        ModuleBody *body = open("m2");
        QVERIFY(body);
        // The first section holding a lesson in progress.
        QCOMPARE(body->openIndex(), 0);
        // Nothing signals that a scroll did not happen. The event loop runs for 50 ms first,
        // because a scroll that was merely queued would not show in an immediate check.
        test::processEventsFor(std::chrono::milliseconds(50));
        QVERIFY(!body->hasScrolled());
    }

    void aRequestedSectionOfAnotherModuleStillScrollsToTheOpenOne()
    {
        f_->signIn(f_->app->student());
        // s3 belongs to m2, so m1 has no block for it. The module falls back to its own first
        // choice, index 0, but the request still counts as a reason to scroll.
        ModuleBody *body = open("m1", QString("s3"), 300);
        QVERIFY(body);
        QCOMPARE(body->openIndex(), 0);
        QTRY_VERIFY(body->hasScrolled());
    }

    void blocksOpenOneAtATime()
    {
        f_->signIn(f_->app->student());
        ModuleBody *body = open("m1");
        QVERIFY(body);
        QCOMPARE(body->openIndex(), 0);
        // The click goes to the header, the part of the block that opens and closes it. Opening s2
        // must close s1 in the same step, which the next two checks read without waiting.
        QTest::mouseClick(body->block("s2")->header(), Qt::LeftButton);
        QCOMPARE(body->openIndex(), 1);
        QVERIFY(!body->block("s1")->isOpen());
        // A second click on the open header closes it and opens nothing in its place, so the
        // module can have no open block at all.
        QTest::mouseClick(body->block("s2")->header(), Qt::LeftButton);
        QVERIFY(!body->openIndex());
        // The count stays readable on a closed block. In s1 the lesson l1 is complete and l2 is
        // not, which gives 1 of 2.
        QCOMPARE(body->block("s1")->countLabel()->text(), QString("1 of 2 lessons"));
    }

    void theHeaderAndCrumb()
    {
        f_->signIn(f_->app->student());
        ModuleBody *body = open("m2");
        QVERIFY(body);
        // The number is the module's place in the outline, counted from one: m1, m2 and then the
        // module with the id "other".
        QCOMPARE(body->kickerLabel()->text(), QString("MODULE 2 OF 3"));
        // One section is written in the singular and two lessons in the plural, so both forms are
        // covered by this one line.
        QCOMPARE(body->metaLabel()->text(), QString("1 section · 2 lessons · 0% complete"));
        QCOMPARE(body->headerSurface()->objectName(), QString("module-title-m2"));
        // The catalog does not know the course: its title falls back.
        QTRY_COMPARE(screen_->courseTitle(), QString("Your course"));
        // The crumb names the module from the outline, so it is right even while the course title
        // is only a fallback.
        QVERIFY(screen_->crumbModule()->text().contains("Physiology"));
    }

    void anUnknownModuleIsNotFound()
    {
        f_->signIn(f_->app->student());
        // The result is ignored on purpose: there is no module body to work with here, and the
        // not-found view is waited for instead.
        open("nope");
        QTRY_VERIFY(screen_->notFound()->isVisible());
        QCOMPARE(screen_->notFound()->title(), QString("Card not found"));
        // With no module to take a title from, the crumb falls back to the general word.
        QVERIFY(screen_->crumbModule()->text().contains("Card"));
    }

    void thePager()
    {
        f_->signIn(f_->app->student());
        ModuleBody *body = open("m1");
        QVERIFY(body);
        // m1 is the first module, so the previous button has no neighbour and stays inactive,
        // while the next one carries the title of m2.
        QVERIFY(!body->previousButton()->isActive());
        QCOMPARE(body->nextButton()->subtitle(), QString("Physiology"));
        QTest::mouseClick(body->nextButton(), Qt::LeftButton);
        // Replaced: going back still returns to the course.
        QCOMPARE(router_->currentLocation().toString(), QString("/courses/course-1/modules/m2"));
        // Still home, course and module. Had the pager pushed the neighbour, there would be four
        // pages and going back would lead to m1.
        QCOMPARE(router_->pages().size(), 3);
    }

    // A pager button takes its part of the row (at most 420 px) and shows the neighbour's title
    // whole where it fits, cut with an ellipsis only where it does not.
    void thePagerShowsTheNeighboursTitleWhereItFits()
    {
        const QString fits = QStringLiteral("Physiology of the heart and lungs");
        const QString tooLong = QStringLiteral("Anatomy and physiology of the heart, the lungs, the kidneys and the gut");
        // Both modules have to be added before the page opens, as the outline is read then. They
        // come after m2 in the order given here, so m2 has the title that fits as its next
        // neighbour and m3 the long one.
        f_->content().addModule("course-1", {.id = "m3", .title = fits});
        f_->content().addModule("course-1", {.id = "m4", .title = tooLong});
        f_->signIn(f_->app->student());
        ModuleBody *body = open("m2");
        QVERIFY(body);
        ModulePagerButton *next = body->nextButton();
        // The width is known only after the first layout, and the measurements below would compare
        // zeros before that.
        QTRY_VERIFY(next->width() > 0);
        // The parent is the button's part of the row. With a part of 500 px the button would be
        // 420 px wide, with one of 380 px it would fill all 380.
        const int part = next->parentWidget()->width();
        QCOMPARE(next->width(), std::min(part, 420));
        // The minimum above would also hold for a tiny part, so this makes sure that the button
        // has real room for the title.
        QVERIFY(next->width() >= 300);
        QCOMPARE(next->shownSubtitle(), fits);
        QCOMPARE(body->previousButton()->width(), next->width());

        // Opening m3 replaces the screen, so the next pointer from above is dangling from here on
        // and the body is fetched anew.
        body = open("m3");
        QVERIFY(body);
        const QString cut = body->nextButton()->shownSubtitle();
        // The last character must be the ellipsis. Taking it off has to leave a true beginning of
        // the full title, so the text is cut at the end and not shortened in the middle.
        QVERIFY(cut.endsWith(QChar(0x2026)));
        QVERIFY(tooLong.startsWith(cut.chopped(1)));
        QCOMPARE(body->previousButton()->shownSubtitle(), QString("Physiology"));
    }

    // Positive velocities are drags to the right and lead to the previous module, negative ones
    // lead to the next. The limit itself doesn't count: 700 stays and 701 moves. At the first
    // module a fling to the right leaves for the course, while at the last one a fling to the left
    // has nowhere to go.
    void flingThresholds_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<double>("velocity");
        QTest::addColumn<QString>("location");
        QTest::newRow("exactly 700 right stays") << "m2" << 700.0 << "/courses/course-1/modules/m2";
        QTest::newRow("right goes to the previous") << "m2" << 701.0 << "/courses/course-1/modules/m1";
        QTest::newRow("right on the first goes back to the course") << "m1" << 800.0 << "/courses/course-1";
        QTest::newRow("exactly 700 left stays") << "m1" << -700.0 << "/courses/course-1/modules/m1";
        QTest::newRow("left goes to the next") << "m1" << -701.0 << "/courses/course-1/modules/m2";
        QTest::newRow("left on the last stays") << "other" << -2000.0 << "/courses/course-1/modules/other";
    }

    void flingThresholds()
    {
        QFETCH(QString, module);
        QFETCH(double, velocity);
        QFETCH(QString, location);
        f_->signIn(f_->app->student());
        ModuleBody *body = open(module);
        QVERIFY(body);
        // The end of the drag is reported directly with a chosen velocity. Mouse events could not
        // hit 700 and 701 exactly.
        body->swipe()->handleDragEnd(velocity);
        QCOMPARE(router_->currentLocation().toString(), location);
    }

    void edgeSwipeThreshold()
    {
        f_->signIn(f_->app->student());
        QVERIFY(open("m2"));
        // Two conditions must both hold. Here the point lies near the edge but 250 is not above
        // the velocity limit, and the next call is fast enough but starts from x = 40, too far in.
        // With x = 10 and 251 the last call succeeds.
        QVERIFY(!screen_->edgeBack()->handleDragEnd(QPointF(10, 200), 250));
        QVERIFY(!screen_->edgeBack()->handleDragEnd(QPointF(40, 200), 900));
        // The return value alone would not show a page that was popped by mistake, so the stack is
        // checked before the drag that should succeed.
        QCOMPARE(router_->pages().size(), 3);
        QVERIFY(screen_->edgeBack()->handleDragEnd(QPointF(10, 200), 251));
        QCOMPARE(router_->currentLocation().toString(), QString("/courses/course-1"));
    }

    void aDragWithTheMouseFlings()
    {
        f_->signIn(f_->app->student());
        ModuleBody *body = open("m1");
        QVERIFY(body);
        // The events go to the scroll area's viewport, the widget that would receive a real drag
        // over the page's content.
        QWidget *target = body->scrollArea()->viewport();
        const QPoint start(600, 300);
        QMouseEvent press(QEvent::MouseButtonPress, start, target->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton, {});
        // The timestamps are set by hand so that the drag's speed doesn't depend on how fast the
        // test runs.
        press.setTimestamp(1000);
        QApplication::sendEvent(target, &press);
        // Five moves of 60 px, 10 ms apart, cover 300 px to the left in 50 ms. That is 6000 px per
        // second, far beyond the limit of 700. During a move no button changes, but the left one
        // is held, so the two button arguments differ.
        for (int step = 1; step <= 5; ++step) {
            QMouseEvent move(QEvent::MouseMove, start - QPoint(step * 60, 0), target->mapToGlobal(start - QPoint(step * 60, 0)),
                             Qt::NoButton, Qt::LeftButton, {});
            move.setTimestamp(ulong(1000 + step * 10));
            QApplication::sendEvent(target, &move);
        }
        // Released where the last move ended. Even counted over the full 60 ms up to this event,
        // the drag runs at 5000 px per second.
        QMouseEvent release(QEvent::MouseButtonRelease, start - QPoint(300, 0), target->mapToGlobal(start - QPoint(300, 0)),
                            Qt::LeftButton, Qt::NoButton, {});
        release.setTimestamp(1060);
        QApplication::sendEvent(target, &release);
        QCOMPARE(router_->currentLocation().toString(), QString("/courses/course-1/modules/m2"));
    }

    void oneCompletionChangeAtATime()
    {
        f_->signIn(f_->app->student());
        ModuleBody *body = open("m1");
        QVERIFY(body);
        LessonRows *rows = body->block("s1")->rows();
        QVERIFY(rows->offersToggle("l2"));
        QCOMPARE(rows->markTooltip("l1"), QString("Mark as incomplete"));
        QCOMPARE(rows->markTooltip("l2"), QString("Mark as complete"));
        // Taken before the change, so that the later comparison sees only reads which the change
        // has caused.
        const int outlineReads = f_->service().count("GET", "/courses/:id/outline");
        // The route still does its normal work, only 200 ms late. Without the delay the change
        // could be over before the test sees it in flight.
        f_->service().script("PUT", "/courses/:id/lessons/:lessonId/progress",
                             test::FakeResponse::fromRoute().withDelay(std::chrono::milliseconds(200)));

        // The marks are drawn parts of one rows widget and not buttons of their own, so the click
        // is aimed through the rectangle kept under the mark's key.
        QTest::mouseClick(rows, Qt::LeftButton, {}, rows->rectOf("mark-complete-l2").center());
        QTRY_COMPARE(body->completion()->markingLessonId(), std::optional<QString>("l2"));
        QVERIFY(rows->isBusy("l2"));
        // A second toggle while the first runs is ignored.
        QTest::mouseClick(rows, Qt::LeftButton, {}, rows->rectOf("mark-complete-l1").center());
        // The refusal also holds for a direct call and not only for clicks on the rows: false
        // means that no change was started.
        QVERIFY(!body->completion()->markLessonComplete(OutlineLesson{.id = "l1"}, false));

        QTRY_VERIFY(!body->completion()->markingLessonId());
        // One request for three attempts shows that the ignored ones were dropped and not queued
        // behind the first.
        QCOMPARE(f_->service().count("PUT", "/courses/:id/lessons/:lessonId/progress"), 1);
        QCOMPARE(f_->content().progress(f_->app->student().id, "l2")->status, QString("COMPLETED"));
        // The whole body is compared, so an extra or missing field fails as well. Marking complete
        // always goes with 100 percent.
        QCOMPARE(QJsonDocument::fromJson(f_->service().last("PUT", "/courses/:id/lessons/:lessonId/progress")->body).object(),
                 (QJsonObject{{"status", "COMPLETED"}, {"progressPercent", 100}}));
        // The outline is read again, and the block shows the new count.
        QTRY_VERIFY(f_->service().count("GET", "/courses/:id/outline") > outlineReads);
        // The block is fetched through the screen at each try, because the reload rebuilds the
        // rows and a block kept from before would be out of date.
        QTRY_COMPARE(screen_->moduleBody()->block("s1")->countLabel()->text(), QString("2 of 2 lessons"));
    }

    void aFailedChangeShowsTheErrorAndFreesTheToggle()
    {
        f_->signIn(f_->app->student());
        ModuleBody *body = open("m1");
        QVERIFY(body);
        f_->service().script("PUT", "/courses/:id/lessons/:lessonId/progress",
                             test::FakeProviderService::failure(500, "INTERNAL_SERVER_ERROR", "Down."));
        LessonRows *rows = body->block("s1")->rows();
        // l1 is already complete, so this click asks for the opposite change. That is why the
        // request below carries NOT_STARTED and 0 percent.
        QTest::mouseClick(rows, Qt::LeftButton, {}, rows->rectOf("mark-complete-l1").center());
        QTRY_VERIFY(!snackBarText().isEmpty());
        // The toggle must be free again after an error too, or no other lesson could be marked on
        // this page.
        QTRY_VERIFY(!body->completion()->markingLessonId());
        // The scripted failure answered in place of the route, so the stored progress is
        // untouched.
        QCOMPARE(f_->content().progress(f_->app->student().id, "l1")->status, QString("COMPLETED"));
        QCOMPARE(QJsonDocument::fromJson(f_->service().last("PUT", "/courses/:id/lessons/:lessonId/progress")->body).object(),
                 (QJsonObject{{"status", "NOT_STARTED"}, {"progressPercent", 0}}));
    }

    void quizRowsAndAdministratorsGetNoToggle()
    {
        f_->signIn(f_->app->student());
        ModuleBody *body = open("m1");
        QVERIFY(body);
        QTest::mouseClick(body->block("s2")->header(), Qt::LeftButton);
        // l3 is a quiz. Its row offers no mark to click and so has no tooltip for one either.
        QVERIFY(!body->block("s2")->rows()->offersToggle("l3"));
        QCOMPARE(body->block("s2")->rows()->markTooltip("l3"), QString());
        // The screen must be gone before the fixture is replaced, since it still works on the old
        // fixture's container.
        screen_.reset();

        f_ = std::make_unique<test::CourseContentFixture>();
        // The new fixture brings a container of its own, which knows nothing of the override set
        // in init.
        container().overrideWithValue(routerProvider, router_);
        f_->signIn(f_->app->admin());
        ModuleBody *adminBody = open("m1");
        QVERIFY(adminBody);
        QVERIFY(!adminBody->block("s1")->rows()->offersToggle("l2"));
        // The role is also checked below the widgets: a direct call is refused although l2 would
        // be open to a student.
        QVERIFY(!adminBody->completion()->markLessonComplete(OutlineLesson{.id = "l2"}, true));
    }

    void editModeAddsMenusAndAddLesson()
    {
        f_->signIn(f_->app->admin());
        ModuleBody *body = open("m1");
        QVERIFY(body);
        // Outside edit mode the controls don't exist at all, so the pointers are null rather than
        // the widgets hidden.
        QVERIFY(!body->block("s1")->editMenu());
        QVERIFY(!body->block("s1")->addLessonButton());
        state::setState(container(), admin_courses::adminContentEditModeProvider, true);
        // Switching the mode can rebuild the body, so the wait and the block taken after it both
        // start from the screen again.
        QTRY_VERIFY(screen_->moduleBody()->block("s1")->editMenu());
        ModuleSectionBlock *block = screen_->moduleBody()->block("s1");
        QVERIFY(block->addLessonButton());
        QTRY_VERIFY(block->rows()->showsLessonMenu("l2"));
        QTRY_VERIFY(block->editMenu()->overflow());
    }

    // From the keyboard the lesson rows are one stop after their section's header: the arrows move
    // the current row, Enter opens its lesson and Ctrl+Space marks it complete.
    void lessonRowsAreWalkedWithTabAndDrivenFromTheKeyboard()
    {
        f_->signIn(f_->app->student());
        ModuleBody *body = open("m1");
        QVERIFY(body);
        // Qt reports a focus widget only for the active window, so the Tab steps below need the
        // window to be active first.
        screen_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen_.get()));
        LessonRows *rows = body->block("s1")->rows();
        QVERIFY(!rows->keyboard()->showsFocusRing());
        body->block("s1")->header()->setFocus(Qt::TabFocusReason);
        // The number of stops between the header and the rows is left open. The limit of ten keeps
        // a broken Tab chain from looping forever, and the comparison after the loop then fails.
        for (int i = 0; i < 10 && QApplication::focusWidget() != rows; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), rows);
        QVERIFY(rows->keyboard()->showsFocusRing());
        QCOMPARE(rows->currentRow(), 0);
        // The one widget speaks for its current row: its accessible name is the lesson's title,
        // its description what the toggle would do.
        QCOMPARE(rows->accessibleName(), QString("Welcome video"));
        QCOMPARE(rows->accessibleDescription(), QString("Mark as incomplete"));

        QTest::keyClick(rows, Qt::Key_Down);
        QCOMPARE(rows->currentRow(), 1);
        // Row 1 is the last of the two, so another Down stays there and doesn't wrap round to the
        // first.
        QTest::keyClick(rows, Qt::Key_Down);
        QCOMPARE(rows->currentRow(), 1);
        QCOMPARE(rows->accessibleName(), QString("Reading the skeleton"));
        QCOMPARE(rows->accessibleDescription(), QString("Mark as complete"));
        QTest::keyClick(rows, Qt::Key_Return);
        QCOMPARE(router_->currentLocation().toString(), QString("/courses/course-1/lessons/l2"));

        // Works after Enter has navigated because the recording router leaves this page and its
        // focus in place.
        QTest::keyClick(rows, Qt::Key_Space, Qt::ControlModifier);
        // The progress record exists only once the report has arrived.
        QTRY_VERIFY([&] {
            const auto progress = f_->content().progress(f_->app->student().id, "l2");
            return progress && progress->status == QLatin1String("COMPLETED");
        }());
        QCOMPARE(f_->service().count("PUT", "/courses/:id/lessons/:lessonId/progress"), 1);
        // The reload rebuilds the rows; the keyboard stays on the lesson.
        QTRY_COMPARE(screen_->moduleBody()->block("s1")->countLabel()->text(), QString("2 of 2 lessons"));
        // A new pointer is needed after the reload. Focus, current row and ring must have moved
        // over to the new rows, and the description flips because l2 is now complete.
        LessonRows *rebuilt = screen_->moduleBody()->block("s1")->rows();
        QCOMPARE(QApplication::focusWidget(), rebuilt);
        QCOMPARE(rebuilt->currentRow(), 1);
        QVERIFY(rebuilt->keyboard()->showsFocusRing());
        QCOMPARE(rebuilt->accessibleDescription(), QString("Mark as incomplete"));
    }

    // A quiz row offers no completion toggle, so Ctrl+Enter on it changes nothing; Space opens it.
    void theToggleKeyDoesNothingWhereTheRowOffersNoToggle()
    {
        f_->signIn(f_->app->student());
        ModuleBody *body = open("m1");
        QVERIFY(body);
        // s1 is the open block at first, so s2 has to be opened before its rows can be used.
        QTest::mouseClick(body->block("s2")->header(), Qt::LeftButton);
        LessonRows *rows = body->block("s2")->rows();
        QVERIFY(rows);
        rows->setFocus(Qt::TabFocusReason);
        QCOMPARE(rows->accessibleDescription(), QString());
        QTest::keyClick(rows, Qt::Key_Enter, Qt::ControlModifier);
        // A toggle would be in flight at once.
        QVERIFY(!body->completion()->markingLessonId());
        // Space without Ctrl opens the lesson, so the modifier alone separates opening from
        // marking.
        QTest::keyClick(rows, Qt::Key_Space);
        QCOMPARE(router_->currentLocation().toString(), QString("/courses/course-1/lessons/l3"));
    }

    // A click opens the lesson without taking the focus or showing the ring.
    void aClickOnARowNeitherFocusesNorShowsTheRing()
    {
        f_->signIn(f_->app->student());
        ModuleBody *body = open("m1");
        QVERIFY(body);
        LessonRows *rows = body->block("s1")->rows();
        // This policy lets Tab reach the rows but keeps a mouse click from moving the focus to
        // them.
        QCOMPARE(rows->focusPolicy(), Qt::TabFocus);
        // The point lies on the row but away from the completion mark, so the click opens the
        // lesson and doesn't toggle it.
        QTest::mouseClick(rows, Qt::LeftButton, {}, rows->rectOf("lesson-type-l1").center());
        QVERIFY(!rows->hasFocus());
        QVERIFY(!rows->keyboard()->showsFocusRing());
        QCOMPARE(router_->currentLocation().toString(), QString("/courses/course-1/lessons/l1"));
    }

    void theMenuKeysOpenTheLessonMenu_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("menu key") << int(Qt::Key_Menu) << Qt::KeyboardModifiers();
        QTest::newRow("shift+F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier);
    }

    void theMenuKeysOpenTheLessonMenu()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        f_->signIn(f_->app->admin());
        QVERIFY(open("m1"));
        state::setState(container(), admin_courses::adminContentEditModeProvider, true);
        QTRY_VERIFY(screen_->moduleBody()->block("s1")->rows());
        LessonRows *rows = screen_->moduleBody()->block("s1")->rows();
        // The lesson menus appear only once the rows have taken up edit mode, and a menu key
        // pressed earlier would find nothing to open.
        QTRY_VERIFY(rows->showsLessonMenu("l2"));
        rows->setFocus(Qt::TabFocusReason);
        // End moves to the last row, index 1, which is l2. A menu that always opened for the first
        // row would be caught by the geometry check below.
        QTest::keyClick(rows, Qt::Key_End);
        QCOMPARE(rows->currentRow(), 1);
        QTest::keyClick(rows, Qt::Key(key), modifiers);
        QVERIFY(rows->lessonMenu());
        QTRY_VERIFY(rows->lessonMenu()->isMenuOpen());
        QCOMPARE(rows->lessonMenu()->geometry(), rows->rectOf("lesson-menu-l2"));
        // Closed by hand so that no open popup is left when cleanup destroys the screen.
        rows->lessonMenu()->closeMenu();
    }

    // The rows keep one lesson menu: each opening points it at that row's lesson and position.
    void theLessonMenuFollowsTheRowItOpensFor()
    {
        using Actions = QList<OutlineEditAction>;
        f_->signIn(f_->app->admin());
        QVERIFY(open("m1"));
        state::setState(container(), admin_courses::adminContentEditModeProvider, true);
        QTRY_VERIFY(screen_->moduleBody()->block("s1")->rows());
        LessonRows *rows = screen_->moduleBody()->block("s1")->rows();
        QTRY_VERIFY(rows->showsLessonMenu("l1") && rows->showsLessonMenu("l2"));
        rows->openLessonMenu("l2");
        AdminLessonOverflow *menu = rows->lessonMenu();
        QVERIFY(menu);
        // l2 is the last lesson of its section and can only move up. For l1, the first, the list
        // further down has the move down in the same place.
        QCOMPARE(menu->actions(), (Actions{OutlineEditAction::edit, OutlineEditAction::moveUp, OutlineEditAction::detach}));
        QCOMPARE(menu->geometry(), rows->rectOf("lesson-menu-l2"));
        menu->closeMenu();
        rows->openLessonMenu("l1");
        // The same object is used again, so its actions and position have to be set anew at each
        // opening and must not keep those of l2.
        QCOMPARE(rows->lessonMenu(), menu);
        QCOMPARE(menu->actions(), (Actions{OutlineEditAction::edit, OutlineEditAction::moveDown, OutlineEditAction::detach}));
        QCOMPARE(menu->geometry(), rows->rectOf("lesson-menu-l1"));
        menu->closeMenu();
    }

    void lessonRowsOpenTheLesson()
    {
        f_->signIn(f_->app->student());
        ModuleBody *body = open("m1");
        QVERIFY(body);
        LessonRows *rows = body->block("s1")->rows();
        QTest::mouseClick(rows, Qt::LeftButton, {}, rows->rectOf("lesson-type-l2").center());
        QCOMPARE(router_->currentLocation().toString(), QString("/courses/course-1/lessons/l2"));
    }
};

// The moc file is included at the end because the test class with its Q_OBJECT macro is declared
// in this source file and not in a header.
QTEST_MAIN(CourseModuleScreenTest)
#include "tst_course_module_screen.moc"
