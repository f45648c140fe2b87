/*
 * Answers whether the signed-in student holds an enrolment of a given course by scanning the
 * shared paged list, asking for further pages until the course turns up or the pages run out.
 * buildLookup watches the session and then the list, so each page that arrives runs it again; the
 * decision itself sits in lookUpInList and lookupNeedsNextPage, which only read the list value.
 * Changes to other providers go through afterBuild.
 */
#include "features/enrollments/application/course_enrollment_lookup.h"

#include "features/auth/application/auth_controller.h"
#include "features/enrollments/application/enrollment_providers.h"

#include <QTimer>

#include <algorithm>

namespace vardek::enrollments {

namespace {

// The pointer leads into list.items, so it holds only while that list value lives unchanged;
// lookUpInList copies the enrolment out before returning.
const Enrollment *findEnrollment(const EnrollmentListState &list, const QString &courseId)
{
    const auto it = std::find_if(list.items.cbegin(), list.items.cend(),
                                 [&](const Enrollment &e) { return e.courseId == courseId; });
    return it == list.items.cend() ? nullptr : &*it;
}

// Runs fn on a later turn of the event loop, while the build that asked is still current: a
// build must not change other providers itself.
void afterBuild(state::Ref &ref, std::function<void(state::Container &)> fn)
{
    state::Container *container = &ref.container();
    // The lambda keeps the liveness handle instead of ref and tests it before touching the
    // container, so a build that has been replaced or dropped by then runs nothing.
    QTimer::singleShot(0, [container, liveness = ref.liveness(), fn = std::move(fn)] {
        const auto token = liveness.lock();
        if (token && token->current) {
            fn(*container);
        }
    });
}

CourseEnrollmentLookup buildLookup(state::Ref &ref, const EnrollmentLookupKey &key)
{
    const auto session = ref.watch(auth::authControllerProvider);
    const auth::AuthState *auth = session.isData() ? session.valueOrNull() : nullptr;
    if (!auth || !auth->user) {
        return CourseEnrollmentLookup::unresolved();
    }
    if (auth->user->isAdministrator()) {
        return CourseEnrollmentLookup::found(std::nullopt);
    }
    // exists is asked before the watch below, because watching would create the list. A look-up
    // that returns here does not depend on the list yet and relies on
    // announceEnrollmentListCreated to be run again.
    if (!key.force && !ref.exists(enrollmentListControllerProvider)) {
        return CourseEnrollmentLookup::unresolved();
    }
    const auto list = ref.watch(enrollmentListControllerProvider);
    // With the course on page 3, the build over page 1 asks for page 2, the build over pages 1 and
    // 2 asks for page 3, and the next one finds it.
    if (lookupNeedsNextPage(list, key.courseId)) {
        afterBuild(ref, [](state::Container &c) {
            // The page's arrival changes the list, which rebuilds this look-up.
            (void)state::notifierOf(c, enrollmentListControllerProvider).loadMore();
        });
    }
    return lookUpInList(list, key.courseId);
}

} // namespace

CourseEnrollmentLookup lookUpInList(const state::AsyncValue<EnrollmentListState> &list, const QString &courseId)
{
    if (!list.isData()) {
        return CourseEnrollmentLookup::unresolved();
    }
    const EnrollmentListState &state = *list.valueOrNull();
    if (const Enrollment *found = findEnrollment(state, courseId)) {
        return CourseEnrollmentLookup::found(*found);
    }
    if (state.hasMore()) {
        return CourseEnrollmentLookup::unresolved();
    }
    return CourseEnrollmentLookup::found(std::nullopt);
}

bool lookupNeedsNextPage(const state::AsyncValue<EnrollmentListState> &list, const QString &courseId)
{
    if (!list.isData()) {
        return false;
    }
    const EnrollmentListState &state = *list.valueOrNull();
    // The loadMoreFailed test stops a loop: a failed page also changes the list and rebuilds the
    // look-up, which would otherwise ask again at once.
    return !findEnrollment(state, courseId) && state.hasMore() && !state.loadingMore && !state.loadMoreFailed;
}

const state::ProviderFamily<EnrollmentLookupKey, CourseEnrollmentLookup> courseEnrollmentLookupProvider{
    &buildLookup, {.name = "courseEnrollmentLookupProvider"}};

CourseEnrollmentLookup courseEnrollmentLookup(state::Ref &ref, const QString &courseId, bool force)
{
    return ref.watch(courseEnrollmentLookupProvider(EnrollmentLookupKey{courseId, force}));
}

void announceEnrollmentListCreated(state::Ref &ref)
{
    // Look-ups that were not forced answered "not resolved" while the list did not exist.
    afterBuild(ref, [](state::Container &c) { c.invalidate(courseEnrollmentLookupProvider); });
}

} // namespace vardek::enrollments
