// The course outline page through its widgets against the fake service: the enrolment lock (also
// before the outline arrives), the header's totals and Continue, the lesson search, the module
// cards and their links, "All courses", the empty course, the administrator's tabs and edit
// controls, the compact arrangement, and the scroll position kept for the run.

#include "core/router/app_routes.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_async.h"
#include "core/widgets/fields/search_field.h"
#include "core/widgets/lists/drawn_list_keys.h"
#include "core/widgets/menus/menu_button.h"
#include "core/widgets/navigation/app_tabs.h"
#include "core/widgets/pages/page_app_bar.h"
#include "features/administration/assessments/presentation/grading_pages.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/administration/enrollments/presentation/course_enrollments_screen.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/course_content/application/course_content_providers.h"
#include "features/course_content/presentation/screens/course_outline_screen.h"
#include "features/murvex/presentation/chat/course_chat_action.h"
#include "features/course_content/presentation/widgets/admin_outline_edit_chrome.h"
#include "features/course_content/presentation/widgets/course_assessments_pane.h"
#include "features/course_content/presentation/widgets/course_module_list.h"
#include "features/enrollments/application/enrollment_providers.h"
#include "features/enrollments/presentation/enrollment_lock_view.h"
#include "features/shell/application/shell_tab_providers.h"
#include "course_content_fixture.h"
#include "support/await.h"
#include "support/catalog_module.h"
#include "support/enrollments_module.h"
#include "support/people_module.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace vardek;
using namespace vardek::course_content;

namespace {
// The limit for the waits that load the page. It leaves more time than the default of the QTRY
// macros, and a state reached earlier ends the wait at once.
constexpr int waitMs = 10000;

// The grading pages asked for, as "page lessonId".
class RecordingGradingPages : public grading::GradingPages {
public:
    // Stands in for the real pages: nothing is opened, only a line such as "questions q1" is
    // noted. The parent widget and the second text are ignored.
    void openQuizQuestions(QWidget *, const QString &lessonId, const QString &) override { opened << "questions " + lessonId; }
    void openQuizAttempts(QWidget *, const QString &lessonId, const QString &) override { opened << "attempts " + lessonId; }
    void openAssignmentSubmissions(QWidget *, const QString &lessonId, const QString &) override
    {
        opened << "submissions " + lessonId;
    }
    // In the order of the calls, so a test can compare the whole list and catch a wrong page, a
    // wrong lesson and a repeated opening together.
    QStringList opened;
};
} // namespace

// The page is built directly while the router only records, so one page can be clicked again and
// again although each click would have led away from it. Each test starts with a fresh fixture,
// and the tests sign in and change the service's data before they show the page.
class CourseOutlineScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::CourseContentFixture> f_;
    // The test and the container share it, so the tests can read the location and the number of
    // pages after a click.
    std::shared_ptr<Router> router_;
    std::unique_ptr<CourseOutlineScreen> screen_;
    // Keeps the enrolment list in use while a test runs. It stays empty in tests that don't call
    // loadEnrollments, and it must be released before the container it listens to.
    std::optional<state::Subscription> enrollmentWatch_;

    state::Container &container() { return f_->container(); }

    // Shows the page without waiting, for tests that expect a lock or an error, or that want to
    // look before the outline arrives. Nothing is pushed on the router, so its stack holds only
    // the start page unless a test adds to it.
    CourseOutlineScreen *show(int width = 1280, int height = 800, const QString &courseId = "course-1")
    {
        screen_ = std::make_unique<CourseOutlineScreen>(container(), courseId);
        screen_->resize(width, height);
        screen_->show();
        return screen_.get();
    }

    // Tabs from `from` until `target` has the focus (at most 12 steps).
    static bool tabTo(QWidget *from, QWidget *target)
    {
        // The window must be active before this is called, as Qt has no focus widget otherwise.
        // The key goes to whichever widget has the focus at that moment, so the walk follows the
        // real Tab chain.
        from->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 12 && QApplication::focusWidget() != target; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return QApplication::focusWidget() == target;
    }

    // As show(), but returns only when the outline is on the page. Null means that it didn't get
    // there in time, so the callers wrap the call in QVERIFY.
    CourseOutlineScreen *showLoaded(int width = 1280, int height = 800, const QString &courseId = "course-1")
    {
        show(width, height, courseId);
        if (!QTest::qWaitFor([this] { return screen_->body()->shownState() == AsyncViewState::data; }, waitMs)) {
            return nullptr;
        }
        return screen_.get();
    }

    // Gives the student one enrolment in course-1 with this status and waits until the list is
    // loaded. Call it before the page is shown if the page has to know the enrolment from the
    // start.
    void loadEnrollments(const QString &status)
    {
        f_->app->enrollments().setEnrollments(
            f_->app->student().id,
            QJsonArray{test::EnrollmentsModule::record({.userId = f_->app->student().id, .courseId = "course-1", .status = status})});
        // The callback does nothing: the subscription is there to start the loading and to keep
        // the loaded list from being dropped while the page is built.
        enrollmentWatch_ = container().listen(enrollments::enrollmentListControllerProvider, [](const auto *, const auto &) {});
        QTRY_VERIFY(container().read(enrollments::enrollmentListControllerProvider).isData());
    }

private Q_SLOTS:
    // Applies to the whole run, because many checks read the page directly after a click, a key or
    // a change of state.
    void initTestCase() { setShouldReduceMotion(true); }

    // Runs again for each data row as well, so a row never sees the modules or courses that an
    // earlier row has added.
    void init()
    {
        f_ = std::make_unique<test::CourseContentFixture>();
        router_ = test::CourseContentFixture::recordingRouter();
        container().overrideWithValue(routerProvider, router_);
        // Gives course-1 a title in the catalog. Tests on course-2 and course-3 fill in only the
        // content side and don't rely on a title.
        f_->service().module<test::CatalogModule>()->addCourse(test::CatalogModule::courseJson("course-1", "Human body"));
    }

    // The screen and the subscription both depend on the container, so they go before the fixture
    // that owns it.
    void cleanup()
    {
        screen_.reset();
        enrollmentWatch_.reset();
        f_.reset();
        router_.reset();
    }

    void aCancelledEnrolmentLocksBeforeTheOutlineArrives()
    {
        f_->signIn(f_->app->student());
        // Loaded before the page exists, so the status is already known when the page first
        // decides what to show.
        loadEnrollments("CANCELLED");
        // The outline request never gets an answer. A lock that appears all the same can come only
        // from the enrolment.
        f_->service().scriptForever("GET", "/courses/:id/outline", test::FakeResponse::hang());
        show();
        QTRY_VERIFY(screen_->lockView());
        QCOMPARE(screen_->lockView()->explanation().title, QString("Enrollment cancelled"));
        // A locked course must not offer its chat either, though the window's other parts are
        // already there.
        QVERIFY(!screen_->showsChatFab());
    }

    void theChatIsOfferedInTheBarOrFloatingInSmallWindows()
    {
        QJsonObject course = test::CatalogModule::courseJson("course-1", "Human body");
        // This field is what gives the course a chat. The test later takes it out again to get the
        // same course without one.
        course.insert("murvexGroupId", "group-1");
        // Replaces the catalog's courses, including the entry that init has added for the same id.
        f_->service().module<test::CatalogModule>()->setCourses(QJsonArray{course});
        f_->signIn(f_->app->student());
        QVERIFY(showLoaded(1280, 800));
        QTRY_VERIFY(screen_->chatButton()->isVisibleTo(screen_.get()));
        QCOMPARE(screen_->chatButton()->objectName(), QString("course-chat-open-course-1"));
        QVERIFY(!screen_->chatFab()->isVisibleTo(screen_.get()));
        // Small enough for the floating button. The two chat actions swap places, so exactly one
        // of them is visible on either side of the resize.
        screen_->resize(520, 560);
        QTRY_VERIFY(screen_->showsChatFab());
        QTRY_VERIFY(screen_->chatFab()->isVisibleTo(screen_.get()));
        QVERIFY(!screen_->chatButton()->isVisibleTo(screen_.get()));
        QCOMPARE(screen_->chatFab()->objectName(), QString("course-chat-fab-course-1"));
        // The floating button must lie wholly inside the window even at this small size.
        QVERIFY(screen_->rect().contains(screen_->chatFab()->geometry()));
        // A course without a chat offers neither.
        course.remove("murvexGroupId");
        f_->service().module<test::CatalogModule>()->setCourses(QJsonArray{course});
        // Changing the service's data alone would not reach the page, as the course has been read
        // already. Invalidating the provider makes it read the course again.
        container().invalidate(catalog::courseDetailProvider("course-1"));
        QTRY_VERIFY(!screen_->chatFab()->isVisibleTo(screen_.get()));
        QVERIFY(!screen_->chatButton()->isVisibleTo(screen_.get()));
    }

    void anAdministratorIsNeverLocked()
    {
        f_->signIn(f_->app->admin());
        // The service now refuses the outline to people who are not enrolled. The administrator
        // has no enrolment here, so only the role can keep the page open.
        f_->content().setRequireEnrollment(true);
        QVERIFY(showLoaded());
        QVERIFY(!screen_->lockView());
        // The outline is really there and not just unlocked: m1, m2 and the module with the id
        // "other".
        QCOMPARE(screen_->outlineBody()->moduleList()->modules().size(), 3);
    }

    void aRefusedOutlineLocksWithoutAKnownEnrolment()
    {
        f_->signIn(f_->app->student());
        // No enrolment list is loaded in this test, so the page has only the service's refusal to
        // go by. It must read that as a lock and not as a general error.
        f_->content().setRequireEnrollment(true);
        show();
        QTRY_VERIFY(screen_->lockView());
        QCOMPARE(screen_->lockView()->explanation().title, QString("Not enrolled"));
    }

    void aFailedOutlineShowsTheErrorAndRetries()
    {
        f_->signIn(f_->app->student());
        // Only one failure is scripted, so the retry below reaches the normal route and succeeds.
        f_->service().script("GET", "/courses/:id/outline", test::FakeProviderService::failure(500, "INTERNAL_SERVER_ERROR", "Down."));
        show();
        QTRY_COMPARE(screen_->body()->shownState(), AsyncViewState::error);
        // A server error says nothing about the enrolment, so it must lead to the error view with
        // its retry and not to the lock.
        QVERIFY(!screen_->lockView());
        screen_->body()->errorView()->retryButton()->click();
        QTRY_COMPARE(screen_->body()->shownState(), AsyncViewState::data);
    }

    void headerTotalsAndContinue()
    {
        f_->signIn(f_->app->student());
        QVERIFY(showLoaded());
        CourseTitleHeader *header = screen_->outlineBody()->header();
        QTRY_COMPARE(header->titleText()->text(), QString("Human body"));
        // One of the six lessons is complete. That is 16.7 percent, shown rounded as 17.
        QCOMPARE(header->metaLabel()->text(), QString("3 modules · 4 sections · 6 lessons · 17% complete"));
        QVERIFY(header->continueButton());
        // The button names its lesson in the tooltip. Continue doesn't simply take the first open
        // lesson, since l2 in m1 is open too and comes earlier.
        QCOMPARE(header->continueButton()->toolTip(), QString("Heart handout"));
        header->continueButton()->click();
        // The link goes to the module page with the lesson's section in the query, and that page
        // then opens the section. It doesn't lead to the lesson itself.
        QCOMPARE(router_->currentLocation().toString(), QString("/courses/course-1/modules/m2?section=s3"));
        // The page was shown without a push, so the stack holds home and the module.
        QCOMPARE(router_->pages().size(), 2);
    }

    void noContinueWhenEverythingIsDone()
    {
        f_->signIn(f_->app->student());
        // l1 is complete in the fixture already, so these five finish the course. They are set
        // before the page opens, so that its first read of the progress sees them.
        for (const QString id : {"l2", "l3", "l4", "l5", "l6"}) {
            f_->content().setProgress(f_->app->student().id, id, {"COMPLETED", 100});
        }
        QVERIFY(showLoaded());
        QVERIFY(!screen_->outlineBody()->header()->continueButton());
        // The chip on the card follows the same rule as the header's button. With nothing left to
        // continue, both have to be gone.
        QVERIFY(!screen_->outlineBody()->moduleList()->hasItem("continue-chip"));
    }

    void cardsLinksAndTheContinueChip()
    {
        f_->signIn(f_->app->student());
        QVERIFY(showLoaded());
        CourseModuleList *list = screen_->outlineBody()->moduleList();
        // The cards are drawn in one list widget, so their parts are looked up by key and clicked
        // through their rectangles instead of being found as child widgets.
        QVERIFY(list->hasItem("module-card-m1"));
        QVERIFY(list->hasItem("module-card-other"));
        QVERIFY(list->hasItem("section-badge-s1"));
        QVERIFY(!list->hasItem("section-badge-s2"));
        // The chip sits on the card that holds the lesson to continue.
        QVERIFY(list->rectOf("continue-chip").intersects(list->rectOf("module-card-m2")));
        // A section row leads to its module with that section requested, while a click on the
        // card's header further down opens the module without one.
        QTest::mouseClick(list, Qt::LeftButton, {}, list->rectOf("module-section-s2").center());
        QCOMPARE(router_->currentLocation().toString(), QString("/courses/course-1/modules/m1?section=s2"));
        // Takes the first link off the stack again, so that the second click starts from the same
        // place.
        router_->pop();
        // A point near the header's upper left corner, inside the header but not on one of the
        // section rows.
        QTest::mouseClick(list, Qt::LeftButton, {}, list->rectOf("module-header-m2").topLeft() + QPoint(40, 30));
        QCOMPARE(router_->currentLocation().toString(), QString("/courses/course-1/modules/m2"));
    }

    // A card shows six sections at most. Six fit without a link, seven leave one over and nine
    // leave three. The link column is used as a yes or no: an empty text means that no link item
    // may exist.
    void moreSectionsLink_data()
    {
        QTest::addColumn<int>("sections");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("link"); // empty: none
        QTest::newRow("six") << 6 << 6 << "";
        QTest::newRow("seven") << 7 << 6 << "+ 1 more section";
        QTest::newRow("nine") << 9 << 6 << "+ 3 more sections";
    }

    void moreSectionsLink()
    {
        QFETCH(int, sections);
        QFETCH(int, rows);
        QFETCH(QString, link);
        f_->signIn(f_->app->student());
        // Course-2 gets a single module, so all the section rows counted below belong to the one
        // card.
        f_->content().addModule("course-2", {.id = "big", .title = "Big module"});
        // The ids run from b1 upwards. Each section is first created and then linked to the course
        // under the module, and both steps come before the page is opened.
        for (int i = 1; i <= sections; ++i) {
            f_->content().addSection({.id = QString("b%1").arg(i), .title = QString("Part %1").arg(i)});
            f_->content().linkSection("course-2", QString("b%1").arg(i), QString("big"));
        }
        QVERIFY(showLoaded(1280, 800, "course-2"));
        CourseModuleList *list = screen_->outlineBody()->moduleList();
        int shown = 0;
        // Counted by the start of the key, because the list also holds keys for the card, its
        // header and the link, which are not section rows.
        for (const QString &key : list->keys()) {
            shown += key.startsWith("module-section-") ? 1 : 0;
        }
        QCOMPARE(shown, rows);
        // With exactly six sections the link must be missing, which tells the limit of six from
        // one of five.
        QCOMPARE(list->hasItem("module-more-big"), !link.isEmpty());
        if (!link.isEmpty()) {
            QTest::mouseClick(list, Qt::LeftButton, {}, list->rectOf("module-more-big").center());
            // The link opens the whole module, so no section is requested in the path.
            QCOMPARE(router_->currentLocation().toString(), QString("/courses/course-2/modules/big"));
        }
    }

    void searchShowsLessonHits()
    {
        f_->signIn(f_->app->student());
        QVERIFY(showLoaded());
        OutlineBody *body = screen_->outlineBody();
        CourseModuleList *list = body->moduleList();
        // The space above the list depends on the search: 28 px with the cards and 22 px while
        // hits are shown.
        QCOMPARE(body->listGap(), 28);
        // Typed in capitals against the title "Anatomy", so the match has to ignore case and
        // accept the beginning of a word.
        QTest::keyClicks(body->header()->searchField(), "ANAT");
        QVERIFY(list->showsSearch());
        // The module "Anatomy" brings in all three of its lessons.
        QCOMPARE(list->hits().size(), 3);
        QVERIFY(list->hasItem("search-hit-l3"));
        QCOMPARE(body->listGap(), 22);
        // A hit is a lesson, but a click leads to the module with the lesson's section requested:
        // l3 lies in s2.
        QTest::mouseClick(list, Qt::LeftButton, {}, list->rectOf("search-hit-l3").center());
        QCOMPARE(router_->currentLocation().toString(), QString("/courses/course-1/modules/m1?section=s2"));
        // The spaces around the word are not part of the search, so the message must quote it
        // without them.
        body->header()->searchField()->setText("  zebra ");
        QCOMPARE(list->noMatchText(), QString("No lessons match \u201Czebra\u201D."));
        // Spaces alone count as no search. The cards come back with their wider gap, and no empty
        // result is reported.
        body->header()->searchField()->setText("   ");
        QVERIFY(!list->showsSearch());
        QCOMPARE(body->listGap(), 28);
    }

    // From the keyboard the cards are one stop after the search field: the arrows visit each
    // card's header, section rows and more-link in order, Enter and Space open what a tap opens.
    void moduleCardsAreWalkedWithTabAndOpenedFromTheKeyboard()
    {
        f_->signIn(f_->app->student());
        // Puts the course below the pages that the keys open, as it would be when the page is
        // reached by navigation.
        router_->push(AppRoutes::courseOutlinePath("course-1"));
        QVERIFY(showLoaded());
        // Tab moves the focus only in an active window, and tabTo relies on the focus widget that
        // Qt reports for it.
        screen_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen_.get()));
        OutlineBody *body = screen_->outlineBody();
        CourseModuleList *list = body->moduleList();
        QVERIFY(!list->keyboard()->showsFocusRing());
        QVERIFY(tabTo(body->header()->searchField(), list));
        QVERIFY(list->keyboard()->showsFocusRing());
        // The walk starts at the first card's header. The list takes its accessible name from the
        // current item, here the module's title.
        QCOMPARE(list->currentKey(), QString("module-open-m1"));
        QCOMPARE(list->accessibleName(), QString("Anatomy"));

        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentKey(), QString("module-section-s1"));
        QCOMPARE(list->accessibleName(), QString("Bones"));
        // The keys work on after this, because opening a link only changes the recorded location
        // and leaves the focus in the list.
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(router_->currentLocation().toString(), QString("/courses/course-1/modules/m1?section=s1"));

        // The first Up goes from the section row back to the card's header. The second has nothing
        // above it and stays there, so the list doesn't wrap round.
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(list->currentKey(), QString("module-open-m1"));
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(router_->currentLocation().toString(), QString("/courses/course-1/modules/m1"));

        QTest::keyClick(list, Qt::Key_End);
        // The key is remembered rather than written out, so the test needs to know only that the
        // last item is part of a card.
        const QString last = list->currentKey();
        QVERIFY(last.startsWith("module-"));
        // At the end the walk stops as it does at the start: Right leaves the current item as it
        // is.
        QTest::keyClick(list, Qt::Key_Right);
        QCOMPARE(list->currentKey(), last);
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(list->currentKey(), QString("module-open-m1"));
    }

    // While the search has text the hits are the items, starting again at the first.
    void searchHitsAreOpenedFromTheKeyboard()
    {
        f_->signIn(f_->app->student());
        QVERIFY(showLoaded());
        screen_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen_.get()));
        OutlineBody *body = screen_->outlineBody();
        CourseModuleList *list = body->moduleList();
        list->setFocus(Qt::TabFocusReason);
        // Moves to the second item before the search, so that the first hit being current later on
        // shows a real restart.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClicks(body->header()->searchField(), "ANAT");
        // Typing has put the focus in the search field, so the way back to the list is walked with
        // Tab.
        QVERIFY(tabTo(body->header()->searchField(), list));
        QCOMPARE(list->currentKey(), QString("search-hit-l1"));
        // The three hits are the lessons of m1 in outline order, which makes l3 the last.
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(list->currentKey(), QString("search-hit-l3"));
        QCOMPARE(list->accessibleName(), QString("Bones quiz"));
        QTest::keyClick(list, Qt::Key_Enter);
        QCOMPARE(router_->currentLocation().toString(), QString("/courses/course-1/modules/m1?section=s2"));

        // Nothing matches: the list leaves the Tab chain.
        body->header()->searchField()->setText("zebra");
        // Without items there would be nothing to show the focus on. The accessible name is empty
        // for the same reason.
        QCOMPARE(list->focusPolicy(), Qt::NoFocus);
        QCOMPARE(list->accessibleName(), QString());
    }

    // The Menu key opens the card menu of the current item's module, where the card has one.
    void theMenuKeyOpensTheCardMenu()
    {
        f_->signIn(f_->app->admin());
        QVERIFY(showLoaded());
        state::setState(container(), admin_courses::adminContentEditModeProvider, true);
        CourseModuleList *list = screen_->outlineBody()->moduleList();
        // The menus are drawn only in edit mode, so the wait is for the list to have taken it up.
        QTRY_VERIFY(list->hasItem("module-menu-m1"));
        list->setFocus(Qt::TabFocusReason);
        // End lands in the last module, which has no menu even in edit mode. The Menu key there
        // must create none, instead of falling back to another card's menu.
        QTest::keyClick(list, Qt::Key_End);
        QVERIFY(!list->hasItem("module-menu-" + list->modules().last().id));
        QTest::keyClick(list, Qt::Key_Menu);
        QVERIFY(!list->cardMenu());
        QTest::keyClick(list, Qt::Key_Home);
        // Down moves on to a section row. The menu still belongs to the card around that row, so
        // m1's menu opens and not one for the section.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentKey(), QString("module-section-s1"));
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(list->cardMenu());
        QTRY_VERIFY(list->cardMenu()->isMenuOpen());
        // The menu widget is placed over the drawn menu button of the card, so it opens where a
        // click would have opened it.
        QCOMPARE(list->cardMenu()->geometry(), list->rectOf("module-menu-m1"));
        // Left open, the popup would still be there when cleanup destroys the list that it belongs
        // to.
        list->cardMenu()->closeMenu();
    }

    // The assessment cards' buttons are one stop after the filter chips; the arrows go from button
    // to button across the cards and Enter or Space opens the grading page.
    void assessmentButtonsAreWalkedWithTabAndPressedFromTheKeyboard()
    {
        auto pages = std::make_shared<RecordingGradingPages>();
        // The provider holds a pointer to the base class, so the recording object is converted
        // first. The test keeps its own typed pointer to read the list of openings.
        container().overrideWithValue(grading::gradingPagesProvider, std::shared_ptr<grading::GradingPages>(pages));
        f_->signIn(f_->app->admin());
        // A quiz and an assignment in one section, so that the two kinds of card, with their
        // different buttons, stand next to each other in the list.
        f_->content().addLesson({"q1", "Weekly quiz", "QUIZ"});
        f_->content().addLesson({"a1", "Lab report", "ASSIGNMENT"});
        f_->content().addSection({.id = "g", .title = "General"});
        f_->content().linkLesson("g", "q1");
        f_->content().linkLesson("g", "a1");
        // Linked to the course without a module, so the pane must also find lessons in sections
        // that belong to none.
        f_->content().linkSection("course-3", "g");
        QVERIFY(showLoaded(1280, 800, "course-3"));
        screen_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen_.get()));
        OutlineBody *body = screen_->outlineBody();
        // The third tab. Its pane is waited for right after, and the list inside it once more, as
        // it becomes visible only when the lessons are there.
        body->tabs()->buttons().at(2)->tapped(2);
        QTRY_VERIFY(body->assessments());
        AssessmentList *list = body->assessments()->list();
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->items().size(), 2);

        // Starts from the last filter chip, the stop just before the list, and so shows that all
        // the buttons together take a single stop.
        QVERIFY(tabTo(body->assessments()->chips().last(), list));
        QVERIFY(list->keyboard()->showsFocusRing());
        // The current button is a pair of the card's index and the kind of button. The quiz offers
        // questions and attempts, the assignment offers submissions.
        QCOMPARE(list->currentButton(), std::make_pair(0, AssessmentList::Button::questions));
        QCOMPARE(list->accessibleName(), QString("Questions: Weekly quiz"));
        QTest::keyClick(list, Qt::Key_Right);
        QCOMPARE(list->currentButton(), std::make_pair(0, AssessmentList::Button::attempts));
        // Opens the attempts of q1 and leaves the current button as it is, so the next arrow goes
        // on from there.
        QTest::keyClick(list, Qt::Key_Space);
        // Two presses end on the assignment's button, the last in the list. Its accessible name
        // joins the button's label and the lesson's title.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentButton(), std::make_pair(1, AssessmentList::Button::submissions));
        QCOMPARE(list->accessibleName(), QString("Submissions: Lab report"));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(pages->opened, (QStringList{"attempts q1", "submissions a1"}));

        // Another filter starts again at its first button; a click opens without the focus.
        body->assessments()->setFilter(AssessmentFilter::assignments);
        QCOMPARE(list->currentButton(), std::make_pair(0, AssessmentList::Button::submissions));
        // The keys have left the focus in the list. It is taken away first, or the check after the
        // click could not tell whether the click had set it.
        list->clearFocus();
        QTest::mouseClick(list, Qt::LeftButton, {}, list->buttonRect(0, AssessmentList::Button::submissions).center());
        QVERIFY(!list->hasFocus());
        // The click is the third opening, after the two that were made from the keyboard.
        QCOMPARE(pages->opened.size(), 3);
    }

    void allCoursesLeadsToTheStudentsLearningTab()
    {
        f_->signIn(f_->app->student());
        // Gives the button something to leave: the stack holds home and the course before the
        // click.
        router_->push(AppRoutes::courseOutlinePath("course-1"));
        QVERIFY(showLoaded());
        screen_->allCoursesButton()->click();
        // Going home is not enough, since home opens on whichever tab was chosen last. The button
        // therefore selects the learning tab as well.
        QCOMPARE(container().read(shell::studentShellTabProvider), shell::StudentTab::learning);
        QCOMPARE(router_->currentLocation().toString(), QString("/home"));
        // The course is off the stack, so going back from home can't return to it.
        QCOMPARE(router_->pages().size(), 1);
    }

    void anEmptyCourseSaysSo()
    {
        f_->signIn(f_->app->admin());
        // The course has a section but no lesson in it, and that still counts as empty.
        f_->content().addSection({.id = "g", .title = "General"});
        f_->content().linkSection("course-3", "g");
        QVERIFY(showLoaded(1280, 800, "course-3"));
        OutlineBody *body = screen_->outlineBody();
        QVERIFY(body->emptyState()->isVisible());
        QCOMPARE(body->emptyState()->title(), QString("No content yet"));
        // Hidden while reading, even from an administrator. Only the edit mode switched on below
        // makes it visible.
        QVERIFY(!body->emptyAddSectionButton()->isVisible());
        state::setState(container(), admin_courses::adminContentEditModeProvider, true);
        // Checked without waiting: the page has to follow the edit mode as soon as the state is
        // set.
        QVERIFY(body->emptyAddSectionButton()->isVisible());
    }

    void administratorsGetTabsBreadcrumbsAndEditControls()
    {
        f_->signIn(f_->app->admin());
        QVERIFY(showLoaded());
        OutlineBody *body = screen_->outlineBody();
        QVERIFY(body->tabs()->isVisible());
        QCOMPARE(screen_->appBar()->breadcrumb() != nullptr, true);
        QVERIFY(screen_->adminActions()->isVisible());
        // The role alone brings the tabs and the actions in the bar, but changing the outline also
        // needs edit mode.
        QVERIFY(!body->header()->addSectionButton()->isVisible());
        state::setState(container(), admin_courses::adminContentEditModeProvider, true);
        QVERIFY(body->header()->addSectionButton()->isVisible());
        QVERIFY(body->moduleList()->hasItem("module-menu-m1"));
        // The last module gets no menu, although the one with the id m1 has one in the same mode.
        QVERIFY(!body->moduleList()->hasItem("module-menu-other"));
        body->tabs()->buttons().at(2)->tapped(2);
        QCOMPARE(body->selectedTab(), 2);
        QVERIFY(body->assessments());
        // A modular course's quiz and assignment, under their sections' titles (the service lists
        // every section of the course under "sections").
        QVERIFY(!body->assessments()->shownEmptyState());
        // Each line joins the section's title and the lesson's id, so one comparison covers the
        // choice, the order and the grouping of the entries.
        QStringList listed;
        for (const AssessmentItem &item : body->assessments()->list()->items()) {
            listed << item.sectionTitle + ": " + item.lesson.id;
        }
        // Of the six lessons only the quiz l3 and the assignment l5 may appear, in the order of
        // the outline.
        QCOMPARE(listed, (QStringList{"Joints: l3", "The heart: l5"}));
        QCOMPARE(body->assessments()->summaryLabel()->text(), QString("1 quiz · 1 assignment"));
        screen_->adminActions()->manageButton()->click();
        QCOMPARE(router_->currentLocation().toString(), QString("/admin/courses/course-1"));
    }

    void theStudentsTabEmbedsTheCourseRoster()
    {
        auto &store = f_->app->enrollments();
        f_->service().addModule<test::PeopleModule>();
        const test::FakeUser &student = f_->app->student();
        // Two enrolments of the same student in different courses. The roster may show just the
        // one for this course, so a missing filter would give two rows.
        store.addEnrollment(student.id, test::EnrollmentsModule::record({.userId = student.id, .courseId = "course-1"}));
        store.addEnrollment(student.id, test::EnrollmentsModule::record({.userId = student.id, .courseId = "course-2"}));
        f_->signIn(f_->app->admin());
        QVERIFY(showLoaded());
        OutlineBody *body = screen_->outlineBody();
        // The roster is made only when its tab is first shown.
        QVERIFY(!body->roster());
        body->tabs()->buttons().at(1)->tapped(1);
        QCOMPARE(body->selectedTab(), 1);
        admin_enrollments::CourseEnrollmentsScreen *roster = body->roster();
        // The roster exists right after the tab is chosen, while its rows still have to be loaded
        // and are waited for further down.
        QVERIFY(roster);
        QVERIFY(roster->isVisible());
        // The roster must sit inside the students page and not open as a window of its own.
        QVERIFY(body->studentsPage()->isAncestorOf(roster));
        QTRY_COMPARE(roster->rows().size(), 1);
        QCOMPARE(roster->rows().first().courseId, QString("course-1"));
        QCOMPARE(roster->rows().first().userId, student.id);
        // Back and forth keeps the same roster.
        body->tabs()->buttons().at(0)->tapped(0);
        body->tabs()->buttons().at(1)->tapped(1);
        QCOMPARE(body->roster(), roster);
    }

    void studentsSeeNeitherTabsNorSwitch()
    {
        f_->signIn(f_->app->student());
        QVERIFY(showLoaded());
        // For a student the tabs, the manage button and the switch exist but are hidden, so
        // visibility is checked and not a null pointer.
        QVERIFY(!screen_->outlineBody()->tabs()->isVisible());
        QVERIFY(!screen_->adminActions()->manageButton()->isVisible());
        QVERIFY(!screen_->adminActions()->modeSwitch()->isVisible());
        // The flag is not tied to a role, so it can be on while a student is signed in. The list
        // must then stay out of edit mode all the same.
        state::setState(container(), admin_courses::adminContentEditModeProvider, true);
        QVERIFY(!screen_->outlineBody()->moduleList()->isEditMode());
    }

    void narrowWindowsGetTheCompactArrangement()
    {
        f_->signIn(f_->app->student());
        // Narrow enough for the compact arrangement, where the list keeps only 12 px at its sides.
        QVERIFY(showLoaded(590, 800));
        QTRY_VERIFY(screen_->outlineBody()->isCompact());
        QCOMPARE(screen_->outlineBody()->listPadding().left(), 12);
        // The same page has to switch back when the window grows, without being built again.
        screen_->resize(1280, 800);
        QTRY_VERIFY(!screen_->outlineBody()->isCompact());
        // 32, and the centring of the 1240 px column.
        QVERIFY(screen_->outlineBody()->listPadding().left() >= 32);
    }

    void theScrollPositionIsKeptForTheRun()
    {
        f_->signIn(f_->app->student());
        // The height of 300 px makes the page longer than the window, so that there is something
        // to scroll.
        QVERIFY(showLoaded(900, 300));
        QScrollBar *bar = screen_->outlineBody()->scrollArea()->verticalScrollBar();
        // The range is known only after the layout. A value set earlier would be clamped to a
        // smaller maximum, and 120 would never be reached.
        QTRY_VERIFY(bar->maximum() > 120);
        bar->setValue(120);
        // Destroying the screen stands for leaving the page. The offset is kept in the container,
        // which lives on until the end of the test.
        screen_.reset();
        QCOMPARE(container().read(outlineViewSessionProvider("course-1"))->outlineScrollOffset, 120.0);
        QVERIFY(showLoaded(900, 300));
        // The new screen can restore the position only when its own layout is long enough, so the
        // value is waited for.
        QTRY_COMPARE(screen_->outlineBody()->scrollArea()->verticalScrollBar()->value(), 120);
        // Clamped when the page is now shorter.
        screen_.reset();
        // Far more than the page can scroll, as after a visit when the course was longer.
        container().read(outlineViewSessionProvider("course-1"))->outlineScrollOffset = 100000;
        QVERIFY(showLoaded(900, 300));
        QScrollBar *again = screen_->outlineBody()->scrollArea()->verticalScrollBar();
        // Waits until the position has been restored. Without this the comparison below could hold
        // too early, with value and maximum both still zero.
        QTRY_VERIFY(again->value() > 0);
        QCOMPARE(again->value(), again->maximum());
    }

    void refreshReadsOutlineAndProgressAgain()
    {
        f_->signIn(f_->app->student());
        QVERIFY(showLoaded());
        QWidget *indicator = screen_->outlineBody()->refreshIndicator();
        QVERIFY(!indicator->isVisible());
        const int outlines = f_->service().count("GET", "/courses/:id/outline");
        // The delay of 150 ms keeps the refresh running long enough for the indicator to be seen.
        f_->service().script("GET", "/courses/:id/outline", test::FakeResponse::fromRoute().withDelay(std::chrono::milliseconds(150)));
        // Returns before the answer is there, so the refreshing state and the visible indicator
        // can be checked at once.
        screen_->refresh();
        QVERIFY(screen_->isRefreshing());
        QVERIFY(indicator->isVisible()); // above the header while the outline is read again
        QTRY_VERIFY(!screen_->isRefreshing());
        QVERIFY(!indicator->isVisible());
        // Exactly one more read: the refresh must neither be skipped nor ask for the outline
        // twice.
        QCOMPARE(f_->service().count("GET", "/courses/:id/outline"), outlines + 1);
    }

    // An answer that names none of the outline's lists is no outline: an error with Retry, never
    // "No content yet".
    void aMalformedOutlineIsAnErrorWithRetry()
    {
        f_->signIn(f_->app->student());
        // Valid JSON with a successful answer but none of the expected lists, so the error has to
        // come from reading the content and not from the request.
        f_->content().setRawOutline("course-1", QJsonObject{{"items", QJsonArray{}}, {"total", 0}});
        show();
        QTRY_COMPARE_WITH_TIMEOUT(screen_->body()->shownState(), AsyncViewState::error, waitMs);
        auto *error = screen_->body()->findChild<ErrorView *>();
        QVERIFY(error && error->isVisible());
        QVERIFY(error->isRetryEnabled());
        // An unreadable outline must not pass for an empty course, which would hide the problem
        // and offer no retry.
        QVERIFY(!screen_->outlineBody()->emptyState()->isVisible());
    }

    // The app bar's actions: "All courses", "Chat", then a gap for a student or the divider for an
    // administrator, then the administrator's controls; no gap or divider without the chat.
    void theAppBarActionsInOrder_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("chat");
        QTest::newRow("student, course with a chat") << false << true;
        QTest::newRow("administrator, course with a chat") << true << true;
        QTest::newRow("student, course without a chat") << false << false;
        QTest::newRow("administrator, course without a chat") << true << false;
    }
    void theAppBarActionsInOrder()
    {
        QFETCH(bool, administrator);
        QFETCH(bool, chat);
        QJsonObject course = test::CatalogModule::courseJson("course-1", "Human body");
        // Only the field is left out for a course without a chat. The rest of the course is the
        // same, so a difference in the bar comes from the chat.
        if (chat) {
            course.insert("murvexGroupId", "group-1");
        }
        f_->service().module<test::CatalogModule>()->setCourses(QJsonArray{course});
        f_->signIn(administrator ? f_->app->admin() : f_->app->student());
        QVERIFY(showLoaded(1280, 800));
        // The title shows that the course has arrived from the catalog. Before that no chat could
        // be offered, and the rows without a chat would pass without proving anything.
        QTRY_COMPARE(screen_->courseTitle(), QString("Human body"));
        // Collects what a user would see in the bar, from left to right. Hidden actions and those
        // without any width are left out. It is called again at each try, so it follows the layout
        // until the bar has settled.
        const auto shown = [this] {
            QList<QWidget *> actions;
            for (QWidget *action : screen_->appBar()->actions()) {
                if (action->isVisibleTo(screen_.get()) && action->width() > 0) {
                    actions << action;
                }
            }
            return actions;
        };
        // Built in the order of the bar. A student with a chat gets three entries and an
        // administrator four, while without a chat a student has only the first.
        QList<QWidget *> expected{screen_->allCoursesButton()};
        if (chat) {
            expected << screen_->chatButton() << (administrator ? screen_->chatDivider() : screen_->chatGap());
        }
        if (administrator) {
            expected << screen_->adminActions();
        }
        // The lists hold pointers, so this compares the very widgets and their order, and an extra
        // action fails too.
        QTRY_COMPARE(shown(), expected);
        if (chat) {
            // Index 2 follows "All courses" and the chat action, and it exists only in the rows
            // with a chat.
            QWidget *spacer = expected.at(2);
            QCOMPARE(spacer->width(), 16);
            QCOMPARE(spacer->objectName(), administrator ? QString("course-chat-admin-divider") : QString("course-chat-gap"));
            // Side by side from the chat action to the bar's end.
            QCOMPARE(spacer->geometry().left(), screen_->chatButton()->geometry().right() + 1);
        }
    }
};

// The class is declared in this source file, so the output of moc for it is included directly
// below.
QTEST_MAIN(CourseOutlineScreenTest)
#include "tst_course_outline_screen.moc"
