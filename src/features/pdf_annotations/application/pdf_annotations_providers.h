#pragma once

// The annotation stores of the run: the repository over the app's ApiClient and the one pending
// store. Neither is session-scoped: the pending file outlives sign-out.

#include "core/network/network_providers.h"
#include "core/state/providers.h"
#include "features/pdf_annotations/data/pdf_annotations_repository_impl.h"
#include "features/pdf_annotations/data/pending_annotation_store.h"

#include <memory>

namespace vardek::pdf_annotations {

// The application-support directory of the platform services; empty when none is installed or
// it cannot be made.
QString annotationStoreDirectory();

inline const state::Provider<std::shared_ptr<PdfAnnotationsRepository>> pdfAnnotationsRepositoryProvider{
    [](state::Ref &ref) -> std::shared_ptr<PdfAnnotationsRepository> {
        return std::make_shared<PdfAnnotationsRepositoryImpl>(ref.watch(apiClientProvider));
    },
    {.name = "pdfAnnotationsRepositoryProvider"}};

// One store for the whole run, never released and not reset when the user changes.
inline const state::Provider<std::shared_ptr<PendingAnnotationStore>> pendingAnnotationStoreProvider{
    [](state::Ref &) { return std::make_shared<PendingAnnotationStore>(&annotationStoreDirectory); },
    {.name = "pendingAnnotationStoreProvider"}};

} // namespace vardek::pdf_annotations
