#include "core/network/multipart_form.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QHttpPart>
#include <QNetworkRequest>

namespace vardek {

namespace {

// A name or file name inside a quoted Content-Disposition parameter: quotes and line breaks are
// percent-encoded as browsers do, so that a name cannot end the header or add one.
QByteArray quotedParameter(const QString &value)
{
    QByteArray encoded = value.toUtf8();
    encoded.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + encoded + '"';
}

} // namespace

MultipartForm &MultipartForm::addText(QString name, QString value)
{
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
    addFile(std::move(name), std::move(filename), std::move(contentType), QByteArray());
    parts_.last().sourcePath = std::move(path);
    return *this;
}

QHttpMultiPart *MultipartForm::toHttpMultiPart(QObject *parent) const
{
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType, parent);
    for (const Part &part : parts_) {
        QHttpPart httpPart;
        QByteArray disposition = "form-data; name=" + quotedParameter(part.name);
        if (part.filename) {
            disposition += "; filename=" + quotedParameter(*part.filename);
            httpPart.setHeader(QNetworkRequest::ContentTypeHeader, part.contentType);
        }
        httpPart.setRawHeader("Content-Disposition", disposition);
        if (part.sourcePath) {
            // Owned by the body; an unopened file reads as an error, which ends the send.
            auto *file = new QFile(*part.sourcePath, multipart);
            file->open(QIODevice::ReadOnly);
            httpPart.setBodyDevice(file);
        } else {
            httpPart.setBody(part.bytes);
        }
        multipart->append(httpPart);
    }
    return multipart;
}

} // namespace vardek
