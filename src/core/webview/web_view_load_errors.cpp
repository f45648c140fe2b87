/*
 * Sorts load errors by code, description and address, so that the editor fails only on those that
 * matter.
 */
#include "core/webview/web_view_load_errors.h"

namespace vardek {

WebResourceErrorKind webResourceErrorKindForCode(int errorCode)
{
    // Any other code, such as an HTTP status of 404, becomes other.
    switch (errorCode) {
    case -3:
        return WebResourceErrorKind::cancelled;
    case -103:
        return WebResourceErrorKind::connectionAborted;
    default:
        return WebResourceErrorKind::other;
    }
}

bool isCancelledWebResourceError(const QString &description, WebResourceErrorKind kind)
{
    // The text test catches an abort whose kind arrived as other. "ERR_CONNECTION_ABORTED" does
    // not contain "err_aborted", so that case depends on its kind.
    return kind == WebResourceErrorKind::cancelled || kind == WebResourceErrorKind::connectionAborted
           || description.contains(QLatin1String("err_aborted"), Qt::CaseInsensitive);
}

bool isIgnorableWebViewDocumentUrl(const QString &url)
{
    return url.isEmpty() || url == QLatin1String("about:blank");
}

bool shouldFailVisualEditorOnError(const QString &description, WebResourceErrorKind kind, bool isForMainFrame,
                                   const QString &url)
{
    if (!isForMainFrame || isIgnorableWebViewDocumentUrl(url)) {
        return false;
    }
    return !isCancelledWebResourceError(description, kind);
}

} // namespace vardek
