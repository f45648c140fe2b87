#pragma once

// The body of a multipart/form-data request as a plain value: text fields and files (as bytes or
// as a path the body streams from), in the order added. Every send makes a fresh body of it
// (OneShotBody::ofMultipart), so that a request re-sent after a token refresh carries a complete
// body.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vardek {

class MultipartForm {
public:
    struct Part {
        QString name;
        // Set for files only.
        std::optional<QString> filename;
        // Set for files only; "application/octet-stream" when added empty.
        QByteArray contentType;
        QByteArray bytes;
        // A file part read from this path at each send, in place of `bytes`: the body streams
        // from the file and is never held in memory whole.
        std::optional<QString> sourcePath{};

        bool isFile() const { return filename.has_value(); }
        friend bool operator==(const Part &, const Part &) = default;
    };

    MultipartForm &addText(QString name, QString value);
    MultipartForm &addFile(QString name, QString filename, QByteArray contentType, QByteArray bytes);
    // A file part whose body is the file at `path`, opened anew for every body made from the
    // form (so a send repeated after a token refresh reads it again from its start). A file that
    // cannot be opened then fails the send as a network error.
    MultipartForm &addFileFromPath(QString name, QString filename, QByteArray contentType, QString path);

    const QList<Part> &parts() const { return parts_; }
    bool isEmpty() const { return parts_.isEmpty(); }

    friend bool operator==(const MultipartForm &, const MultipartForm &) = default;

private:
    QList<Part> parts_;
};

} // namespace vardek
