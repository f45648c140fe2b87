/*
 * Derives two provider values for the catalog views: whether the session's user is an
 * administrator, and the viewer's enrolment in one course cut down to a status and a progress
 * figure. The second runs the enrolments feature's look-up on its own Ref and translates the
 * status into the catalog's enum, so the domain rules need no enrolment types.
 */
#include "features/catalog/application/catalog_enrollment.h"

#include "features/auth/application/auth_controller.h"
#include "features/enrollments/application/course_enrollment_lookup.h"

namespace vardek::catalog {

const state::Provider<bool> viewerIsAdministratorProvider{
    [](state::Ref &ref) {
        const auto session = ref.watch(auth::authControllerProvider);
        const auth::AuthState *state = session.valueOrNull();
        return state && state->user && state->user->isAdministrator();
    },
    {.name = "viewerIsAdministratorProvider"}};

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a status is added.
CatalogEnrollmentStatus catalogStatus(enrollments::EnrollmentStatus status)
{
    switch (status) {
    case enrollments::EnrollmentStatus::expired:
        return CatalogEnrollmentStatus::expired;
    case enrollments::EnrollmentStatus::cancelled:
        return CatalogEnrollmentStatus::cancelled;
    case enrollments::EnrollmentStatus::completed:
        return CatalogEnrollmentStatus::completed;
    case enrollments::EnrollmentStatus::active:
        break;
    }
    return CatalogEnrollmentStatus::active;
}

} // namespace

const state::ProviderFamily<QString, CatalogEnrollmentLookup> catalogEnrollmentLookupProvider{
    [](state::Ref &ref, const QString &courseId) {
        const enrollments::CourseEnrollmentLookup found = enrollments::courseEnrollmentLookup(ref, courseId, true);
        CatalogEnrollmentLookup lookup;
        lookup.resolved = found.resolved;
        // Without an enrolment the facts stay empty; resolved alone then tells "not enrolled" from
        // "not known yet".
        if (found.enrollment) {
            lookup.enrollment =
                CatalogEnrollmentFacts{catalogStatus(found.enrollment->status), found.enrollment->progressPercent};
        }
        return lookup;
    },
    {.name = "catalogEnrollmentLookupProvider"}};

} // namespace vardek::catalog
