/*
 * Turns a picked HTML file into a lesson body without blocking the caller's thread.
 * importHtmlFile() has a pool thread read, decode and extract the body, and awaits the outcome as
 * one Read. A file over the limit comes back as a refusal with a message, while one that cannot be
 * opened, read or decoded ends in an exception.
 */
#include "features/administration/courses/application/lesson_file_import.h"

#include "features/administration/courses/domain/lesson_editor_rules.h"

#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QThreadPool>

#include <memory>

#include <stdexcept>

#include <qcoro/qcorofuture.h>

namespace vardek::admin_courses {

namespace {

struct Read {
    bool tooLarge = false;
    bool failed = false;
    QString text;
    QString body;
};

// The picked file's text: at most the limit's bytes, decoded strictly as UTF-8.
Read readPickedText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {.failed = true};
    }
    if (file.size() > kHtmlFileByteLimit) {
        return {.tooLarge = true};
    }
    // One byte beyond the limit tells a file that grew after the size was read.
    const QByteArray bytes = file.read(kHtmlFileByteLimit + 1);
    // read() may return part of the file when it fails, so the bytes alone would not show the
    // error.
    if (file.error() != QFileDevice::NoError) {
        return {.failed = true};
    }
    if (bytes.size() > kHtmlFileByteLimit) {
        return {.tooLarge = true};
    }
    const std::optional<QString> text = decodeHtmlFileBytes(bytes);
    if (!text) {
        return {.failed = true};
    }
    return {.text = *text};
}

} // namespace

QCoro::Task<HtmlFileImport> importHtmlFile(QString path)
{
    // QPromise cannot be copied, so the job and this coroutine share it through a pointer.
    auto promise = std::make_shared<QPromise<Read>>();
    const QFuture<Read> reading = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path] {
        Read read = readPickedText(path);
        // Also runs after a refused or failed read, on empty text; the flags are checked before
        // the body is used.
        read.body = htmlBodyFromUploadedFile(read.text);
        promise->addResult(std::move(read));
        promise->finish();
    });
    const Read read = co_await reading;
    if (read.tooLarge) {
        co_return HtmlFileImport{.refusal = QStringLiteral("HTML file is too large (max 2 MB).")};
    }
    if (read.failed) {
        throw std::runtime_error("The HTML file could not be read.");
    }
    co_return HtmlFileImport{.body = read.body};
}

} // namespace vardek::admin_courses
