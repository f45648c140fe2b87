/*
 * Collects the parts of a form in call order, each method returning the form for chaining.
 */
#include "core/network/multipart_form.h"

namespace vardek {

MultipartForm &MultipartForm::addText(QString name, QString value)
{
    // The absent filename is what marks a part as text.
    parts_.append(Part{std::move(name), std::nullopt, QByteArray(), value.toUtf8()});
    return *this;
}

MultipartForm &MultipartForm::addFile(QString name, QString filename, QByteArray contentType, QByteArray bytes)
{
    if (contentType.isEmpty()) {
        contentType = QByteArrayLiteral("application/octet-stream");
    }
    parts_.append(Part{std::move(name), std::move(filename), std::move(contentType), std::move(bytes)});
    return *this;
}

MultipartForm &MultipartForm::addFileFromPath(QString name, QString filename, QByteArray contentType, QString path)
{
    // Going through addFile applies the default content type; the path is then set on the part
    // just appended.
    addFile(std::move(name), std::move(filename), std::move(contentType), QByteArray());
    parts_.last().sourcePath = std::move(path);
    return *this;
}

} // namespace vardek
