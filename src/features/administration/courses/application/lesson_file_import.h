#pragma once

// Reading a picked HTML file for a text lesson: the size limit first (exactly 2 MiB is read, one
// byte more is refused before anything is read), then strict UTF-8, then the body element's inner
// part. The file is read on a worker thread.

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::admin_courses {

struct HtmlFileImport {
    // Set when the file was refused before reading: "HTML file is too large (max 2 MB).".
    std::optional<QString> refusal{};
    // The body to put into the editor (empty: "That HTML file is empty.").
    QString body{};
};

// Throws std::runtime_error when the file cannot be read or is not valid UTF-8.
QCoro::Task<HtmlFileImport> importHtmlFile(QString path);

} // namespace vardek::admin_courses
