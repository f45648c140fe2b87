/*
 * Serves a request body as a read-only device that can be read through once; refusing to rewind is
 * what keeps the network layer from sending it again. The body is a list of pieces, each a byte
 * array or an open file, which must be appended before the device is opened. readData() then walks
 * through them in order. Lengths are fixed when a piece is appended, so the total is known before
 * the first read.
 */
#include "core/network/one_shot_body.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cstring>

namespace vardek {

namespace {

// A name or file name inside a quoted Content-Disposition parameter: quotes and line breaks are
// percent-encoded as browsers do, so that a name cannot end the header or add one.
QByteArray quotedParameter(const QString &value)
{
    QByteArray encoded = value.toUtf8();
    // The percent sign itself is not encoded, so a"b and a%22b both go out as a%22b.
    encoded.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + encoded + '"';
}

QByteArray newBoundary()
{
    // The size must stay a multiple of 4, as it is filled in 32-bit words: 24 bytes are 6 words
    // and give 32 base64 characters. The parts are not searched for the boundary; its randomness
    // makes a clash improbable.
    QByteArray random(24, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    return "boundary_.oOo._" + random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

OneShotBody::OneShotBody(QObject *parent) : QIODevice(parent) {}

OneShotBody::~OneShotBody() = default;

std::unique_ptr<OneShotBody> OneShotBody::ofBytes(const QByteArray &bytes)
{
    auto body = std::make_unique<OneShotBody>();
    body->appendBytes(bytes);
    body->open(QIODevice::ReadOnly);
    return body;
}

std::optional<OneShotBody::Multipart> OneShotBody::ofMultipart(const MultipartForm &form)
{
    const QByteArray boundary = newBoundary();
    auto body = std::make_unique<OneShotBody>();
    for (const MultipartForm::Part &part : form.parts()) {
        QByteArray head = "--" + boundary + "\r\n";
        QByteArray disposition = "form-data; name=" + quotedParameter(part.name);
        if (part.filename) {
            disposition += "; filename=" + quotedParameter(*part.filename);
            head += "Content-Type: " + part.contentType + "\r\n";
        }
        head += "Content-Disposition: " + disposition + "\r\n\r\n";
        body->appendBytes(head);
        if (part.sourcePath) {
            // Files are opened while the form is being built, so one that cannot be opened fails
            // here, before anything is sent.
            if (!body->appendFile(*part.sourcePath)) {
                return std::nullopt;
            }
        } else {
            body->appendBytes(part.bytes);
        }
        // This line break belongs to the boundary that follows, not to the part's content.
        body->appendBytes("\r\n");
    }
    body->appendBytes("--" + boundary + "--\r\n");
    body->open(QIODevice::ReadOnly);
    return Multipart{std::move(body), "multipart/form-data; boundary=\"" + boundary + '"'};
}

void OneShotBody::appendBytes(const QByteArray &bytes)
{
    Q_ASSERT(!isOpen());
    if (bytes.isEmpty()) {
        return;
    }
    pieces_.append(Piece{bytes, nullptr, bytes.size()});
    size_ += bytes.size();
}

bool OneShotBody::appendFile(const QString &path)
{
    Q_ASSERT(!isOpen());
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        return false;
    }
    const qint64 length = file->size();
    // An empty file succeeds without adding a piece, because readData() takes a read of 0 bytes as
    // a sign that the file got shorter.
    if (length > 0) {
        pieces_.append(Piece{QByteArray(), std::move(file), length});
        size_ += length;
    }
    return true;
}

// Stays false when a file failed midway, since the position then never reaches size_.
bool OneShotBody::atEnd() const
{
    return pos() >= size_;
}

bool OneShotBody::reset()
{
    // Refused even at position 0, unlike seek(0), which succeeds as long as nothing has been read.
    ++refusedRewinds_;
    return false;
}

bool OneShotBody::seek(qint64 pos)
{
    // Only where the body already stands (Qt asks so when it starts reading).
    if (pos == this->pos()) {
        return QIODevice::seek(pos);
    }
    ++refusedRewinds_;
    return false;
}

// One call can span pieces: with pieces of 100 and 50 bytes and maxSize 120, it copies 100 and
// then 20, and leaves current_ at 1 and offsetInCurrent_ at 20. Once the pieces are used up it
// returns 0.
qint64 OneShotBody::readData(char *data, qint64 maxSize)
{
    qint64 read = 0;
    while (read < maxSize && current_ < pieces_.size()) {
        Piece &piece = pieces_[current_];
        const qint64 wanted = std::min(maxSize - read, piece.size - offsetInCurrent_);
        qint64 got = 0;
        if (piece.file) {
            got = piece.file->read(data + read, wanted);
            if (got < 0) {
                setErrorString(piece.file->errorString());
                // Bytes already copied in this call are handed over first; the next call meets the
                // same piece again and can then return -1.
                return read > 0 ? read : -1;
            }
            if (got == 0) {
                // The file got shorter than it was: the body cannot be completed.
                setErrorString(QStringLiteral("The file changed while it was being sent."));
                return read > 0 ? read : -1;
            }
        } else {
            std::memcpy(data + read, piece.bytes.constData() + offsetInCurrent_, static_cast<size_t>(wanted));
            got = wanted;
        }
        read += got;
        offsetInCurrent_ += got;
        if (offsetInCurrent_ == piece.size) {
            if (piece.file) {
                piece.file->close();
            }
            ++current_;
            offsetInCurrent_ = 0;
        }
    }
    return read;
}

qint64 OneShotBody::writeData(const char *, qint64)
{
    return -1;
}

} // namespace vardek
