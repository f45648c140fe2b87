// The Explore tab and the catalog course page, through their widgets against the fake service,
// signed in as the student: columns by width, the count line, the debounced search and its
// clearing, the empty views, loading more near the end, opening a course, and the course page's
// action for each viewer and enrolment.

#include "core/router/router_provider.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/buttons/app_quiet_link.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/pages/page_header.h"
#include "core/widgets/fields/search_field.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_async.h"
#include "core/widgets/feedback/state_views_skeletons.h"
#include "core/widgets/pages/workspace_views.h"
#include "features/auth/domain/auth_state.h"
#include "features/catalog/application/catalog_enrollment.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/catalog/domain/catalog_rules.h"
#include "features/catalog/presentation/catalog_screen.h"
#include "features/catalog/presentation/course_thumbnail.h"
#include "features/catalog/presentation/course_detail_screen.h"
#include "features/catalog/presentation/course_list_tile.h"
#include "support/catalog_module.h"
#include "support/manual_clock.h"
#include "support/test_app.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

using namespace vardek;
using namespace vardek::catalog;
using namespace std::chrono_literals;

// Puts the real catalog widgets in a shown window and checks them from outside: simulated keys,
// clicks and scrolling go in, then label texts, tile geometry, counted requests and the router's
// path are compared. Each test starts with a fresh clock, app and router, seeds the fake catalog,
// scripts odd answers and shows the screen, in that order where the first load matters. Two kinds
// of time run side by side: the manual clock moves only when a test advances it and drives the
// search delay and delayed answers, while the QTRY and qWaitFor loops spend real time on events,
// layout and requests.
Q_DECLARE_METATYPE(std::optional<CatalogEnrollmentFacts>)

namespace {

// Upper limit in real milliseconds for waits on a load. A wait ends as soon as its condition
// holds, and it does not move the manual clock.
constexpr int waitMs = 10000;

// Builds a router whose pages are blank widgets, so opening a course changes nothing but the
// current location, which the tests then read. A path that a test expects to reach must have a
// route in this list.
std::shared_ptr<Router> recordingRouter()
{
    auto page = [](const RouteMatch &) { return new QWidget; };
    auto router = std::make_shared<Router>(
        QList<RouteDefinition>{{.path = "/home", .build = page},
                               {.path = "/catalog/courses/:courseId", .build = page},
                               {.path = "/courses/:courseId", .build = page}},
        "/home", [](const RouteLocation &) { return std::optional<QString>(); });
    router->start();
    return router;
}

} // namespace

class CatalogScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ManualClock> clock_;
    // Holds a raw pointer to clock_ through its options, so the clock has to be created before the
    // app and destroyed after it.
    std::unique_ptr<test::TestApp> app_;
    // Shared with the container through the override in init(), so the location read here is the
    // one that the screens navigate.
    std::shared_ptr<Router> router_;
    // Owns the shown screen through Qt's parent and child tree. Resetting or replacing it deletes
    // the screen and whatever pointers were taken from it.
    std::unique_ptr<QWidget> window_;

    test::CatalogModule &catalog() { return *app_->service.module<test::CatalogModule>(); }
    state::Container &container() { return *app_->container; }
    // Counts from the start of the test and includes the first load, so a list that has loaded
    // once stands at 1 and the first search or next page brings it to 2.
    int courseRequests() { return app_->service.count("GET", "/courses"); }

    // The session is stored before the auth state is read, so that the read can find it.
    void signIn(const test::FakeUser &user)
    {
        app_->storeSession(user);
        app_->authState();
    }

    // The screen in a top-level window of that width, shown offscreen, to the right of a side
    // column of railWidth_ px (as a shell's rail takes room from the tab).
    int railWidth_ = 0;

    // Builds the screen from the container and the forwarded arguments and returns a pointer that
    // stays valid until the next call or cleanup(). The width is that of the whole window, so the
    // screen gets width minus railWidth_. It does not wait for a load, which lets a test watch the
    // error and loading states.
    template <typename Screen, typename... Args>
    Screen *showScreen(int width, Args &&...args)
    {
        // The assignment deletes the window of an earlier call, and with it the earlier screen.
        window_ = std::make_unique<QWidget>();
        auto *layout = new QHBoxLayout(window_.get());
        // With no margins or spacing the screen gets the exact rest of the window, which the tests
        // of column limits depend on.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        if (railWidth_ > 0) {
            auto *rail = new QWidget;
            rail->setFixedWidth(railWidth_);
            layout->addWidget(rail);
        }
        auto *screen = new Screen(container(), std::forward<Args>(args)...);
        layout->addWidget(screen);
        window_->resize(width, 800);
        window_->show();
        return screen;
    }

    // Shows the Explore tab and waits for its data state. The result of the wait is dropped: if
    // the data does not come, the pointer is still returned after waitMs and the caller's own
    // checks have to notice.
    CatalogScreen *showCatalog(int width = 1280)
    {
        auto *screen = showScreen<CatalogScreen>(width);
        (void)QTest::qWaitFor([screen] { return screen->body()->shownState() == AsyncViewState::data; }, waitMs);
        return screen;
    }

    // Types one key at a time with 100 ms of manual time after each, less than the 400 ms search
    // delay, so no search runs between two keys. When it returns, 100 ms have already passed since
    // the last key.
    void typeInto(CatalogScreen *screen, const QString &text)
    {
        for (const QChar c : text) {
            QTest::keyClicks(screen->searchLine(), QString(c));
            clock_->advance(100ms);
        }
    }

private Q_SLOTS:
    // Set once for the whole run, before a widget exists, so that the checks need not allow for
    // animated changes.
    void initTestCase() { setShouldReduceMotion(true); }

    // Runs before each test. The clock comes first because the app takes its address, and the
    // router is overridden before signing in, so that whatever asks for routerProvider from then
    // on gets the recording one.
    void init()
    {
        clock_ = std::make_unique<test::ManualClock>();
        app_ = std::make_unique<test::TestApp>(test::TestApp::Options{.clock = clock_.get()});
        router_ = recordingRouter();
        container().overrideWithValue(routerProvider, router_);
        signIn(app_->student());
    }

    // Tears down in the reverse order of use: the window goes first because its screen was built
    // on a reference to the app's container, and the clock goes last because the app was given its
    // address.
    void cleanup()
    {
        // Qt Test runs all the tests on one object, so a width left here would narrow the screens
        // of the tests that follow.
        railWidth_ = 0;
        window_.reset();
        app_.reset();
        router_.reset();
        clock_.reset();
    }

    // Each limit is tested on both sides: 599 and 600, 899 and 900, 1239 and 1240. The widths are
    // those of the list area.
    void columnsByListWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("599: rows") << 599 << 1;
        QTest::newRow("600") << 600 << 2;
        QTest::newRow("899") << 899 << 2;
        QTest::newRow("900") << 900 << 3;
        QTest::newRow("1239") << 1239 << 3;
        QTest::newRow("1240") << 1240 << 4;
    }

    // Checks the rule on its own first, then the same width through the screen. For the row of 600
    // the window is 600 + 320 = 920 px wide: counting the window would give 3 columns, counting
    // the list area gives the expected 2.
    void columnsByListWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(catalogColumnCount(width), columns);

        // The screen counts the width of its list area, not the window's: a side column takes
        // 320 px of the window.
        catalog().addCourses(3);
        // Has to be set before showCatalog(), since showScreen() reads it while it builds the
        // window.
        railWidth_ = 320;
        CatalogScreen *screen = showCatalog(width + railWidth_);
        // The list area gets its final width in a layout pass, so this waits before the columns
        // are compared.
        QTRY_COMPARE(screen->scrollArea()->width(), width);
        QCOMPARE(screen->results()->columns(), columns);
        // One column is the row form, and two or more are cards.
        QCOMPARE(screen->results()->isCardForm(), columns >= 2);
    }

    // At 1400 px there are four columns, so the five courses leave the tile at index 4 alone in
    // the second row, right below index 0. That one tile is enough to measure the gap between
    // rows.
    void cardsShareTheRow()
    {
        catalog().addCourses(5);
        CatalogScreen *screen = showCatalog(1400);
        CourseListTile *tiles = screen->results();
        QCOMPARE(tiles->columns(), 4);
        const int available = tiles->width();
        const QRect first = tiles->tileRect(0);
        const QRect second = tiles->tileRect(1);
        // Tile rectangles have whole pixels, so a difference of one pixel from the computed card
        // width is accepted.
        QVERIFY(qAbs(first.width() - catalogCardWidth(available, 4)) <= 1);
        // QRect::right() is left + width - 1, hence the extra 1. If the first card covers x 0 to
        // 299 and the second starts at 324, the gap is 324 - 299 - 1 = 24 px.
        QCOMPARE(second.left() - first.right() - 1, 24);
        // bottom() is also the last row of pixels inside the rectangle, so the next row of cards
        // starts at bottom + 1 plus the gap of 32 px.
        QCOMPARE(tiles->tileRect(4).top(), first.bottom() + 1 + 32);
    }

    // Covers the singular and the plural, with zero counted as plural. With 45 courses just the
    // first 20 are loaded, so the line has to come from the total in the answer and not from the
    // number of tiles.
    void countLine_data()
    {
        QTest::addColumn<int>("courses");
        QTest::addColumn<QString>("line");
        QTest::newRow("none") << 0 << "0 courses";
        QTest::newRow("one") << 1 << "1 course";
        QTest::newRow("two") << 2 << "2 courses";
        QTest::newRow("three pages") << 45 << "45 courses";
    }

    void countLine()
    {
        QFETCH(int, courses);
        QFETCH(QString, line);
        catalog().addCourses(courses);
        CatalogScreen *screen = showCatalog();
        QCOMPARE(screen->countLabel()->text(), line);
        // With no total known the label is the bare word, without a number.
        QCOMPARE(courseCountLabel(std::nullopt), "Courses");
    }

    // Shows that each key restarts the 400 ms wait and that the query is trimmed. The eight keys
    // of "Course 4" take 800 ms of manual time, twice the delay, without a request. The blank
    // typed last restarts the wait once more: 399 ms later there is still one request, and the
    // next millisecond sends the search.
    void searchWaitsForTheLastKeystroke()
    {
        catalog().addCourses(45);
        CatalogScreen *screen = showCatalog();
        QCOMPARE(courseRequests(), 1);

        QTest::keyClicks(screen->searchLine(), " ");
        typeInto(screen, "Course 4");
        QTest::keyClicks(screen->searchLine(), " ");
        QVERIFY(screen->clearLink()->isVisible());
        clock_->advance(399ms);
        QCOMPARE(courseRequests(), 1);
        clock_->advance(1ms);
        QTRY_COMPARE(courseRequests(), 2);
        // The blanks typed before and after the words are not part of the query.
        QCOMPARE(app_->service.last("GET", "/courses")->queryValue("search"), "Course 4");
        // Among 45 courses "Course 4" matches number 4 and numbers 40 to 45, which makes 7.
        QTRY_COMPARE(screen->countLabel()->text(), "7 courses");
    }

    // Clears the field while the typed search is still waiting. The one request that follows
    // carries no search parameter, so the typed words never reach the service.
    void clearBeforeTheSearchRunsKeepsTheCatalog()
    {
        catalog().addCourses(45);
        CatalogScreen *screen = showCatalog();
        typeInto(screen, "Course 4");
        QTest::mouseClick(screen->clearLink(), Qt::LeftButton);
        QVERIFY(screen->searchLine()->text().isEmpty());
        QVERIFY(!screen->clearLink()->isVisible());
        clock_->advance(1s);
        QTRY_COMPARE(courseRequests(), 2);
        QVERIFY(!app_->service.last("GET", "/courses")->hasQuery("search"));
        QTRY_COMPARE(screen->countLabel()->text(), "45 courses");
        // This goes past the 400 ms delay once more, so a search still waiting would show up as a
        // third request.
        clock_->advance(1s);
        QCOMPARE(courseRequests(), 2);
    }

    // The refresh key reads the list again, keeping the search; the count follows the answer.
    void refreshKeyReloadsWithTheSearchKept()
    {
        catalog().addCourses(12);
        CatalogScreen *screen = showCatalog();
        typeInto(screen, "Course 1");
        // Together with the last 100 ms of typeInto() this is past the delay, so the search has
        // started.
        clock_->advance(400ms);
        // Of 12 courses "Course 1" matches 1, 10, 11 and 12. The course added below becomes number
        // 13 and also matches, which makes 5 after the refresh.
        QTRY_COMPARE(screen->countLabel()->text(), "4 courses");
        const int before = courseRequests();

        catalog().addCourses(1);
        // Qt ties keyboard focus and window shortcuts to the active window, so the key is pressed
        // once the window is active.
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QTest::keyClick(screen, Qt::Key_F5);
        QTRY_COMPARE(courseRequests(), before + 1);
        QCOMPARE(app_->service.last("GET", "/courses")->queryValue("search"), "Course 1");
        QTRY_COMPARE(screen->countLabel()->text(), "5 courses");
    }

    // Tells two empty lists apart: a catalog without courses, which offers no action, and a search
    // without matches, which offers a link to clear it.
    void emptyViews()
    {
        CatalogScreen *screen = showCatalog();
        QVERIFY(screen->emptyView()->isVisible());
        QCOMPARE(screen->emptyView()->title(), "There are no courses yet");
        QCOMPARE(screen->emptyView()->message(), "Published courses will appear here.");
        QVERIFY(!screen->emptyView()->action());

        // The courses are added after the first load, so the screen learns of them with its next
        // request, which is the search.
        catalog().addCourses(3);
        typeInto(screen, "nothing like it");
        clock_->advance(400ms);
        QTRY_COMPARE(screen->emptyView()->title(), "No courses match your search");
        QCOMPARE(screen->emptyView()->message(), "Try another keyword.");
        auto *clearSearch = qobject_cast<AppQuietLink *>(screen->emptyView()->action());
        QVERIFY(clearSearch);
        QCOMPARE(clearSearch->label(), "Clear search");
        // The clock is not advanced after this click, so the full list has to come back without
        // the 400 ms delay that typing has.
        QTest::mouseClick(clearSearch, Qt::LeftButton);
        QTRY_COMPARE(screen->countLabel()->text(), "3 courses");
        QVERIFY(!screen->emptyView()->isVisible());
    }

    // The next page is asked for somewhere between 500 and 240 px before the end: the first
    // distance asks for nothing, the second sends the request. While that page is on its way,
    // scrolling on to the very end must not ask again.
    void scrollingNearTheEndLoadsTheNextPageOnce()
    {
        catalog().addCourses(45);
        CatalogScreen *screen = showCatalog(700);
        QScrollBar *bar = screen->scrollArea()->verticalScrollBar();
        // The scroll range grows once the tiles are laid out. Positions counted back from the
        // maximum mean nothing before that.
        QTRY_VERIFY(bar->maximum() > 1000);
        bar->setValue(bar->maximum() - 500);
        QCOMPARE(courseRequests(), 1);

        // The delay runs on the manual clock, so the request stays open, however long the checks
        // take, until the clock is advanced by 5 s.
        app_->service.script("GET", "/courses", test::FakeResponse::fromRoute().withDelay(5s));
        bar->setValue(bar->maximum() - 240);
        QTRY_COMPARE(courseRequests(), 2);
        QTRY_VERIFY(screen->loadingMoreView()->isVisible());
        bar->setValue(bar->maximum());
        QCOMPARE(courseRequests(), 2);
        clock_->advance(5s);
        // Two pages of 20 courses each.
        QTRY_COMPARE(screen->results()->courses().size(), 40);
        QVERIFY(!screen->loadingMoreView()->isVisible());
    }

    // A failed next page leaves the first one in place and shows a button, and only that button
    // asks again.
    void failedNextPageOffersRetry()
    {
        catalog().addCourses(45);
        CatalogScreen *screen = showCatalog(700);
        // Scripted after the first load, so the failure falls on page 2. It is used up by that one
        // request, and the retry gets the normal answer.
        app_->service.script("GET", "/courses", test::FakeResponse::json(500, QJsonObject{{"errorCode", "X"}}));
        QScrollBar *bar = screen->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QTRY_VERIFY(screen->retryMoreButton()->isVisible());
        QCOMPARE(screen->retryMoreButton()->text(), "Couldn't load more. Retry");
        // Scrolling does not retry by itself.
        bar->setValue(0);
        bar->setValue(bar->maximum());
        // One request for the first page and one for the failed page: scrolling away and back has
        // added none.
        QCOMPARE(courseRequests(), 2);
        QTest::mouseClick(screen->retryMoreButton(), Qt::LeftButton);
        QTRY_COMPARE(screen->results()->courses().size(), 40);
    }

    // Uses showScreen() instead of showCatalog(), which would spend its whole wait on a data state
    // that cannot come before the retry.
    void failedFirstLoadRetries()
    {
        catalog().addCourses(2);
        // Has to be scripted before the screen exists, as showing it starts the first load.
        app_->service.script("GET", "/courses", test::FakeResponse::json(503, QJsonObject{{"errorCode", "X"}}));
        auto *screen = showScreen<CatalogScreen>(1280);
        QTRY_COMPARE_WITH_TIMEOUT(screen->body()->shownState(), AsyncViewState::error, waitMs);
        QTest::mouseClick(screen->body()->errorView()->retryButton(), Qt::LeftButton);
        // While the retry runs the error is gone and the list shows that it loads.
        QCOMPARE(screen->body()->shownState(), AsyncViewState::loading);
        QVERIFY(!screen->body()->errorView()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(screen->body()->shownState(), AsyncViewState::data, waitMs);
        QCOMPARE(screen->countLabel()->text(), "2 courses");
    }

    void tappingATileOpensTheCoursePage()
    {
        catalog().addCourses(3);
        CatalogScreen *screen = showCatalog();
        CourseListTile *tiles = screen->results();
        // The tiles are parts of one widget, so the click goes to a point inside the second tile's
        // rectangle. Index 1 is the course with the id course-002.
        QTest::mouseClick(tiles, Qt::LeftButton, {}, tiles->tileRect(1).center());
        QCOMPARE(router_->currentLocation().path, "/catalog/courses/course-002");
    }

    // From the keyboard the cards are one stop: Tab reaches them from the search field, the
    // arrows move between courses (a row down is a column count on) and Enter opens one.
    void aCardIsReachedWithTabAndOpenedWithEnter()
    {
        catalog().addCourses(9);
        CatalogScreen *screen = showCatalog();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        CourseListTile *tiles = screen->results();
        QTRY_COMPARE(tiles->courses().size(), 9);
        QVERIFY(tiles->columns() >= 2);
        QVERIFY(!tiles->showsFocusRing());

        // Starts from a known place, with a focus reason other than Tab, so that the ring seen
        // later comes from the Tab keys below.
        screen->searchLine()->setFocus(Qt::OtherFocusReason);
        // Tab goes to whichever widget has the focus at that moment, so it is read again each
        // time. The limit of 10 ends the loop if the tiles are never reached, and the comparison
        // after it then fails.
        for (int i = 0; i < 10 && QApplication::focusWidget() != tiles; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), tiles);
        QVERIFY(tiles->showsFocusRing());
        // The tiles are one widget, so its accessible name has to follow the current course.
        // Further down it is checked again after the arrows have moved.
        QCOMPARE(tiles->accessibleName(), tiles->courses().first().title);

        QTest::keyClick(tiles, Qt::Key_Right);
        QCOMPARE(tiles->currentIndex(), 1);
        QTest::keyClick(tiles, Qt::Key_Down);
        // With four columns, Down from index 1 lands on 5, the card right below it.
        QCOMPARE(tiles->currentIndex(), 1 + tiles->columns());
        QTest::keyClick(tiles, Qt::Key_End);
        QCOMPARE(tiles->currentIndex(), 8);
        QTest::keyClick(tiles, Qt::Key_Down);
        // Index 8 is the last of the nine courses, and Down stays there instead of running past
        // the end.
        QCOMPARE(tiles->currentIndex(), 8);
        QTest::keyClick(tiles, Qt::Key_Home);
        QTest::keyClick(tiles, Qt::Key_Right);
        QCOMPARE(tiles->accessibleName(), tiles->courses().at(1).title);
        QTest::keyClick(tiles, Qt::Key_Return);
        QCOMPARE(router_->currentLocation().path, "/catalog/courses/course-002");
    }

    // A click opens a course without giving the cards the focus or showing the ring.
    void aClickNeitherFocusesNorShowsTheRing()
    {
        catalog().addCourses(3);
        CatalogScreen *screen = showCatalog();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        // Gives the focus a place to stay, so the check below can tell whether the click has taken
        // it away.
        screen->searchLine()->setFocus(Qt::OtherFocusReason);
        CourseListTile *tiles = screen->results();
        QTest::mouseClick(tiles, Qt::LeftButton, {}, tiles->tileRect(0).center());
        QVERIFY(!tiles->hasFocus());
        QVERIFY(!tiles->showsFocusRing());
        QCOMPARE(router_->currentLocation().path, "/catalog/courses/course-001");
    }

    // --- The catalog course page

    void courseAction_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("resolved");
        QTest::addColumn<std::optional<CatalogEnrollmentFacts>>("enrollment");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("sentence");
        using S = CatalogEnrollmentStatus;
        const auto facts = [](S status, int progress) {
            return std::optional<CatalogEnrollmentFacts>(CatalogEnrollmentFacts{status, progress});
        };
        const std::optional<CatalogEnrollmentFacts> none;
        QTest::newRow("administrator") << true << true << facts(S::expired, 0) << "View content" << "book" << "";
        QTest::newRow("active, not started") << false << true << facts(S::active, 0) << "Open course" << "play_lesson" << "";
        QTest::newRow("active, under way") << false << true << facts(S::active, 40) << "Continue" << "play_lesson" << "";
        QTest::newRow("active, at 100") << false << true << facts(S::active, 100) << "Review course" << "play_lesson" << "";
        QTest::newRow("completed at 0") << false << true << facts(S::completed, 0) << "Review course" << "play_lesson" << "";
        QTest::newRow("not enrolled") << false << true << none << "" << "" << "You are not enrolled in this course.";
        QTest::newRow("not resolved") << false << false << none << "" << "" << "";
        QTest::newRow("expired") << false << true << facts(S::expired, 50) << "" << ""
                                 << "Your access to this course has expired.";
        QTest::newRow("cancelled") << false << true << facts(S::cancelled, 50) << "" << ""
                                   << "This enrollment is no longer active.";
    }

    // Fixes the viewer and the enrolment by overriding their providers, so each row tests the
    // page's choice and not how those facts are fetched.
    void courseAction()
    {
        QFETCH(bool, administrator);
        QFETCH(bool, resolved);
        QFETCH(std::optional<CatalogEnrollmentFacts>, enrollment);
        QFETCH(QString, button);
        QFETCH(QString, icon);
        QFETCH(QString, sentence);
        container().overrideWithValue(viewerIsAdministratorProvider, administrator);
        // Both overrides come before the page is built, so its first build already sees them.
        container().overrideWithValue(catalogEnrollmentLookupProvider, CatalogEnrollmentLookup{resolved, enrollment});
        catalog().addCourses(3);

        auto *page = showScreen<CourseDetailScreen>(1280, QStringLiteral("course-002"));
        QTRY_COMPARE_WITH_TIMEOUT(page->body()->shownState(), AsyncViewState::data, waitMs);
        // The page may have no button or no sentence at all. An absent one is compared as a
        // default QString, so a row can also require that it is missing.
        QCOMPARE(page->actionButton() ? page->actionButton()->label() : QString(), button);
        QCOMPARE(page->actionText() ? styledTextOf(page->actionText()) : QString(), sentence);
        if (page->actionButton()) {
            // A book for an administrator's view of the content, a lesson to play for a student.
            const QImage shown = page->actionButton()->icon().pixmap(16).toImage();
            // The button gives out its icon but no file name, so the two are compared as images
            // drawn at the same size.
            QCOMPARE(shown, QIcon(":/catalog/" + icon + ".svg").pixmap(16).toImage());
            // The click lands where the layout has put the button: wait for its layout pass.
            QTRY_VERIFY(!page->actionButton()->geometry().isEmpty());
            QTest::mouseClick(page->actionButton(), Qt::LeftButton);
            // The button leads to the course itself under /courses, not to the catalog page under
            // /catalog/courses.
            QCOMPARE(router_->currentLocation().path, "/courses/course-002");
        }
        // Only an administrator sees who teaches it and when it changed.
        QCOMPARE(page->identity()->subtitle().startsWith("Priya Raman · Updated "), administrator);
    }

    // Compares a course with every detail against one with a blank description and no instructor.
    // The window is narrowed and widened in between to follow the cover and the title.
    void coursePageShowsTheCourse()
    {
        QJsonObject course = test::CatalogModule::courseJson("course-x", "Ethics in practice");
        course["description"] = "  Cases and choices.  ";
        course["coverImageUrl"] = "https://cdn.halvora.example/covers/x.jpg";
        catalog().addCourse(course);
        QJsonObject bare = test::CatalogModule::courseJson("course-y", "Bare");
        // A description of nothing but blanks counts as none, so the page shows its own sentence
        // instead.
        bare["description"] = "   ";
        bare.remove("instructor");
        catalog().addCourse(bare);

        auto *page = showScreen<CourseDetailScreen>(1280, QStringLiteral("course-x"));
        QTRY_COMPARE_WITH_TIMEOUT(page->body()->shownState(), AsyncViewState::data, waitMs);
        QVERIFY(page->showsCover());
        // The cover stays 16:9 of its width, also after the window narrows.
        QWidget *cover = page->coverImage();
        // For example, a cover 640 px wide has to be 360 px high. qRound takes care of widths that
        // 16 does not divide.
        QTRY_COMPARE(cover->height(), qRound(cover->width() * 9.0 / 16.0));
        const int wideCover = cover->width();
        window_->resize(700, 800);
        // Waits until the cover has really become narrower. Otherwise the ratio check below could
        // pass on the old size, which already fits it.
        QTRY_VERIFY(cover->width() < wideCover);
        QTRY_COMPARE(cover->height(), qRound(cover->width() * 9.0 / 16.0));
        QCOMPARE(page->identity()->title(), "Ethics in practice");
        // Below 900 px of stable content width the title takes its compact form.
        QVERIFY(page->identity()->isCompact());
        window_->resize(1280, 800);
        QTRY_VERIFY(!page->identity()->isCompact());
        QCOMPARE(styledTextOf(page->aboutText()), "Cases and choices.");
        QStringList labels;
        for (AppMetaPair *row : page->informationRows()) {
            labels << styledTextOf(row->labelLabel());
        }
        QCOMPARE(labels, (QStringList{"Enrollment", "Instructor", "Updated"}));
        QCOMPARE(styledTextOf(page->informationRows().first()->valueLabel()), "An administrator enrolls you in this course.");

        // This replaces the window, so page and cover from above must not be used after this line.
        auto *barePage = showScreen<CourseDetailScreen>(1280, QStringLiteral("course-y"));
        QTRY_COMPARE_WITH_TIMEOUT(barePage->body()->shownState(), AsyncViewState::data, waitMs);
        QVERIFY(!barePage->showsCover());
        QCOMPARE(styledTextOf(barePage->aboutText()), "No description has been added for this course yet.");
        // Without an instructor that row is left out, and just the enrollment and the update
        // remain.
        QCOMPARE(barePage->informationRows().size(), 2);
    }

    // The scripted failure answers one request, so the retry reaches the normal route. The loading
    // state is compared right after the click, without waiting: the page must leave the error at
    // once.
    void coursePageRetriesAFailedRead()
    {
        catalog().addCourses(1);
        app_->service.script("GET", "/courses/:id", test::FakeResponse::json(500, QJsonObject{{"errorCode", "X"}}));
        auto *page = showScreen<CourseDetailScreen>(1280, QStringLiteral("course-001"));
        QTRY_COMPARE_WITH_TIMEOUT(page->body()->shownState(), AsyncViewState::error, waitMs);
        QTest::mouseClick(page->body()->errorView()->retryButton(), Qt::LeftButton);
        QCOMPARE(page->body()->shownState(), AsyncViewState::loading);
        QTRY_COMPARE_WITH_TIMEOUT(page->body()->shownState(), AsyncViewState::data, waitMs);
        QCOMPARE(page->identity()->title(), "Course 1");
    }
};

// QTEST_MAIN creates the QApplication that widgets need. The moc file is included below because
// the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(CatalogScreensTest)
#include "tst_catalog_screens.moc"
