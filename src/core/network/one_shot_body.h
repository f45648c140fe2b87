#pragma once

// The body of a request that must never be sent twice by the network layer on its own (POST,
// PATCH and DELETE, which create or change something on the service).
//
// Qt's HTTP connection sends a request once more when its connection closes before any byte of
// the answer (a kept-alive connection the server dropped, or one that broke after the request had
// left): for a create that the service has already stored, that makes a second record. Before it
// sends again, Qt rewinds the body; this device refuses to be rewound, so the request fails
// instead (QNetworkReply::ContentReSendError) and its caller learns that the outcome is unknown.
// Even an empty body goes as this device, so that there is something to refuse.
//
// The body is read front to back once: byte pieces and files (a file is opened when it is
// appended and read from disk as the body leaves, never held whole).

#include "core/network/multipart_form.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QFile;

namespace vardek {

class OneShotBody final : public QIODevice {
    Q_OBJECT
public:
    explicit OneShotBody(QObject *parent = nullptr);
    ~OneShotBody() override;

    // A body of these bytes, open for reading.
    static std::unique_ptr<OneShotBody> ofBytes(const QByteArray &bytes);
    // The multipart/form-data body of the form, open for reading, with its content type
    // ("multipart/form-data; boundary=…"); none when a file of the form cannot be opened.
    struct Multipart {
        std::unique_ptr<OneShotBody> body;
        QByteArray contentType;
    };
    static std::optional<Multipart> ofMultipart(const MultipartForm &form);

    // Before open(): adds bytes, or the file's bytes (false when it cannot be opened).
    void appendBytes(const QByteArray &bytes);
    bool appendFile(const QString &path);

    bool isSequential() const override { return false; }
    qint64 size() const override { return size_; }
    bool atEnd() const override;
    // Never: a body that has begun to leave is not sent again.
    bool reset() override;
    bool seek(qint64 pos) override;
    // How many times the network layer asked to rewind the body (for tests and diagnostics).
    int refusedRewinds() const { return refusedRewinds_; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    struct Piece {
        QByteArray bytes;
        std::shared_ptr<QFile> file;
        qint64 size = 0;
    };
    QList<Piece> pieces_;
    qint64 size_ = 0;
    qsizetype current_ = 0;
    qint64 offsetInCurrent_ = 0;
    int refusedRewinds_ = 0;
};

} // namespace vardek
