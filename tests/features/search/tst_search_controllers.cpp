// The global search's data against the fake service: how a hit reads, what a search sends, and
// the order of overlapping answers (an older query's answer, a next page of an older query, a next
// page asked for while a newer query is pending). The paging rules that every list shares are
// checked in tests/features/tst_paging_rules.cpp.

#include "core/network/json_read.h"
#include "core/state/session_scope.h"
#include "features/search/application/search_providers.h"
#include "support/await.h"
#include "support/catalog_module.h"
#include "support/manual_clock.h"
#include "support/search_module.h"
#include "support/test_app.h"

#include <QTest>

#include <chrono>
#include <functional>
#include <memory>

using namespace vardek;
using namespace vardek::search;
using namespace std::chrono_literals;

using Edit = std::function<void(QJsonObject &)>;
// Qt Test stores the columns of hitKeys_data() as variants, so both types must be known to the
// meta-type system before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(SearchResultType::Value)

namespace {
// Measured on the manual clock, so a held answer costs no real waiting: it falls due when a test
// advances the clock by this same amount.
constexpr auto holdFor = 5s;
}

class SearchControllersTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ManualClock> clock_;
    // The app is given a raw pointer to clock_, so it is declared after the clock and is therefore
    // destroyed before it.
    std::unique_ptr<test::TestApp> app_;

    state::Container &container() { return *app_->container; }
    SearchResultListController &courses() { return state::notifierOf(container(), courseSearchControllerProvider); }
    SearchResultListController &lessons() { return state::notifierOf(container(), lessonSearchControllerProvider); }
    state::AsyncValue<SearchResultListState> courseHits() { return container().read(courseSearchControllerProvider); }
    // For tests that expect a loaded list. A test that expects a failure looks at courseHits()
    // instead.
    SearchResultListState courseList() { return courseHits().requireValue(); }
    int searchRequests() { return app_->service.count("GET", "/search"); }
    // Callers dereference the result directly, so a search must already have reached the service.
    std::optional<test::RecordedRequest> lastSearch() { return app_->service.last("GET", "/search"); }
    void holdNextSearchAnswer()
    {
        // The route still computes the real answer and only its delivery is delayed. The script
        // covers a single request: later searches are answered without moving the clock.
        app_->service.script("GET", "/search", test::FakeResponse::fromRoute().withDelay(holdFor));
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so request counts start from
    // zero and no query carries over.
    void init()
    {
        clock_ = std::make_unique<test::ManualClock>();
        app_ = std::make_unique<test::TestApp>(test::TestApp::Options{.clock = clock_.get()});
        app_->storeSession(app_->student());
        // With pages of 20, 45 courses give pages of 20, 20 and 5, so a search for "Course" has a
        // next page to load.
        app_->service.module<test::CatalogModule>()->addCourses(45);
        auto &lessonHits = *app_->service.module<test::SearchModule>();
        lessonHits.addLesson(test::SearchModule::lessonHit("lesson-1", "Course basics", "course-001", "Start here"));
        // The empty course id makes this the lesson without a course that
        // searchSendsTheTrimmedQueryPerType() looks for.
        lessonHits.addLesson(test::SearchModule::lessonHit("lesson-2", "Course ethics", {}));
    }

    void cleanup()
    {
        // The app goes first because it still points to the clock.
        app_.reset();
        clock_.reset();
    }

    // Each row changes one key of the valid course hit built in hitKeys(). Where reads is false,
    // the type column is not compared.
    void hitKeys_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<SearchResultType::Value>("type");
        QTest::newRow("course") << Edit([](QJsonObject &) {}) << true << SearchResultType::course;
        QTest::newRow("upper case is a lesson") << Edit([](QJsonObject &h) { h["type"] = "COURSE"; }) << true
                                                << SearchResultType::lesson;
        QTest::newRow("no type is a lesson") << Edit([](QJsonObject &h) { h.remove("type"); }) << true
                                             << SearchResultType::lesson;
        // A missing or unknown type falls back to lesson, but a value of the wrong JSON kind is an
        // error.
        QTest::newRow("type a number") << Edit([](QJsonObject &h) { h["type"] = 1; }) << false
                                       << SearchResultType::lesson;
        // The snippet may be empty but its key must be there, as the next row shows.
        QTest::newRow("empty snippet") << Edit([](QJsonObject &h) { h["snippet"] = ""; }) << true
                                       << SearchResultType::course;
        QTest::newRow("no snippet") << Edit([](QJsonObject &h) { h.remove("snippet"); }) << false
                                    << SearchResultType::course;
        QTest::newRow("courseId a number") << Edit([](QJsonObject &h) { h["courseId"] = 7; }) << false
                                           << SearchResultType::course;
    }

    void hitKeys()
    {
        QFETCH(Edit, edit);
        QFETCH(bool, reads);
        QFETCH(SearchResultType::Value, type);
        QJsonObject hit{{"type", "course"}, {"id", "course-001"}, {"title", "Ethics"}, {"snippet", "…"},
                        {"courseId", "course-001"}};
        edit(hit);
        try {
            const SearchResultItem item = SearchResultItem::fromJson(hit);
            QVERIFY(reads);
            QCOMPARE(SearchResultType::Value(item.type), type);
        } catch (const JsonReadError &) {
            // Only JsonReadError counts as a refused hit; another exception is not taken for the
            // expected result.
            QVERIFY(!reads);
        }
    }

    void searchSendsTheTrimmedQueryPerType()
    {
        // Only the outer spaces go; the one inside "Course 4" must survive.
        test::await(courses().search(QStringLiteral("  Course 4 ")));
        auto request = lastSearch();
        QCOMPARE(request->queryValue("q"), "Course 4");
        QCOMPARE(request->queryValue("type"), "course");
        QCOMPARE(request->queryValue("page"), "1");
        QCOMPARE(request->queryValue("limit"), "20");
        // Among the numbers 1 to 45, "Course 4" matches 4 and 40 to 45, which makes 7.
        QCOMPARE(courseList().meta.totalItems, 7);

        test::await(lessons().search(QStringLiteral("course")));
        QCOMPARE(lastSearch()->queryValue("type"), "lesson");
        const auto hits = container().read(lessonSearchControllerProvider).requireValue().items;
        QCOMPARE(hits.size(), 2);
        QVERIFY(!hits.at(1).courseId);
    }

    void blankQueryEmptiesWithoutRequest()
    {
        // Before the first search the list is already a value, not loading or an error.
        QCOMPARE(courseList(), SearchResultListState::empty());
        test::await(courses().search(QStringLiteral("Course")));
        QCOMPARE(courseList().items.size(), 20);

        test::await(courses().search(QStringLiteral("   ")));
        QCOMPARE(courseList(), SearchResultListState::empty());
        QCOMPARE(searchRequests(), 1);
        // Clearing the query must also leave nothing to page through, so the count stays at 1.
        test::await(courses().loadMore());
        QCOMPARE(searchRequests(), 1);
    }

    void failedSearchIsThatListsError()
    {
        app_->service.script("GET", "/search", test::FakeResponse::json(503, QJsonObject{{"errorCode", "X"}}));
        test::await(courses().search(QStringLiteral("Course")));
        // The course search has used up the scripted 503, so this one gets the normal answer.
        // Swapping the two searches would move the error to the lessons.
        test::await(lessons().search(QStringLiteral("Course")));
        QVERIFY(courseHits().isError());
        QCOMPARE(container().read(lessonSearchControllerProvider).requireValue().items.size(), 2);
    }

    void olderQueryAnswerIsIgnored()
    {
        holdNextSearchAnswer();
        auto older = courses().search(QStringLiteral("Course 1"));
        // The older request must reach the service first, or the newer search could take the held
        // answer instead.
        QTRY_COMPARE(searchRequests(), 1);
        test::await(courses().search(QStringLiteral("Course 2")));
        clock_->advance(holdFor);
        test::await(std::move(older));
        // The id is what tells the queries apart: "Course 1" (1, 10 to 19) and "Course 2" (2, 20
        // to 29) both have 11 hits.
        QCOMPARE(courseList().items.first().id, "course-002");
        QCOMPARE(courseList().meta.totalItems, 11);
    }

    // A next page of the old query must not be appended to the new query's hits.
    void nextPageOfAnOlderQueryIsDropped()
    {
        test::await(courses().search(QStringLiteral("Course")));
        // Scripted after the first search, so that the delay falls on page 2.
        holdNextSearchAnswer();
        auto nextPage = courses().loadMore();
        QTRY_COMPARE(searchRequests(), 2);
        test::await(courses().search(QStringLiteral("Course 45")));
        clock_->advance(holdFor);
        test::await(std::move(nextPage));
        QCOMPARE(courseList().meta.totalItems, 1);
        // Appending the late page of 20 to the single hit would give 21 items.
        QCOMPARE(courseList().items.size(), 1);
        QVERIFY(!courseList().isLoadingMore);
    }

    // While a newer query is pending, the hits on screen are the older query's: their next page
    // is not asked for (it would be read with the newer query at the older one's position).
    void nextPageWhileNewerQueryIsPendingAsksNothing()
    {
        test::await(courses().search(QStringLiteral("Course")));
        holdNextSearchAnswer();
        auto newer = courses().search(QStringLiteral("Course 1"));
        QTRY_COMPARE(searchRequests(), 2);
        // This finishes while the clock stands still, so loadMore() does not wait for the held
        // search either.
        test::await(courses().loadMore());
        QCOMPARE(searchRequests(), 2);

        clock_->advance(holdFor);
        test::await(std::move(newer));
        QCOMPARE(courseList().meta.totalItems, 11);
        // All 11 hits fit on one page of 20, so the item count equals the total; leftover hits of
        // the older query would raise it.
        QCOMPARE(courseList().items.size(), 11);
    }

    void sessionResetForgetsTheHits()
    {
        test::await(courses().search(QStringLiteral("Course")));
        state::invalidateSessionScopedProviders(container());
        QCOMPARE(courseList(), SearchResultListState::empty());
        // The controller is looked up again after the reset, so this reads the query of the
        // current one, not of a reference kept from before.
        QCOMPARE(courses().query(), QString());
    }
};

// No GUI is needed, but the macro still creates a core application, whose event loop QTRY_COMPARE
// relies on.
QTEST_GUILESS_MAIN(SearchControllersTest)
#include "tst_search_controllers.moc"
