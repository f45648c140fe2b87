/*
 * Draws a picture from nothing but its name and serves it as PNG. The name's digest picks the
 * colours and places the shapes, so no picture is stored: the route draws one on request for
 * whatever name the path holds.
 */
#include "support/demo_media.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vardek::test {

namespace {

// Calm colour pairs of the app's palette family.
const QColor kPalette[][2] = {
    {QColor(0x1C, 0x65, 0xB4), QColor(0xED, 0xF2, 0xF8)}, {QColor(0x2F, 0x6F, 0x4A), QColor(0xE6, 0xF2, 0xEA)},
    {QColor(0x9A, 0x6B, 0x14), QColor(0xF8, 0xF0, 0xDC)}, {QColor(0x13, 0x45, 0x7A), QColor(0xDD, 0xE8, 0xF4)},
    {QColor(0xB4, 0x23, 0x18), QColor(0xF8, 0xE6, 0xE4)}, {QColor(0x55, 0x4E, 0x8F), QColor(0xEC, 0xEA, 0xF6)},
};

} // namespace

QByteArray demoPicture(const QString &name)
{
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256);
    // The cast keeps bytes from 128 up positive, since a negative value would break the palette
    // index and the positions. With byte(0) = 200 and six pairs, 200 % 6 picks the pair at index
    // 2.
    const auto byte = [&digest](int i) { return static_cast<unsigned char>(digest.at(i % digest.size())); };
    const auto &colours = kPalette[byte(0) % std::size(kPalette)];

    QImage image(640, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 640, 400);
    background.setColorAt(0, colours[1]);
    background.setColorAt(1, colours[1].darker(108));
    // A new QImage holds undefined pixels; this opaque fill covers them all before the translucent
    // shapes go on top.
    painter.fillRect(image.rect(), background);

    // A horizon of hills and a few round shapes, placed by the name's digest.
    QPainterPath hills;
    hills.moveTo(0, 400);
    hills.lineTo(0, 260 + byte(1) % 60);
    hills.cubicTo(160, 180 + byte(2) % 80, 320, 320 - byte(3) % 60, 640, 230 + byte(4) % 70);
    hills.lineTo(640, 400);
    hills.closeSubpath();
    QColor hill = colours[0];
    hill.setAlpha(90);
    painter.fillPath(hills, hill);
    for (int i = 0; i < 4; ++i) {
        QColor dot = colours[0];
        dot.setAlpha(60 + 40 * i);
        // Radii run from 24 to 83 and centres from x 60 to 570, so a dot may be cut off at the
        // right edge.
        const int r = 24 + byte(5 + i) % 60;
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot);
        painter.drawEllipse(QPoint(60 + byte(9 + i) * 2, 50 + byte(13 + i) % 160), r, r);
    }
    painter.end();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QString demoMediaPath(const QString &name)
{
    return QStringLiteral("/demo-media/%1.png").arg(name);
}

void installDemoMedia(FakeProviderService &service)
{
    service.route("GET", QStringLiteral("/demo-media/:file"), [](const RecordedRequest &request) {
        QString name = request.param(QStringLiteral("file"));
        if (!name.endsWith(QLatin1String(".png"))) {
            return FakeProviderService::notFound();
        }
        // Undoes what demoMediaPath adds: "q1.png" draws the picture named "q1".
        name.chop(4);
        FakeResponse answer;
        answer.status = 200;
        answer.headers.set("Content-Type", "image/png");
        answer.headers.set("Cache-Control", "public, max-age=86400");
        answer.body = demoPicture(name);
        return answer;
    });
}

} // namespace vardek::test
