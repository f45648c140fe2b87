/*
 * Downloads a lesson's PDF and writes PDF bytes to disk, either into a temporary folder for the
 * share sheet or to a place picked by the user. Both ways of writing go through writePdfCopy.
 * Failures detected here are thrown as DocumentExportError, while a save without a chosen target
 * is no error and returns an empty string.
 */
#include "features/course_content/application/document_export.h"

#include "platform/file_picker.h"
#include "platform/share_sheet.h"

#include <QDir>
#include <QSaveFile>

namespace vardek::course_content {

// http is held by reference across the awaits, so it must outlive the task.
QCoro::Task<QByteArray> downloadLessonPdf(PlainHttpGet &http, DocumentHeadersSource serviceHeaders,
                                          QUrl serviceDocumentUrl, std::optional<QString> sourceUrl, LegacySite site)
{
    QUrl address;
    OrderedHeaders headers;
    std::optional<QString> legacy = sourceUrl ? moodlePdfFileUrl(*sourceUrl, site) : std::nullopt;
    // A viewer address, or a source without a legacy file address, falls back to the service. The
    // service's headers are requested only in that branch and so are not sent to the legacy
    // address.
    if (legacy && !isPdfJsViewerUrl(*legacy)) {
        address = QUrl(*legacy);
        headers = moodlePdfRequestHeaders(site);
    } else {
        address = serviceDocumentUrl;
        // Extending the path leaves a query intact: /documents/7?x=1 becomes
        // /documents/7/download?x=1.
        address.setPath(address.path() + QStringLiteral("/download"));
        const DocumentHeaders bearer = co_await serviceHeaders();
        for (auto it = bearer.cbegin(); it != bearer.cend(); ++it) {
            headers.append({it.key(), it.value()});
        }
    }
    const PlainHttpAnswer answer = co_await http.get(address, headers, kPdfDownloadTimeout);
    if (answer.status >= 200 && answer.status <= 299) {
        // A success status without a body still counts as a failure, as with a 204.
        if (answer.body.isEmpty()) {
            throw DocumentExportError(QStringLiteral("Document response was empty."));
        }
        co_return answer.body;
    }
    // User info and query are dropped, which keeps credentials carried there out of the error
    // text.
    throw DocumentExportError(QStringLiteral("Document request failed (%1) %2")
                                  .arg(answer.status)
                                  .arg(address.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
}

void writePdfCopy(const QString &path, const QByteArray &bytes)
{
    // QSaveFile replaces the target only on commit, so a failed or short write leaves an existing
    // file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw DocumentExportError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    }
}

QString shareLessonPdf(const QByteArray &bytes, const QString &fileName, const QString &temporaryFolder,
                       ShareSheet &shareSheet)
{
    // The empty name needs its own test, since QDir would take it as the current directory.
    if (temporaryFolder.isEmpty() || !QDir(temporaryFolder).exists()) {
        throw DocumentExportError(QStringLiteral("No temporary folder"));
    }
    const QString path = QDir(temporaryFolder).filePath(fileName);
    writePdfCopy(path, bytes);
    if (!shareSheet.shareFile(path)) {
        throw DocumentExportError(QStringLiteral("Nothing could show %1").arg(path));
    }
    return path;
}

QCoro::Task<QString> saveLessonPdfCopy(QByteArray bytes, QString fileName, std::shared_ptr<FilePicker> picker,
                                       QPointer<QObject> owner)
{
    FilePicker::SaveOptions options;
    // owner is a QPointer, which turns null if the object is destroyed.
    options.owner = owner;
    options.title = QStringLiteral("Save a copy");
    options.suggestedName = std::move(fileName);
    options.nameFilters = {QStringLiteral("PDF documents (*.pdf)")};
    const QString target = co_await picker->pickSaveLocation(std::move(options));
    if (target.isEmpty()) {
        co_return QString();
    }
    writePdfCopy(target, bytes);
    co_return target;
}

} // namespace vardek::course_content
