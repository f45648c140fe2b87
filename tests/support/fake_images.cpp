#include "support/fake_images.h"

#include <QBuffer>
#include <QPainter>
#include <QRandomGenerator>

namespace vardek::test {

namespace {

QByteArray encodePng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

QByteArray solidPng(QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return encodePng(image);
}

QByteArray noisyPng(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
        }
    }
    return encodePng(image);
}

QByteArray halvesPng(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), Qt::red);
    painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), Qt::blue);
    painter.end();
    return encodePng(image);
}

QImage decodeImage(const QByteArray &bytes)
{
    return QImage::fromData(bytes);
}

FakeResponse imageAnswer(const QByteArray &bytes, const QByteArray &contentType, const QByteArray &cacheControl)
{
    FakeResponse response = FakeResponse::text(200, bytes, contentType);
    if (!cacheControl.isEmpty()) {
        response.headers.set("Cache-Control", cacheControl);
    }
    return response;
}

QUrl serveImage(FakeHttpServer &server, const QString &path, const QByteArray &bytes, const QByteArray &contentType)
{
    server.route("GET", path, [bytes, contentType](const RecordedRequest &) { return imageAnswer(bytes, contentType); });
    QUrl url = server.baseUrl();
    url.setPath(path);
    return url;
}

} // namespace vardek::test
