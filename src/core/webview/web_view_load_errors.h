#pragma once

// Which load errors of an embedded web view are worth reporting. A cancelled or aborted load is
// routine (a navigation replaced by another, a frame torn down), and so are failures of an empty
// or "about:blank" document.

#include <QString>

namespace vardek {

// The kinds of load error that these rules tell apart; everything else is `other`.
enum class WebResourceErrorKind {
    other,
    cancelled,         // the load was cancelled (net error -3, ERR_ABORTED)
    connectionAborted, // the connection was aborted (net error -103, ERR_CONNECTION_ABORTED)
};

// The kind of the web engine's error code (a network error code, negative; an HTTP status for
// HTTP errors).
WebResourceErrorKind webResourceErrorKindForCode(int errorCode);

// True for the cancelled and connection-aborted kinds, or when the description contains
// "err_aborted" in any mix of cases (a null description reads as empty).
bool isCancelledWebResourceError(const QString &description, WebResourceErrorKind kind);

// True when the address is empty or exactly "about:blank".
bool isIgnorableWebViewDocumentUrl(const QString &url);

// Whether a load error should put the HTML editor's visual tab into its failure state: only a
// failure of the main frame, of a real address, that is not a cancellation.
bool shouldFailVisualEditorOnError(const QString &description, WebResourceErrorKind kind, bool isForMainFrame,
                                   const QString &url);

} // namespace vardek
