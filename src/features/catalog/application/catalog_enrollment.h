#pragma once

// The viewer's enrolment in one course, as the catalog course page and the search page's course
// hits read it: the forced enrolment look-up (it creates the student's enrolment list, and so
// starts its first load) reduced to what these views show. An administrator's look-up is
// resolved with no enrolment; while the session or the enrolment list is not loaded the look-up
// is not resolved.

#include "core/state/providers.h"
#include "features/catalog/domain/catalog_rules.h"

#include <QString>

#include <optional>

namespace vardek::catalog {

struct CatalogEnrollmentLookup {
    // The answer is final.
    bool resolved = false;
    std::optional<CatalogEnrollmentFacts> enrollment;

    friend bool operator==(const CatalogEnrollmentLookup &, const CatalogEnrollmentLookup &) = default;
};

// Whether the signed-in user is an administrator (false while no user is known).
extern const state::Provider<bool> viewerIsAdministratorProvider;

// Keyed by course id: the forced enrolment look-up of that course.
extern const state::ProviderFamily<QString, CatalogEnrollmentLookup> catalogEnrollmentLookupProvider;

} // namespace vardek::catalog
