// The course lock rule: administrators, enrolment statuses, the service's refusals, and the
// look-up's reading of a loaded list (only a complete list may answer "not enrolled").

#include "core/network/api_exception.h"
#include "core/network/json_read.h"
#include "features/enrollments/application/course_enrollment_lookup.h"
#include "features/enrollments/domain/enrollment_access.h"
#include "support/enrollments_module.h"

#include <QTest>

using namespace vardek;
using namespace vardek::enrollments;
using test::EnrollmentsModule;
using test::EnrollmentSeed;

// Two tables and one plain test pin down when a course is locked. lockRule turns its columns into
// an error, an administrator flag and a look-up, passes them to courseAccessLock and compares the
// outcome as text. lookUpInLoadedList starts a step earlier, with a list in some loading state,
// and checks both the look-up's answer and whether another page should be read. The metatype
// declarations let exception pointers and list values travel as Qt Test columns.
Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(vardek::state::AsyncValue<vardek::enrollments::EnrollmentListState>)

namespace {

// The status goes through Enrollment::fromJson as wire text, so the tables also cover how it is
// read: "PAUSED" arrives at the rule as an active enrolment.
Enrollment enrollment(const QString &courseId, const QString &status)
{
    return Enrollment::fromJson(
        EnrollmentsModule::record(EnrollmentSeed{.userId = "u", .courseId = courseId, .status = status}));
}

// Takes the HTTP status before the message, while ApiException takes it last. A status of 0 makes
// a refusal that is recognisable by its code alone.
std::exception_ptr refusal(ErrorCode code, int status, const QString &message)
{
    return std::make_exception_ptr(ApiException(code, message, status));
}

// Lock outcomes as text, so a table can name them.
QString describe(const std::optional<EnrollmentLockExplanation> &lock)
{
    // No lock gets a word of its own, so a table row cannot confuse it with a lock whose title is
    // empty.
    if (!lock) {
        return "open";
    }
    // The suffix puts isExpired into the compared text: an expired lock with the flag unset would
    // read "Enrollment expired" and fail against "Enrollment expired [expired]".
    return lock->title + (lock->isExpired ? " [expired]" : "");
}

// The total is worked out from the page count, not from the items: listOf({other}, 1, 2) claims 40
// entries while holding one. The look-up rows depend on the current page against the page count,
// so the items can stay few.
EnrollmentListState listOf(QList<Enrollment> items, int currentPage, int totalPages)
{
    return EnrollmentListState{.items = std::move(items),
                               .meta = PaginationMeta{int(totalPages * 20), 20, currentPage, totalPages}};
}

} // namespace

class CourseAccessLockTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this slot before lockRule and then runs lockRule once per row, fetching the
    // columns by name.
    void lockRule_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QString>("enrolmentStatus"); // empty: none found
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("lock");

        const auto forbidden = refusal(ErrorCode::forbidden, 403, "You do not have access to this course.");
        // The capitals check that the word is found in the message whatever its case.
        const auto expiredRefusal = refusal(ErrorCode::forbidden, 403, "Your enrollment has EXPIRED.");
        // Carries the HTTP status without the forbidden code; codeOnly below is the reverse.
        // Either sign alone has to count as a refusal.
        const auto bare403 = refusal(ErrorCode::unknown, 403, "Access denied");
        const auto codeOnly = refusal(ErrorCode::forbidden, 0, "Your access expired yesterday");
        // The message says expired, but neither the code nor the status is a refusal, so the
        // wording alone must not lock the course.
        const auto notFound = refusal(ErrorCode::notFound, 404, "expired");
        const auto network = std::make_exception_ptr(ApiException::network("No connection"));
        // Not an ApiException at all: the rule has to cope with other exception types and leave
        // the course open.
        const auto parse = std::make_exception_ptr(JsonReadError("modules", "missing"));

        QTest::newRow("administrator, refused") << true << "" << forbidden << "open";
        QTest::newRow("administrator, expired enrolment") << true << "EXPIRED" << std::exception_ptr() << "open";
        // No error is needed here: a found enrolment that is expired or cancelled locks the course
        // even when the content was served.
        QTest::newRow("expired enrolment, content served")
            << false << "EXPIRED" << std::exception_ptr() << "Enrollment expired [expired]";
        QTest::newRow("cancelled enrolment, content served")
            << false << "CANCELLED" << std::exception_ptr() << "Enrollment cancelled";
        // The enrolment's own status outranks the refusal's wording: the message says EXPIRED, yet
        // the lock says cancelled.
        QTest::newRow("cancelled enrolment, refused") << false << "CANCELLED" << expiredRefusal << "Enrollment cancelled";
        // A usable enrolment rules out the enrolment as the reason for the refusal, so no lock is
        // shown and "Not enrolled" would be wrong.
        QTest::newRow("active enrolment, refused") << false << "ACTIVE" << forbidden << "open";
        QTest::newRow("completed enrolment, refused") << false << "COMPLETED" << forbidden << "open";
        QTest::newRow("nothing found, refused") << false << "" << forbidden << "Not enrolled";
        QTest::newRow("nothing found, refusal says expired in capitals")
            << false << "" << expiredRefusal << "Enrollment expired [expired]";
        QTest::newRow("nothing found, 403 without the code") << false << "" << bare403 << "Not enrolled";
        QTest::newRow("nothing found, the code without 403")
            << false << "" << codeOnly << "Enrollment expired [expired]";
        QTest::newRow("nothing found, not found") << false << "" << notFound << "open";
        QTest::newRow("nothing found, no connection") << false << "" << network << "open";
        QTest::newRow("nothing found, unreadable answer") << false << "" << parse << "open";
        QTest::newRow("nothing found, no error") << false << "" << std::exception_ptr() << "open";
        QTest::newRow("unknown status reads as active") << false << "PAUSED" << forbidden << "open";
    }
    void lockRule()
    {
        QFETCH(bool, administrator);
        QFETCH(QString, enrolmentStatus);
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, lock);
        // An empty status cannot be fed to the record builder as "no enrolment", so it becomes a
        // look-up that found nothing.
        const CourseEnrollmentLookup lookup = enrolmentStatus.isEmpty()
                                                  ? CourseEnrollmentLookup::found(std::nullopt)
                                                  : CourseEnrollmentLookup::found(enrollment("c1", enrolmentStatus));
        QCOMPARE(describe(courseAccessLock(error, administrator, lookup)), lock);
        // Whether the look-up is final does not enter the rule.
        CourseEnrollmentLookup unresolved = lookup;
        unresolved.resolved = false;
        QCOMPARE(describe(courseAccessLock(error, administrator, unresolved)), lock);
    }

    void explanations()
    {
        const auto expired = EnrollmentLockExplanation::forStatus(EnrollmentStatus::expired);
        QCOMPARE(expired.title, "Enrollment expired");
        QCOMPARE(expired.message, "Access ended. Ask an administrator to renew it.");
        QVERIFY(expired.isExpired);
        const auto cancelled = EnrollmentLockExplanation::forStatus(EnrollmentStatus::cancelled);
        QCOMPARE(cancelled.message, "This enrollment was cancelled.");
        QVERIFY(!cancelled.isExpired);
        QCOMPARE(EnrollmentLockExplanation::notEnrolled().message, "You are not enrolled in this course.");
    }

    void lookUpInLoadedList_data()
    {
        using AV = state::AsyncValue<EnrollmentListState>;
        QTest::addColumn<AV>("list");
        QTest::addColumn<bool>("resolved");
        QTest::addColumn<QString>("foundId");
        QTest::addColumn<bool>("readsNextPage");

        const Enrollment first = enrollment("c1", "EXPIRED");
        Enrollment second = enrollment("c1", "ACTIVE");
        // Both records are for c1, so an id set here is what lets the row tell which of the two
        // was returned.
        second.id = "second";
        const Enrollment other = enrollment("c2", "ACTIVE");

        QTest::newRow("first load") << AV::loading() << false << "" << false;
        QTest::newRow("failed load") << AV::error(std::make_exception_ptr(std::runtime_error("x"))) << false << ""
                                     << false;
        // The held list contains c1, but a list that is being reloaded or whose refresh failed is
        // not read: the answer stays open and no page is asked for.
        QTest::newRow("reloading with a list")
            << AV::data(listOf({first}, 1, 1)).asReloading() << false << "" << false;
        QTest::newRow("failed refresh keeping its list")
            << AV::error(std::make_exception_ptr(std::runtime_error("x"))).withPreviousValue(AV::data(listOf({first}, 1, 1)))
            << false << "" << false;
        QTest::newRow("enrolled twice: the first in list order")
            << AV::data(listOf({other, first, second}, 1, 1)) << true << first.id << false;
        // A match settles the look-up at once; the unread second page makes no difference.
        QTest::newRow("found on page 1 of 2") << AV::data(listOf({first}, 1, 2)) << true << first.id << false;
        // Page 2 of 2 has been read, so the absence of c1 is final. The empty list below has page
        // 1 of 0 and counts as complete too.
        QTest::newRow("complete list without it") << AV::data(listOf({other}, 2, 2)) << true << "" << false;
        QTest::newRow("empty list") << AV::data(listOf({}, 1, 0)) << true << "" << false;
        QTest::newRow("a page not read yet") << AV::data(listOf({other}, 1, 2)) << false << "" << true;

        // Same list as the row above, but with a page already on its way, so asking again would
        // duplicate the read.
        EnrollmentListState loading = listOf({other}, 1, 2);
        loading.loadingMore = true;
        QTest::newRow("next page loading") << AV::data(loading) << false << "" << false;
        EnrollmentListState failed = listOf({other}, 1, 2);
        // After a failed page the look-up neither answers nor asks again; otherwise a failing
        // service would be asked over and over.
        failed.loadMoreFailed = true;
        QTest::newRow("next page failed: never 'not enrolled'") << AV::data(failed) << false << "" << false;
    }
    void lookUpInLoadedList()
    {
        QFETCH(state::AsyncValue<EnrollmentListState>, list);
        QFETCH(bool, resolved);
        QFETCH(QString, foundId);
        QFETCH(bool, readsNextPage);
        const CourseEnrollmentLookup lookup = lookUpInList(list, "c1");
        QCOMPARE(lookup.resolved, resolved);
        // An empty foundId stands both for an unresolved look-up and for a final "none", which is
        // why resolved is compared separately.
        QCOMPARE(lookup.enrollment ? lookup.enrollment->id : QString(), foundId);
        QCOMPARE(lookupNeedsNextPage(list, "c1"), readsNextPage);
    }
};

QTEST_GUILESS_MAIN(CourseAccessLockTest)
#include "tst_course_access_lock.moc"
