// The search page through its widgets against the fake service: the debounced query sent for
// both types, the blank query, the list and the grid by width, the segments, and where a hit
// leads for a student and for an administrator.

#include "core/router/router_provider.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/lists/paginated_list_view.h"
#include "core/widgets/feedback/state_views.h"
#include "features/auth/domain/auth_state.h"
#include "features/catalog/application/catalog_enrollment.h"
#include "features/search/application/search_providers.h"
#include "features/search/presentation/search_screen.h"
#include "support/catalog_module.h"
#include "support/enrollments_module.h"
#include "support/manual_clock.h"
#include "support/search_module.h"
#include "support/test_app.h"

#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

using namespace vardek;
using namespace vardek::search;
using namespace std::chrono_literals;

// Drives the search page as a user would, with typed keys, clicks and window widths, and checks
// what it shows, what it sends and where it navigates. init() gives each test a new clock,
// application and router with seeded courses and lessons, and cleanup() takes them down with the
// window. Tests that need a user store a session before they build the page with showSearch(),
// then fill it with type() or searchFor(). The debounce runs on the manual clock while answers
// arrive through the event loop, so clock steps are followed by QTRY checks.
class SearchScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ManualClock> clock_;
    std::unique_ptr<test::TestApp> app_;
    std::shared_ptr<Router> router_;
    std::unique_ptr<QWidget> window_;

    state::Container &container() { return *app_->container; }
    // Courses and lessons share the path and differ in the type parameter, so one debounced query
    // counts once for each.
    int requests(const QString &type)
    {
        int n = 0;
        for (const auto &request : app_->service.requests("GET", "/search")) {
            n += request.queryValue("type") == type;
        }
        return n;
    }

    // The window owns the page through its layout, so the returned pointer dies with window_. Zero
    // margins keep the page exactly as wide as the window, which the tests of the width limits
    // rely on.
    SearchScreen *showSearch(int width)
    {
        window_ = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *screen = new SearchScreen(container());
        layout->addWidget(screen);
        window_->resize(width, 800);
        window_->show();
        return screen;
    }

    // Each key is followed by 100ms, less than the 400ms debounce, so a further key restarts the
    // wait and no query goes out between keys. The last key's 100ms count too: the caller has
    // 300ms left to advance.
    void type(SearchScreen *screen, const QString &text)
    {
        for (const QChar c : text) {
            QTest::keyClicks(screen->queryField(), QString(c));
            clock_->advance(100ms);
        }
    }

    // Sets the text in one change, so a single 400ms step completes the debounce. The controller
    // is awaited first and the list model second, because the rows follow the controller's state;
    // on return, course rows can be opened by index.
    void searchFor(SearchScreen *screen, const QString &text)
    {
        screen->queryField()->setText(text);
        clock_->advance(400ms);
        // The empty state is data too: wait for the answer's hits.
        QTRY_VERIFY(container().read(courseSearchControllerProvider).isData()
                    && !container().read(courseSearchControllerProvider).requireValue().items.isEmpty());
        QTRY_COMPARE(screen->courseResults()->model()->rowCount(),
                     container().read(courseSearchControllerProvider).requireValue().items.size());
    }

private Q_SLOTS:
    // Runs before every test function and every data row, so no request count or route carries
    // over. The clock comes first because the application is given a plain pointer to it.
    void init()
    {
        clock_ = std::make_unique<test::ManualClock>();
        app_ = std::make_unique<test::TestApp>(test::TestApp::Options{.clock = clock_.get()});
        auto page = [](const RouteMatch &) { return new QWidget; };
        router_ = std::make_shared<Router>(
            QList<RouteDefinition>{{.path = "/search", .build = page},
                                   {.path = "/catalog/courses/:courseId", .build = page},
                                   {.path = "/admin/courses/:courseId", .build = page},
                                   {.path = "/courses/:courseId/lessons/:lessonId", .build = page}},
            "/search", [](const RouteLocation &) { return std::optional<QString>(); });
        router_->start();
        // The override must be in place before a page is built from the container, so that
        // openRow() moves this router.
        container().overrideWithValue(routerProvider, router_);
        app_->service.module<test::CatalogModule>()->addCourses(45);
        auto &lessons = *app_->service.module<test::SearchModule>();
        lessons.addLesson(test::SearchModule::lessonHit("lesson-1", "Course basics", "course-001"));
        // This hit has no course, so no lesson path can be formed for it; hitsLeadToTheirPages()
        // uses it as the row that can't be opened.
        lessons.addLesson(test::SearchModule::lessonHit("lesson-2", "Course ethics", {}));
    }

    // Users go before what they use: the window with its page before the container it reads, and
    // the application before the clock it points to. Another order would leave a widget or the
    // application with a dangling reference.
    void cleanup()
    {
        window_.reset();
        app_.reset();
        router_.reset();
        clock_.reset();
    }

    void onlyTheLastChangeIsSearched()
    {
        app_->storeSession(app_->student());
        app_->authState();
        SearchScreen *screen = showSearch(800);
        QCOMPARE(screen->shownContent(), screen->emptyView());
        QCOMPARE(screen->emptyView()->title(), "Search the catalog");

        // The leading blank is not part of the query sent later, which is Co. The results take
        // over from the empty view while typing, before any request is made.
        type(screen, " Co");
        QCOMPARE(screen->shownContent(), screen->courseResults());
        // Before the first answer the list shows its empty view.
        QCOMPARE(screen->courseResults()->list()->emptyView()->title(), "No matching courses");
        // type() already let 100ms pass since the last key, so this makes 399ms and the next step
        // makes 400ms, when one request per type leaves.
        clock_->advance(299ms);
        QCOMPARE(requests("course") + requests("lesson"), 0);
        clock_->advance(1ms);
        QTRY_COMPARE(requests("course"), 1);
        QTRY_COMPARE(requests("lesson"), 1);
        QCOMPARE(app_->service.last("GET", "/search")->queryValue("q"), "Co");
        QTRY_COMPARE(screen->courseResults()->model()->rowCount(), 20);

        // Choosing a segment shows the other list and sends nothing.
        QTest::mouseClick(screen->lessonsSegment(), Qt::LeftButton);
        QCOMPARE(screen->shownContent(), screen->lessonResults());
        QCOMPARE(requests("lesson"), 1);

        // A blank query shows the empty view at once and asks nothing.
        screen->queryField()->setText("   ");
        QCOMPARE(screen->shownContent(), screen->emptyView());
        // A full debounce passes, which would send a query still waiting; the count stays at the
        // one request of the first search.
        clock_->advance(400ms);
        QCOMPARE(requests("course"), 1);
        QCOMPARE(container().read(courseSearchControllerProvider).requireValue(), SearchResultListState::empty());
    }

    // The page opens with the query field focused, ready for typing, also when it is pushed
    // into a window that is already active.
    void queryFieldHasTheFocusWhenThePageOpens()
    {
        window_ = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window_.get());
        // Another field holds the focus first, so the page has to take it over rather than receive
        // it from the window's activation.
        auto *previous = new QLineEdit;
        layout->addWidget(previous);
        window_->resize(800, 800);
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        previous->setFocus();
        QTRY_VERIFY(previous->hasFocus());

        auto *screen = new SearchScreen(container());
        layout->addWidget(screen);
        screen->show();
        QTRY_VERIFY(screen->queryField()->hasFocus());
    }

    void gridFromNineHundred_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("grid");
        // Both sides of the limit: 899 is the last width with the list, 900 the first with the
        // grid.
        QTest::newRow("899") << 899 << false;
        QTest::newRow("900") << 900 << true;
    }

    void gridFromNineHundred()
    {
        QFETCH(int, width);
        QFETCH(bool, grid);
        app_->storeSession(app_->student());
        app_->authState();
        SearchScreen *screen = showSearch(width);
        QTRY_COMPARE(screen->width(), width);
        searchFor(screen, "Course");
        QCOMPARE(screen->courseResults()->showsGrid(), grid);
        QCOMPARE(screen->queryField()->placeholderText(),
                 grid ? "Jump to a course or lesson…" : "Search courses and lessons");
    }

    // The labels appear from 400 pixels: at 399 the name is found in the tooltip alone, at 400 it
    // is the button's text and the selected segment also gets its check mark.
    void narrowSegmentsShowIconsOnly()
    {
        SearchScreen *screen = showSearch(399);
        QTRY_COMPARE(screen->width(), 399);
        QVERIFY(screen->coursesSegment()->text().isEmpty());
        QCOMPARE(screen->coursesSegment()->toolTip(), "Courses");
        // Icons only: no check mark on the selected segment.
        const auto marked = [](QToolButton *segment) {
            // Draws the check mark with the glyph, size and colour the page is expected to use and
            // compares pixels; a change to any of the three in the page must be made here too.
            const QImage check = tintedPixmap(kitGlyph(KitGlyph::check), 18, AppTheme::colorScheme().onSurface).toImage();
            return segment->icon().pixmap(18).toImage() == check;
        };
        QVERIFY(!marked(screen->coursesSegment()));
        window_->resize(400, 800);
        QTRY_COMPARE(screen->coursesSegment()->text(), "Courses");
        QVERIFY(marked(screen->coursesSegment()));
        QVERIFY(!marked(screen->lessonsSegment()));
        QTest::mouseClick(screen->lessonsSegment(), Qt::LeftButton);
        QVERIFY(marked(screen->lessonsSegment()));
        QVERIFY(!marked(screen->coursesSegment()));
    }

    // A student's course hits gain "Enrolled" or "Not enrolled" once the enrolment list, which the
    // hits start loading, has arrived: the tiles are measured again for the status line.
    void courseHitsGainTheirStatusWhenTheEnrollmentsArrive()
    {
        const test::FakeUser &student = app_->student();
        app_->enrollments().addEnrollment(student.id, test::EnrollmentsModule::record({.userId = student.id,
                                                                                        .courseId = "course-001"}));
        // The delay runs on the manual clock and holds the answer until the 2s step below, leaving
        // time to measure a row without its status.
        app_->service.script("GET", "/enrollments", test::FakeResponse::fromRoute().withDelay(2s));
        app_->storeSession(student);
        app_->authState();
        SearchScreen *screen = showSearch(800);
        searchFor(screen, "Course");
        SearchResultsView *courses = screen->courseResults();
        // A row has no height until the list has laid it out; a height of 0 taken here would let
        // the last comparison pass with any height.
        QTRY_VERIFY(courses->list()->itemRect(0).height() > 0);
        const int before = courses->list()->itemRect(0).height();
        // The request must have been made before the clock moves, or the 2s would pass before its
        // delay begins.
        QTRY_COMPARE(app_->service.count("GET", "/enrollments"), 1);
        QCOMPARE(courses->statusOf(courses->model()->item(0)), QString());

        clock_->advance(2s);
        QTRY_COMPARE(courses->statusOf(courses->model()->item(0)), "Enrolled");
        QCOMPARE(courses->statusOf(courses->model()->item(1)), "Not enrolled");
        QTRY_VERIFY(courses->list()->itemRect(0).height() > before);
    }

    void hitsLeadToTheirPages_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QString>("coursePath");
        QTest::newRow("student") << false << "/catalog/courses/course-001";
        QTest::newRow("administrator") << true << "/admin/courses/course-001";
    }

    void hitsLeadToTheirPages()
    {
        QFETCH(bool, administrator);
        QFETCH(QString, coursePath);
        app_->storeSession(administrator ? app_->admin() : app_->student());
        app_->authState();
        SearchScreen *screen = showSearch(800);
        searchFor(screen, "Course");
        screen->courseResults()->openRow(0);
        QCOMPARE(router_->currentLocation().path, coursePath);
        // An administrator sees no enrolment status.
        const SearchResultItem hit = screen->courseResults()->model()->item(0);
        if (administrator) {
            QCOMPARE(screen->courseResults()->statusOf(hit), QString());
        }

        // searchFor() waits for the courses alone, so the lessons, which come from their own
        // request, are awaited here.
        QTRY_COMPARE(screen->lessonResults()->model()->rowCount(), 2);
        SearchResultsView *lessons = screen->lessonResults();
        QVERIFY(lessons->isTappable(lessons->model()->item(0)));
        // Row 1 is the lesson without a course. Opening it must leave the location where the
        // course hit put it, which the comparison with coursePath shows.
        QVERIFY(!lessons->isTappable(lessons->model()->item(1)));
        lessons->openRow(1);
        QCOMPARE(router_->currentLocation().path, coursePath);
        lessons->openRow(0);
        QCOMPARE(router_->currentLocation().path, "/courses/course-001/lessons/lesson-1");
    }
};

QTEST_MAIN(SearchScreenTest)
#include "tst_search_screen.moc"
