#pragma once

// Sharing a file with other applications. Linux desktops have no share sheet: sharing opens the
// folder that holds the file in the file manager, from where the user can take it anywhere, and
// "save a copy" asks where to put a copy of it.

#include <QString>

#include <memory>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace vardek {

class FilePicker;
class UrlLauncher;

class ShareError : public std::runtime_error {
public:
    explicit ShareError(const QString &what) : std::runtime_error(what.toStdString()) {}
};

class ShareSheet {
public:
    virtual ~ShareSheet() = default;

    // False when nothing could show the file.
    virtual bool shareFile(const QString &filePath) = 0;
    // Asks where to save a copy of the file (proposing suggestedName) and writes it there, whole
    // or not at all. The path written; empty when the user cancelled. Throws ShareError when the
    // copy cannot be written.
    virtual QCoro::Task<QString> saveCopy(QString filePath, QString suggestedName) = 0;
};

class DesktopShareSheet final : public ShareSheet {
public:
    DesktopShareSheet(std::shared_ptr<UrlLauncher> launcher, std::shared_ptr<FilePicker> picker);

    bool shareFile(const QString &filePath) override;
    QCoro::Task<QString> saveCopy(QString filePath, QString suggestedName) override;

private:
    std::shared_ptr<UrlLauncher> launcher_;
    std::shared_ptr<FilePicker> picker_;
};

} // namespace vardek
