/*
 * Produces PNG bytes in memory and wraps image bytes as answers of the fake HTTP server. Ordinary
 * images are drawn into a QImage and run through Qt's PNG writer, so they need the full bitmap.
 * The huge one is written chunk by chunk with zlib and holds just one raw row. The serving helpers
 * take bytes as given and do not check them against the content type.
 */
#include "support/fake_images.h"

#include <QBuffer>
#include <QPainter>
#include <QRandomGenerator>
#include <QtEndian>

#include <zlib.h>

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
            // The top byte stays 0xFF, as RGB32 expects; the same size and seed give the same
            // pixels.
            line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
        }
    }
    return encodePng(image);
}

QByteArray hugePng(QSize size, HugePng kind)
{
    // Appends length, type, data and CRC. The length counts the data alone but the CRC covers type
    // and data, hence the joined body.
    const auto chunk = [](QByteArray &out, const char *type, const QByteArray &data) {
        char length[4];
        qToBigEndian<quint32>(quint32(data.size()), length);
        out.append(length, 4);
        QByteArray body(type, 4);
        body.append(data);
        out.append(body);
        char crc[4];
        qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))), crc);
        out.append(crc, 4);
    };
    const bool palette = kind == HugePng::palette;
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // Bytes 10 to 12 stay zero: deflate, standard filtering, no interlacing.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(size.width()), header.data());
    qToBigEndian<quint32>(quint32(size.height()), header.data() + 4);
    header[8] = 8;                  // bits per sample
    header[9] = palette ? 3 : 2;    // palette, or RGB
    chunk(png, "IHDR", header);
    if (palette) {
        chunk(png, "PLTE", QByteArray("\x2e\x7d\x32", 3));
    }

    // One row (the filter byte and zero samples) deflated on its own: a full flush leaves its
    // blocks byte-aligned and independent, so the rows are that block run repeated.
    const QByteArray row(1 + size.width() * (palette ? 1 : 3), '\0');
    z_stream stream{};
    // Negative window bits give raw deflate. A zlib header and trailer would otherwise be repeated
    // with every row; here they are added once by hand.
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray block(int(deflateBound(&stream, uLong(row.size()))) + 64, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(row.constData()));
    stream.avail_in = uInt(row.size());
    stream.next_out = reinterpret_cast<Bytef *>(block.data());
    stream.avail_out = uInt(block.size());
    deflate(&stream, Z_FULL_FLUSH);
    block.truncate(block.size() - int(stream.avail_out));
    deflateEnd(&stream);

    QByteArray data("\x78\x01", 2);
    data.reserve(2 + block.size() * size.height() + 9);
    const uLong rowAdler = adler32(1, reinterpret_cast<const Bytef *>(row.constData()), uInt(row.size()));
    // 1 is the Adler-32 of no data. Each step extends it by one row, 3001 bytes for 1000 RGB
    // pixels, so the uncompressed stream never has to exist.
    uLong adler = 1;
    for (int y = 0; y < size.height(); ++y) {
        data.append(block);
        adler = adler32_combine(adler, rowAdler, z_off_t(row.size()));
    }
    data.append(QByteArray("\x01\x00\x00\xff\xff", 5)); // the last block: stored and empty
    char check[4];
    qToBigEndian<quint32>(quint32(adler), check);
    data.append(check, 4);
    chunk(png, "IDAT", data);
    chunk(png, "IEND", {});
    return png;
}

QByteArray halvesPng(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), Qt::red);
    // The right half takes the odd column: width 5 gives 2 red and 3 blue.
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

// The server must be listening first, because the returned address takes its port at this moment.
// The path doubles as the route pattern, and the handler keeps its own copies of the bytes and
// type.
QUrl serveImage(FakeHttpServer &server, const QString &path, const QByteArray &bytes, const QByteArray &contentType)
{
    server.route("GET", path, [bytes, contentType](const RecordedRequest &) { return imageAnswer(bytes, contentType); });
    QUrl url = server.baseUrl();
    url.setPath(path);
    return url;
}

} // namespace vardek::test
