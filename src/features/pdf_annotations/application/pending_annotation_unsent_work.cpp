// What the sign-out's confirmation says of the marks that wait in "pending-annotations.json".

#include "core/state/container.h"
#include "core/state/unsent_work.h"
#include "features/pdf_annotations/application/pdf_annotations_providers.h"

namespace vardek::pdf_annotations {

namespace {

// Asks the store for its count, which waits for the file to be loaded, so marks left from an
// earlier run are included even if no document was opened in this one. Zero gives nullopt, so no
// text about "0 marks" is made.
QCoro::Task<std::optional<QString>> describePendingMarks(state::Container &container)
{
    const std::shared_ptr<PendingAnnotationStore> store = container.read(pendingAnnotationStoreProvider);
    const int pending = co_await store->pendingCount();
    if (pending == 0) {
        co_return std::nullopt;
    }
    co_return state::countOf(pending, QStringLiteral("mark on a document"), QStringLiteral("marks on documents"));
}

} // namespace

const state::UnsentWorkSource pendingMarksUnsentWork{10, "pendingAnnotations", describePendingMarks};

} // namespace vardek::pdf_annotations
