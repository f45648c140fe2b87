#pragma once

// The enrolment look-up: the signed-in student's enrolment of one course, found in the shared
// enrolment list. First matching row wins:
//   1. the session is not loaded or has no user: not resolved;
//   2. an administrator: resolved, no enrolment;
//   3. not forced, and nothing has created the enrolment list yet: not resolved;
//   4. the list is not in its data state (first load, failed load or refresh): not resolved;
//   5. an enrolment of the course among the loaded items: resolved, the first one in list order;
//   6. pages that are not read yet remain: not resolved, and the next page is read (a student
//      with more than one page of enrolments is never told "not enrolled" for a course whose
//      enrolment is on a later page);
//   7. otherwise: resolved, no enrolment.
// A forced look-up creates the list (and so starts its first load).

#include "core/state/providers.h"
#include "features/enrollments/domain/enrollment_access.h"
#include "features/enrollments/application/enrollment_list_controller.h"

#include <QString>

#include <tuple>

namespace vardek::enrollments {

struct EnrollmentLookupKey {
    QString courseId;
    bool force = false;

    friend bool operator<(const EnrollmentLookupKey &a, const EnrollmentLookupKey &b)
    {
        return std::tie(a.courseId, a.force) < std::tie(b.courseId, b.force);
    }
};

// Rows 4 to 7 over the list's current value.
CourseEnrollmentLookup lookUpInList(const state::AsyncValue<EnrollmentListState> &list, const QString &courseId);
// Row 6's reading of the next page: the course is not among the loaded items and a next page
// exists that is neither loading nor failed.
bool lookupNeedsNextPage(const state::AsyncValue<EnrollmentListState> &list, const QString &courseId);

// The look-up as a provider family, for screens to bind to.
extern const state::ProviderFamily<EnrollmentLookupKey, CourseEnrollmentLookup> courseEnrollmentLookupProvider;

// The look-up from inside another provider's build (watched: that provider is rebuilt when the
// session or the list changes).
CourseEnrollmentLookup courseEnrollmentLookup(state::Ref &ref, const QString &courseId, bool force = false);

// Called by each build of the enrolment list: look-ups that were not forced answered "not
// resolved" while the list did not exist, and are worked out again.
void announceEnrollmentListCreated(state::Ref &ref);

} // namespace vardek::enrollments
