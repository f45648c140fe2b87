#pragma once

// Sharing and saving a PDF lesson that allows it: the whole file is downloaded (from the older
// site's file address with that site's headers, else from the service's document address followed
// by "/download" with the bearer header), then either written to the temporary folder and handed
// to the desktop's share layer, or written where the user chooses in the save dialog.

#include "features/course_content/application/plain_http_get.h"
#include "features/course_content/data/course_content_repository.h"
#include "features/course_content/domain/embed_player_policy.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace vardek {
class FilePicker;
class ShareSheet;
} // namespace vardek

namespace vardek::course_content {

// Any failure of an export; the text is for logs, the user sees "Could not prepare the PDF.".
class DocumentExportError : public std::runtime_error {
public:
    explicit DocumentExportError(const QString &what) : std::runtime_error(what.toStdString()) {}
};

inline constexpr std::chrono::seconds kPdfDownloadTimeout{120};
inline const QString kPreparingPdfMessage = QStringLiteral("Preparing PDF...");
inline const QString kPdfExportFailedMessage = QStringLiteral("Could not prepare the PDF.");

using DocumentHeadersSource = std::function<QCoro::Task<DocumentHeaders>()>;

// The file's bytes. Fails with DocumentExportError ("Document response was empty.", "Document
// request failed (<status>) <address>") or PlainHttpError (refused address, time-out of the whole
// answer after 120 s, no connection).
QCoro::Task<QByteArray> downloadLessonPdf(PlainHttpGet &http, DocumentHeadersSource serviceHeaders,
                                          QUrl serviceDocumentUrl, std::optional<QString> sourceUrl, LegacySite site);

// Writes the bytes to the path whole or not at all (QSaveFile), replacing a file that is there:
// the save dialog has already confirmed the overwrite. Fails with DocumentExportError.
void writePdfCopy(const QString &path, const QByteArray &bytes);

// Writes the temporary copy (<temporary folder>/<file name>, replaced) and hands it to the share
// layer. The path written. Fails with DocumentExportError.
QString shareLessonPdf(const QByteArray &bytes, const QString &fileName, const QString &temporaryFolder,
                       ShareSheet &shareSheet);

// Asks for a destination (proposing the file name) and writes the copy there. The path written;
// empty when the user cancelled (or the page that asked, `owner`, left meanwhile). Fails with
// DocumentExportError.
QCoro::Task<QString> saveLessonPdfCopy(QByteArray bytes, QString fileName, std::shared_ptr<FilePicker> picker,
                                       QPointer<QObject> owner = nullptr);

} // namespace vardek::course_content
