// The shared enrolment list against the fake service: the pages it asks for, failures of the
// first page, and the two races in which an older answer must not land on a newer list. The
// paging rules that every list shares are checked in tests/features/tst_paging_rules.cpp.

#include "core/state/session_scope.h"
#include "features/enrollments/enrollment_test_fixture.h"
#include "support/await.h"

#include <QTest>

using namespace vardek;
using namespace vardek::enrollments;
using namespace std::chrono_literals;
using test::EnrollmentFixture;
using test::EnrollmentsModule;
using test::EnrollmentSeed;

Q_DECLARE_METATYPE(vardek::test::FakeResponse)

class EnrollmentListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsThreePagesThenStops()
    {
        EnrollmentFixture f;
        f.seedStudent(45);
        f.signIn(f.app.student());
        auto subscription = f.container().listen(enrollmentListControllerProvider, [](auto, auto &) {});
        QTRY_VERIFY(f.list().isData());
        QCOMPARE(f.courseIds().size(), 20);

        test::await(f.controller().loadMore());
        test::await(f.controller().loadMore());
        QCOMPARE(f.courseIds().size(), 45);
        QCOMPARE(f.courseIds().first(), "course-001");
        QCOMPARE(f.courseIds().last(), "course-045");
        QVERIFY(!f.list().valueOrNull()->hasMore());

        test::await(f.controller().loadMore());
        QCOMPARE(f.enrollmentRequests(), 3);
        const auto requests = f.app.service.requests("GET", "/enrollments");
        QStringList pages;
        for (const auto &r : requests) {
            QCOMPARE(r.queryValue("limit"), "20");
            QCOMPARE(r.queryValue("sortBy"), "enrolledAt");
            pages << r.queryValue("page");
        }
        QCOMPARE(pages, QStringList({"1", "2", "3"}));
    }

    void firstLoadFailureIsTheErrorStateAndRefreshRecovers_data()
    {
        QTest::addColumn<test::FakeResponse>("answer");
        QTest::newRow("service failure") << test::FakeProviderService::failure(500, "INTERNAL_ERROR", "Down");
        QJsonObject unreadable = EnrollmentsModule::record(EnrollmentSeed{.userId = "u", .courseId = "course-001"});
        unreadable["progressPercent"] = 33.5;
        QTest::newRow("one unreadable enrolment fails its page")
            << test::FakeProviderService::ok(test::FakeProviderService::pageObject({unreadable}, 1, 20, 1));
    }
    void firstLoadFailureIsTheErrorStateAndRefreshRecovers()
    {
        QFETCH(test::FakeResponse, answer);
        EnrollmentFixture f;
        f.seedStudent(3);
        f.signIn(f.app.student());
        f.app.service.script("GET", "/enrollments", answer);
        auto subscription = f.container().listen(enrollmentListControllerProvider, [](auto, auto &) {});
        QTRY_VERIFY(f.list().isError());
        QVERIFY(!f.list().hasValue());

        test::await(f.controller().refresh());
        QVERIFY(f.list().isData());
        QCOMPARE(f.courseIds().size(), 3);
    }

    void failedRefreshKeepsTheHeldListBesideTheError()
    {
        EnrollmentFixture f;
        f.seedStudent(3);
        f.signIn(f.app.student());
        auto subscription = f.container().listen(enrollmentListControllerProvider, [](auto, auto &) {});
        QTRY_VERIFY(f.list().isData());

        f.app.service.script("GET", "/enrollments", test::FakeProviderService::failure(503, "INTERNAL_ERROR", "Down"));
        test::await(f.controller().refresh());
        QVERIFY(f.list().isError());
        QCOMPARE(f.courseIds().size(), 3);
    }

    // A next page asked for before a refresh finished belongs to the old list: whether it
    // arrives before or after the refresh's page 1, it never lands on the new list.
    void nextPageOfTheOldListNeverLandsOnTheNewOne_data()
    {
        QTest::addColumn<bool>("refreshLandsFirst");
        QTest::newRow("refresh lands first") << true;
        QTest::newRow("old page arrives while the refresh waits") << false;
    }
    void nextPageOfTheOldListNeverLandsOnTheNewOne()
    {
        QFETCH(bool, refreshLandsFirst);
        EnrollmentFixture f;
        f.seedStudent(45);
        f.signIn(f.app.student());
        auto subscription = f.container().listen(enrollmentListControllerProvider, [](auto, auto &) {});
        QTRY_VERIFY(f.list().isData());

        // Page 2 of the old list is held for 2 s.
        f.holdNextAnswer(2s);
        auto loadMore = f.controller().loadMore();
        QVERIFY(f.list().valueOrNull()->loadingMore);
        QTRY_COMPARE(f.enrollmentRequests(), 2);

        // Meanwhile the enrolments change and the list is refreshed.
        f.seedStudent(21, [](int) { return QStringLiteral("COMPLETED"); });
        if (!refreshLandsFirst) {
            f.holdNextAnswer(5s);
        }
        auto refresh = f.controller().refresh();
        QTRY_COMPARE(f.enrollmentRequests(), 3);
        if (refreshLandsFirst) {
            test::await(std::move(refresh));
        }

        f.clock.advance(2s);
        test::await(std::move(loadMore));
        if (!refreshLandsFirst) {
            // The old list stays as it was (page 1 only) and no longer shows a page loading.
            QCOMPARE(f.courseIds().size(), 20);
            QVERIFY(!f.list().valueOrNull()->loadingMore);
            // A next page is not asked for while the refresh is under way.
            test::await(f.controller().loadMore());
            QCOMPARE(f.enrollmentRequests(), 3);
            f.clock.advance(3s);
            test::await(std::move(refresh));
        }

        const auto value = f.list();
        const auto *list = value.valueOrNull();
        QCOMPARE(list->items.size(), 20);
        for (const auto &e : list->items) {
            QCOMPARE(e.status, EnrollmentStatus::completed);
        }
        QCOMPARE(list->meta->totalItems, 21);
        QVERIFY(!list->loadingMore);
        // The new list pages on by itself: its page 2 holds its 21st enrolment.
        test::await(f.controller().loadMore());
        QCOMPARE(f.courseIds().size(), 21);
    }

    void sessionResetReadsThePageOneAgain()
    {
        EnrollmentFixture f;
        f.seedStudent(25);
        f.signIn(f.app.student());
        auto subscription = f.container().listen(enrollmentListControllerProvider, [](auto, auto &) {});
        QTRY_VERIFY(f.list().isData());
        test::await(f.controller().loadMore());
        QCOMPARE(f.courseIds().size(), 25);

        state::invalidateSessionScopedProviders(f.container());
        QTRY_VERIFY(f.list().isData() && f.courseIds().size() == 20);
        QCOMPARE(f.app.service.last("GET", "/enrollments")->queryValue("page"), "1");
    }
};

QTEST_MAIN(EnrollmentListTest)
#include "tst_enrollment_list.moc"
