// What the sign-out's confirmation says of "assignment-text-drafts.json": the signed-in user's
// assignment texts that were typed and not handed in.

#include "core/state/container.h"
#include "core/state/unsent_work.h"
#include "features/assignments/application/assignment_providers.h"
#include "features/auth/application/auth_controller.h"

namespace vardek::assignments {

namespace {

QCoro::Task<std::optional<QString>> describeAssignmentDrafts(state::Container &container)
{
    const auto session = container.read(auth::authControllerProvider);
    const auth::AuthState *signedIn = session.valueOrNull();
    if (!signedIn || !signedIn->user) {
        co_return std::nullopt;
    }
    // The drafts are named "<userId>::<courseId>::<lessonId>".
    const QString owner = signedIn->user->id + QStringLiteral("::");
    const std::shared_ptr<AssignmentTextDraftStore> store = container.read(assignmentTextDraftStoreProvider);
    co_await store->ensureLoaded();
    qsizetype drafts = 0;
    for (const QString &name : store->names()) {
        drafts += name.startsWith(owner) ? 1 : 0;
    }
    if (drafts == 0) {
        co_return std::nullopt;
    }
    co_return state::countOf(drafts, QStringLiteral("assignment text not handed in"),
                             QStringLiteral("assignment texts not handed in"));
}

} // namespace

const state::UnsentWorkSource assignmentDraftsUnsentWork{40, "assignmentDrafts", describeAssignmentDrafts};

} // namespace vardek::assignments
