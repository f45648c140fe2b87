#include "features/catalog/application/catalog_enrollment.h"

#include "features/auth/application/auth_controller.h"

namespace vardek::catalog {

const state::Provider<bool> viewerIsAdministratorProvider{
    [](state::Ref &ref) {
        const auto session = ref.watch(auth::authControllerProvider);
        const auth::AuthState *state = session.valueOrNull();
        return state && state->user && state->user->isAdministrator();
    },
    {.name = "viewerIsAdministratorProvider"}};

const state::ProviderFamily<QString, CatalogEnrollmentLookup> catalogEnrollmentLookupProvider{
    [](state::Ref &ref, const QString &) {
        const auto session = ref.watch(auth::authControllerProvider);
        const auth::AuthState *state = session.valueOrNull();
        if (session.isLoading() || !state || !state->user) {
            return CatalogEnrollmentLookup{};
        }
        if (state->user->isAdministrator()) {
            CatalogEnrollmentLookup lookup;
            lookup.resolved = true;
            return lookup;
        }
        return CatalogEnrollmentLookup{};
    },
    {.name = "catalogEnrollmentLookupProvider"}};

} // namespace vardek::catalog
