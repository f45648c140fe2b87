// The enrolment look-up as the course screens bind to it: the session, administrators, a list
// nobody has created, forced look-ups, and a student whose enrolment lies on a page that is not
// loaded yet.

#include "core/network/api_exception.h"
#include "features/enrollments/application/course_enrollment_lookup.h"
#include "features/enrollments/enrollment_test_fixture.h"
#include "support/await.h"

#include <QTest>

using namespace vardek;
using namespace vardek::enrollments;
using test::EnrollmentFixture;

namespace {

// A screen's binding to the look-up of one course.
struct BoundLookup {
    state::Subscription subscription;
    CourseEnrollmentLookup value;

    // The callback captures this and writes into value, so a BoundLookup must stay where it was
    // built: a copy would leave the callback writing to the first object. The closing true asks
    // for the current value at once, which the tests need because they read value right after
    // construction.
    BoundLookup(state::Container &c, const QString &courseId, bool force)
    {
        subscription = c.listen(
            courseEnrollmentLookupProvider(EnrollmentLookupKey{courseId, force}),
            [this](const CourseEnrollmentLookup *, const CourseEnrollmentLookup &next) { value = next; }, true);
    }
    // Empty both before the look-up has answered and when no enrolment exists, so check resolved
    // first where the difference matters.
    QString enrolledStatus() const
    {
        return value.enrollment ? wireValue(value.enrollment->status) : QString();
    }
};

// Has both the forbidden code and status 403, and a message without the word expired, so with no
// enrolment found the lock reads "Not enrolled".
std::exception_ptr forbidden()
{
    return std::make_exception_ptr(ApiException(ErrorCode::forbidden, "You do not have access to this course.", 403));
}

// Every fourth course is expired, every seventh cancelled.
QString mixedStatus(int n)
{
    // Seven is tested before four, so 28 would be cancelled, not expired. In the seeds used here 4
    // and 24 give EXPIRED, 21 gives CANCELLED, and 2 and 22 give ACTIVE.
    return n % 7 == 0 ? "CANCELLED" : n % 4 == 0 ? "EXPIRED" : "ACTIVE";
}

} // namespace

// Each test builds its own fixture, so request counts start from nothing. The usual order is to
// seed the service, sign in and only then bind a look-up, since binding can start the first read.
class CourseEnrollmentLookupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signedOutIsNotResolved()
    {
        EnrollmentFixture f;
        // Enrolments exist and the look-up is forced, so only the missing session can explain that
        // nothing is resolved or requested.
        f.seedStudent(3);
        QVERIFY(!f.app.authState().user);
        BoundLookup lookup(f.container(), "course-001", true);
        QVERIFY(!lookup.value.resolved);
        QCOMPARE(f.enrollmentRequests(), 0);
    }

    void administratorIsResolvedWithoutReadingEnrolments()
    {
        EnrollmentFixture f;
        f.signIn(f.app.admin());
        BoundLookup lookup(f.container(), "course-001", true);
        QCOMPARE(lookup.value, CourseEnrollmentLookup::found(std::nullopt));
        QVERIFY(!courseAccessLock(forbidden(), true, lookup.value));
        // Stronger than counting requests: even a forced look-up must not create the list for an
        // administrator.
        QVERIFY(!f.container().exists(enrollmentListControllerProvider));
    }

    void unforcedLookupWaitsForAViewToCreateTheList()
    {
        EnrollmentFixture f;
        f.seedStudent(5, mixedStatus);
        f.signIn(f.app.student());
        BoundLookup outline(f.container(), "course-004", false);
        // Gives a wrongly started read time to reach the service; without the wait the zero count
        // below would prove little.
        test::processEventsFor(std::chrono::milliseconds(50));
        QVERIFY(!outline.value.resolved);
        QCOMPARE(f.enrollmentRequests(), 0);
        // The content is served, so the lock does not know of the enrolment yet.
        QVERIFY(!courseAccessLock({}, false, outline.value));

        // My learning opens: the list loads, and the outline's look-up answers.
        auto myLearning = f.container().listen(enrollmentListControllerProvider, [](auto, auto &) {});
        QTRY_VERIFY(outline.value.resolved);
        // 4 is divisible by 4 and not by 7, so mixedStatus made course-004 expired.
        QCOMPARE(outline.enrolledStatus(), "EXPIRED");
        QCOMPARE(courseAccessLock({}, false, outline.value)->title, "Enrollment expired");
    }

    void forcedLookupCreatesTheList()
    {
        EnrollmentFixture f;
        f.seedStudent(5, mixedStatus);
        f.signIn(f.app.student());
        BoundLookup catalogPage(f.container(), "course-002", true);
        QVERIFY(!catalogPage.value.resolved);
        QTRY_VERIFY(catalogPage.value.resolved);
        QCOMPARE(catalogPage.enrolledStatus(), "ACTIVE");
        // Five enrolments fit on one page of 20, so the forced look-up costs a single read.
        QCOMPARE(f.enrollmentRequests(), 1);
    }

    // 25 enrolments: page 1 holds course-001 … course-020, page 2 the rest.
    void enrolmentOnAPageNotLoadedYetIsFound_data()
    {
        QTest::addColumn<QString>("courseId");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("lock"); // with the service refusing the content
        QTest::newRow("expired on page 2") << "course-024" << "EXPIRED" << "Enrollment expired";
        QTest::newRow("cancelled on page 2") << "course-021" << "CANCELLED" << "Enrollment cancelled";
        QTest::newRow("active on page 2") << "course-022" << "ACTIVE" << "";
        // This can only be answered once both pages are in; an answer after page 1 would be too
        // early and would show as one request below.
        QTest::newRow("on no page") << "course-099" << "" << "Not enrolled";
    }
    void enrolmentOnAPageNotLoadedYetIsFound()
    {
        QFETCH(QString, courseId);
        QFETCH(QString, status);
        QFETCH(QString, lock);
        EnrollmentFixture f;
        f.seedStudent(25, mixedStatus);
        f.signIn(f.app.student());

        BoundLookup lookup(f.container(), courseId, true);
        QTRY_VERIFY(lookup.value.resolved);
        QCOMPARE(lookup.enrolledStatus(), status);
        const auto explanation = courseAccessLock(forbidden(), false, lookup.value);
        QCOMPARE(explanation ? explanation->title : QString(), lock);
        // 25 enrolments at 20 a page take two reads. The look-up pages through the shared list
        // itself, so that list ends up holding all 25.
        QCOMPARE(f.enrollmentRequests(), 2);
        QCOMPARE(f.courseIds().size(), 25);
    }

    void enrolmentOnPageOneDoesNotReadFurther()
    {
        EnrollmentFixture f;
        // 45 enrolments make three pages, so there is more to read if the look-up fails to stop at
        // its match.
        f.seedStudent(45);
        f.signIn(f.app.student());
        BoundLookup lookup(f.container(), "course-003", true);
        QTRY_VERIFY(lookup.value.resolved);
        // The look-up has already answered; the wait is there to catch a read that starts
        // afterwards.
        test::processEventsFor(std::chrono::milliseconds(50));
        QCOMPARE(f.enrollmentRequests(), 1);
    }

    void unreadablePageNeverAnswersNotEnrolled()
    {
        EnrollmentFixture f;
        f.seedStudent(25);
        f.signIn(f.app.student());
        // Page 1 must be in before the failure is scripted, so that the failure hits page 2 and
        // not the first load.
        auto list = f.container().listen(enrollmentListControllerProvider, [](auto, auto &) {});
        QTRY_VERIFY(f.list().isData());

        f.app.service.script("GET", "/enrollments", test::FakeProviderService::failure(500, "INTERNAL_ERROR", "Down"));
        BoundLookup lookup(f.container(), "course-099", true);
        QTRY_VERIFY(f.list().valueOrNull()->loadMoreFailed);
        // Leaves room for a repeated request to show up before the count is checked.
        test::processEventsFor(std::chrono::milliseconds(50));
        QVERIFY(!lookup.value.resolved);
        // No loop of retries: only the one failed read.
        QCOMPARE(f.enrollmentRequests(), 2);

        // The retry reads page 2 successfully. With the list complete and course-099 on neither
        // page, "no enrolment" becomes a final answer.
        test::await(f.controller().retry());
        QTRY_VERIFY(lookup.value.resolved);
        QVERIFY(!lookup.value.enrollment);
    }

    void refreshingTheListUpdatesTheLock()
    {
        EnrollmentFixture f;
        f.seedStudent(3);
        f.signIn(f.app.student());
        // This look-up is not forced, so the listener on the next line is what creates the list it
        // reads from.
        BoundLookup lookup(f.container(), "course-002", false);
        auto myLearning = f.container().listen(enrollmentListControllerProvider, [](auto, auto &) {});
        QTRY_COMPARE(lookup.enrolledStatus(), "ACTIVE");
        QVERIFY(!courseAccessLock({}, false, lookup.value));

        // Changes only what the service will answer; the bound look-up learns of it through the
        // refresh that follows.
        f.seedStudent(3, [](int) { return QStringLiteral("EXPIRED"); });
        test::await(f.controller().refresh());
        QTRY_COMPARE(lookup.enrolledStatus(), "EXPIRED");
        QCOMPARE(courseAccessLock({}, false, lookup.value)->title, "Enrollment expired");
    }
};

QTEST_MAIN(CourseEnrollmentLookupTest)
#include "tst_course_enrollment_lookup.moc"
