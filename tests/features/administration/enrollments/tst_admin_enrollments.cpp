// The administrators' enrolments: the record, the access-expiry arithmetic and its UTC text (also
// across a change of daylight saving time), the repository's requests against the fake, and the
// roster and user lists (the last filter wins, next pages, no second read while one loads).

#include "core/network/json_read.h"
#include "features/administration/enrollments/application/admin_enrollment_providers.h"
#include "features/administration/enrollments/domain/admin_enrollment.h"
#include "features/administration/people_fixture.h"
#include "support/await.h"
#include "support/enrollments_module.h"

#include <QJsonArray>
#include <QTest>

#include <ctime>

using namespace vardek;
using namespace vardek::admin_enrollments;
using namespace std::chrono_literals;

namespace {

// Checks the administrators' enrolment code from the inside out: parsing a record, computing and
// formatting an expiry, then the repository and the list controllers. The repository and
// controllers run in the fixture's container, whose requests reach a fake service that records
// them, so tests can compare both the answer and what was sent. Overlapping requests are put in a
// known order by delaying one answer on the manual clock and advancing that clock by hand. The
// fixture is rebuilt for each test, so users, enrolments and request counts start afresh.
QJsonObject enrollmentJson()
{
    // The base record lacks the fields that only administrators get, so source and user are added
    // here. Tests change a copy of this valid object one field at a time, so a thrown error can
    // come only from that field.
    QJsonObject json = test::EnrollmentsModule::record(
        {.id = "e1", .userId = "u1", .courseId = "c1", .status = "EXPIRED", .progressPercent = 40});
    json.insert("source", "ADMIN");
    json.insert("user", QJsonObject{{"id", "u1"}, {"firstName", ""}, {"lastName", "Berg"}, {"email", "b@x.io"}});
    return json;
}

// Builds a time in the zone set by initTestCase(), so it must not be used before that has run. The
// default of noon keeps the local day and the UTC day the same.
QDateTime local(int y, int m, int d, int h = 12)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0), Qt::LocalTime);
}

} // namespace

// Slots ending in _data supply the rows for the slot of the same name. The clock is not reset
// between tests; it moves on by 600 ms in two of them, which leaves the date unchanged.
class AdminEnrollmentsTest : public QObject {
    Q_OBJECT

    test::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC)};
    // Holds a pointer to clock_, so it must stay declared after it: members are destroyed in
    // reverse order, and the fixture has to go first.
    std::unique_ptr<test::PeopleFixture> f_;

    // Reads the repository from the current container on each call. A copy kept across tests would
    // belong to a fixture that is already gone.
    std::shared_ptr<AdminEnrollmentsRepository> repository()
    {
        return f_->container().read(adminEnrollmentsRepositoryProvider);
    }

    // Creates the given number of students, each with one enrolment in course-1. Even numbers are
    // active and odd ones expired, so 30 students give 15 of each.
    void seedRoster(int students)
    {
        auto &store = f_->app->enrollments();
        for (int i = 0; i < students; ++i) {
            // The service assigns the user's id, so the user must be added before the enrolment
            // that refers to it.
            const QString userId = f_->service()
                                       .addUser(test::FakeUser{.email = QString("s%1@x.io").arg(i),
                                                               .firstName = QString("S%1").arg(i),
                                                               .lastName = "Student",
                                                               .roles = {"Student"}})
                                       .id;
            store.addEnrollment(userId, test::EnrollmentsModule::record({.id = QString("e-%1").arg(i),
                                                                         .userId = userId,
                                                                         .courseId = "course-1",
                                                                         .status = i % 2 ? "EXPIRED" : "ACTIVE"}));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void init()
    {
        f_ = std::make_unique<test::PeopleFixture>(test::PeopleFixture::Options{.clock = &clock_});
    }
    // Destroys the fixture after each test, once the test's own subscriptions and tasks have gone
    // out of scope.
    void cleanup() { f_.reset(); }

    void readsTheRecord()
    {
        const AdminEnrollment enrollment = AdminEnrollment::fromJson(enrollmentJson());
        QCOMPARE(enrollment.status, EnrollmentStatus::expired);
        // The leading space is expected: fullName() joins the two parts and does not trim the
        // result.
        QCOMPARE(enrollment.user.fullName(), QString(" Berg"));
        QVERIFY(!enrollment.expiresAt);
        QJsonObject unknown = enrollmentJson();
        unknown.insert("status", "PAUSED");
        // A status this program does not know is read as active and not refused, so one new value
        // on the server cannot make a whole list unreadable.
        QCOMPARE(AdminEnrollment::fromJson(unknown).status, EnrollmentStatus::active);
        // These three are required: leaving out any one of them must throw and not yield a
        // half-filled record.
        for (const char *key : {"user", "source", "enrolledAt"}) {
            QJsonObject json = enrollmentJson();
            json.remove(key);
            QVERIFY_THROWS_EXCEPTION(JsonReadError, AdminEnrollment::fromJson(json));
        }
        QJsonObject fractional = enrollmentJson();
        // Progress must be a whole number; 40.5 is refused, not rounded or cut to 40.
        fractional.insert("progressPercent", 40.5);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, AdminEnrollment::fromJson(fractional));
        QJsonObject badExpiry = enrollmentJson();
        // A missing expiry is allowed, but a text that is no date must throw. Reading it as "no
        // expiry" would show access without an end.
        badExpiry.insert("expiresAt", "soon");
        QVERIFY_THROWS_EXCEPTION(JsonReadError, AdminEnrollment::fromJson(badExpiry));
    }

    void expiryFromMonths_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("months");
        QTest::addColumn<QDate>("day");
        // Days that the target month lacks run on into the next one: 31 February 2026 is three
        // days past the 28th, so 3 March. It is not cut back to 28 February.
        QTest::newRow("31 Jan + 1") << local(2026, 1, 31) << 1 << QDate(2026, 3, 3);
        // February 2024 has 29 days, so only two are left over and the result is 2 March.
        QTest::newRow("31 Jan + 1, leap year") << local(2024, 1, 31) << 1 << QDate(2024, 3, 2);
        QTest::newRow("31 Aug + 1") << local(2025, 8, 31) << 1 << QDate(2025, 10, 1);
        // The month count passes December: November plus three is February of the following year,
        // and the day is kept.
        QTest::newRow("15 Nov + 3") << local(2025, 11, 15) << 3 << QDate(2026, 2, 15);
        // Both effects at once: the year changes, and 30 February 2026 runs on to 2 March.
        QTest::newRow("30 Dec + 2") << local(2025, 12, 30) << 2 << QDate(2026, 3, 2);
        QTest::newRow("10 Mar + 24") << local(2026, 3, 10) << 24 << QDate(2028, 3, 10);
        // Late in the evening UTC is already the next local day.
        QTest::newRow("local day, not UTC day")
            << QDateTime(QDate(2026, 1, 30), QTime(23, 30), Qt::UTC) << 1 << QDate(2026, 3, 3);
    }

    void expiryFromMonths()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, months);
        QFETCH(QDate, day);
        const QDateTime expiry = enrollmentExpiryFromMonths(months, now);
        QCOMPARE(expiry.toLocalTime().date(), day);
        // The comparison includes milliseconds, so the expiry must fall exactly on the full
        // second.
        QCOMPARE(expiry.toLocalTime().time(), QTime(23, 59, 59));
    }

    void expiryGoesOutInUtcWithMilliseconds_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("text");
        QTest::newRow("summer, +02:00") << QDate(2025, 6, 30) << "2025-06-30T21:59:59.000Z";
        QTest::newRow("winter, +01:00") << QDate(2026, 1, 15) << "2026-01-15T22:59:59.000Z";
        // The clocks change in the night, so the day ends at +02:00 although it began at +01:00.
        // Using the offset of midnight would give 22:59:59.
        QTest::newRow("the day clocks go forward") << QDate(2026, 3, 29) << "2026-03-29T21:59:59.000Z";
        // The reverse case: the day begins at +02:00 and ends at +01:00, so the end is 22:59:59
        // UTC.
        QTest::newRow("the day clocks go back") << QDate(2026, 10, 25) << "2026-10-25T22:59:59.000Z";
    }

    void expiryGoesOutInUtcWithMilliseconds()
    {
        QFETCH(QDate, day);
        QFETCH(QString, text);
        QCOMPARE(expiryWireText(endOfDay(day)), text);
    }

    void monthsLabels()
    {
        QCOMPARE(monthsLabel(1), QString("1 month"));
        QCOMPARE(monthsLabel(6), QString("6 months"));
    }

    void enrollRenewAndCancelAgainstTheFake()
    {
        const QString student = f_->app->student().id;
        const AdminEnrollment plain = test::await(repository()->enroll("course-7", student, std::nullopt));
        // The raw bytes are compared, so the order of the keys counts, and without an expiry the
        // key expiresAt must be absent, not null.
        QCOMPARE(f_->service().last("POST", "/enrollments")->body,
                 QByteArray(R"({"userId":")" + student.toUtf8() + R"(","courseId":"course-7"})"));
        QVERIFY(!plain.expiresAt);
        const AdminEnrollment dated = test::await(repository()->enroll("course-8", student, endOfDay(QDate(2025, 6, 30))));
        QCOMPARE(f_->service().last("POST", "/enrollments")->jsonObject().value("expiresAt").toString(),
                 QString("2025-06-30T21:59:59.000Z"));
        // The expiry has gone out as text, through the fake and back through fromJson(), and must
        // still be the same instant.
        QCOMPARE(*dated.expiresAt, QDateTime(QDate(2025, 6, 30), QTime(21, 59, 59), Qt::UTC));
        const AdminEnrollment renewed = test::await(repository()->renew(dated.id, endOfDay(QDate(2026, 3, 29))));
        // Renewing names its field newExpiresAt, unlike expiresAt when enrolling.
        QCOMPARE(f_->service().last("POST", "/enrollments/:id/renew")->body,
                 QByteArray(R"({"newExpiresAt":"2026-03-29T21:59:59.000Z"})"));
        QCOMPARE(renewed.status, EnrollmentStatus::active);
        QCOMPARE(test::await(repository()->cancel(plain.id)).status, EnrollmentStatus::cancelled);
        // The student sees what the administrator gave.
        QCOMPARE(f_->app->enrollments().enrollments(student).size(), 2);
    }

    void searchQuery()
    {
        // A search text is passed in, yet the expected map has no search key; filters that are not
        // set are left out as well.
        QCOMPARE(AdminEnrollmentsRepositoryImpl::searchQuery(1, {.courseId = "c", .search = QString("")}),
                 (QVariantMap{{"page", 1}, {"limit", 20}, {"courseId", "c"}}));
        // The status goes out in its upper-case wire form, and the page size is 20 on each page.
        QCOMPARE(AdminEnrollmentsRepositoryImpl::searchQuery(
                     2, {.userId = "u", .status = EnrollmentStatus::completed, .search = QString("ann")}),
                 (QVariantMap{{"page", 2}, {"limit", 20}, {"userId", "u"}, {"status", "COMPLETED"}, {"search", "ann"}}));
    }

    void aFailingNthEnrollment()
    {
        // The fake counts enrolments from one. Only the second fails; the third succeeds, so a
        // failure does not stop those after it.
        f_->people.failEnrollmentNumber(2);
        const QString student = f_->app->student().id;
        (void)test::await(repository()->enroll("course-1", student, std::nullopt));
        QVERIFY_THROWS_EXCEPTION(ApiException, test::await(repository()->enroll("course-2", student, std::nullopt)));
        (void)test::await(repository()->enroll("course-3", student, std::nullopt));
    }

    void theLastStatusFilterWins()
    {
        seedRoster(30);
        // Held until the test ends so that the controller keeps a listener while it is driven
        // through its notifier.
        auto subscription = f_->container().listen(adminEnrollmentListControllerProvider("course-1"), [](auto, auto) {});
        QTRY_VERIFY(f_->container().read(adminEnrollmentListControllerProvider("course-1")).isData());
        auto &roster = state::notifierOf(f_->container(), adminEnrollmentListControllerProvider("course-1"));
        // The answer for "Expired" comes late.
        f_->people.setAnswerDelay([](const test::RecordedRequest &r) {
            return r.queryValue("status") == "EXPIRED" ? 500ms : 0ms;
        });
        // Started but not awaited: its answer is held back for 500 ms on the manual clock, so
        // waiting here before the clock moves would not end.
        auto first = roster.setStatus(EnrollmentStatus::expired);
        auto second = roster.setStatus(EnrollmentStatus::active);
        // The later request is finished first, so the list already shows active enrolments when
        // the older answer arrives.
        test::await(std::move(second));
        // 600 ms is past the delay of 500 ms, which releases the answer for "Expired"; awaiting it
        // then lets the controller handle it.
        clock_.advance(600ms);
        test::await(std::move(first));
        const auto state = f_->container().read(adminEnrollmentListControllerProvider("course-1"));
        // Half of the 30 are active, and 15 fit on one page of 20. The late answer would have put
        // expired rows here.
        QCOMPARE(state.valueOrNull()->items.size(), 15);
        for (const AdminEnrollment &e : state.valueOrNull()->items) {
            QCOMPARE(e.status, EnrollmentStatus::active);
        }
        QCOMPARE(roster.status(), std::optional<EnrollmentStatus>(EnrollmentStatus::active));
    }

    void rosterPagesAndASearchThatOvertakesALoadMore()
    {
        seedRoster(45);
        auto subscription = f_->container().listen(adminEnrollmentListControllerProvider("course-1"), [](auto, auto) {});
        QTRY_VERIFY(f_->container().read(adminEnrollmentListControllerProvider("course-1")).isData());
        auto &roster = state::notifierOf(f_->container(), adminEnrollmentListControllerProvider("course-1"));
        // 45 rows make pages of 20, 20 and 5, so after the second page 40 are shown and a third is
        // left to load.
        test::await(roster.loadMore());
        QCOMPARE(f_->container().read(adminEnrollmentListControllerProvider("course-1")).valueOrNull()->items.size(), 40);
        // A load-more whose answer comes after a new search is dropped.
        f_->people.setAnswerDelay([](const test::RecordedRequest &r) { return r.queryValue("page") == "3" ? 500ms : 0ms; });
        auto more = roster.loadMore();
        // Counted after the request for page 3 has started, so the number already includes it and
        // any further request shows up as a difference.
        const int pages = f_->service().count("GET", "/enrollments");
        auto again = roster.loadMore(); // already loading: nothing sent
        test::await(std::move(again));
        QCOMPARE(f_->service().count("GET", "/enrollments"), pages);
        // The search finishes while page 3 is still held back. When the clock releases that page,
        // it belongs to the old list and must not be added to the search results.
        test::await(roster.setSearch(QString("S1")));
        clock_.advance(600ms);
        test::await(std::move(more));
        const auto items = f_->container().read(adminEnrollmentListControllerProvider("course-1")).valueOrNull()->items;
        QVERIFY(!items.isEmpty());
        for (const AdminEnrollment &e : items) {
            // Rows of the roster without a search would fail this check if page 3 had been
            // appended.
            QVERIFY(e.user.firstName.startsWith("S1"));
        }
    }

    void oneUsersEnrollments()
    {
        // The two seeded enrolments belong to other users, so a single row in the result shows
        // that the list is limited to this student.
        seedRoster(2);
        const QString student = f_->app->student().id;
        (void)test::await(repository()->enroll("course-9", student, std::nullopt));
        auto subscription = f_->container().listen(adminUserEnrollmentsProvider(student), [](auto, auto) {});
        QTRY_VERIFY(f_->container().read(adminUserEnrollmentsProvider(student)).isData());
        const auto items = f_->container().read(adminUserEnrollmentsProvider(student)).valueOrNull()->items;
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().courseId, QString("course-9"));
        QCOMPARE(f_->service().last("GET", "/enrollments")->queryValue("userId"), student);
    }
};

QTEST_MAIN(AdminEnrollmentsTest)
#include "tst_admin_enrollments.moc"
