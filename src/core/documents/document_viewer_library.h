#pragma once

// Loads vardek_pdf, the library that holds every use of the PDF engine, the first time a lesson
// shows a document. vardek_app never links the engine, so the program starts without it: a
// library that is missing or cannot load leaves documents unavailable, with the reason, and the
// document pane shows it as an error.

#include "core/documents/document_viewer.h"
#include "core/state/providers.h"

#include <QString>

namespace vardek {

struct DocumentViewerLibrary {
    // Null when the library could not be used; the reason then says why.
    DocumentViewerFactory *factory = nullptr;
    QString reason;

    bool available() const { return factory != nullptr; }

    friend bool operator==(const DocumentViewerLibrary &, const DocumentViewerLibrary &) = default;
};

// Where the library is: beside the vardek_app library, named without prefix and suffix as
// QLibrary expects.
QString defaultDocumentViewerLibraryPath();

// Loads the library at path and asks it for its factory. Loading twice gives the same factory.
DocumentViewerLibrary loadDocumentViewerLibrary(const QString &path);

// The library's path; tests point it elsewhere.
inline const state::Provider<QString> documentViewerLibraryPathProvider{
    [](state::Ref &) { return defaultDocumentViewerLibraryPath(); },
    state::ProviderOptions{.name = "documentViewerLibraryPathProvider"}};

// Loaded on the first read, kept for the whole run (not in the session reset).
inline const state::Provider<DocumentViewerLibrary> documentViewerLibraryProvider{
    [](state::Ref &ref) { return loadDocumentViewerLibrary(ref.watch(documentViewerLibraryPathProvider)); },
    state::ProviderOptions{.name = "documentViewerLibraryProvider"}};

} // namespace vardek
