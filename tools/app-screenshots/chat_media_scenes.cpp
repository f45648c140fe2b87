/*
 * Draws a landscape in memory, opens it in the chat's photo viewer and saves the zoomed view once
 * per window size. The photo is passed as JPEG bytes with its pixel size, which must match the
 * drawn image. Events run after opening and again after zooming, so the grab sees the finished
 * state.
 */
#include "chat_media_scenes.h"

#include "features/murvex/presentation/chat/media/chat_media_viewers.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <cstdio>

namespace vardek::screenshots {

namespace {

QByteArray fieldTripPhoto()
{
    QImage image(2400, 1600, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Below y = 960 the gradient keeps its last colour.
    QLinearGradient sky(0, 0, 0, 960);
    sky.setColorAt(0, QColor(0x2E, 0x6F, 0xB8));
    sky.setColorAt(1, QColor(0xF6, 0xC7, 0x8B));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xE0, 0x8A));
    p.drawEllipse(QPointF(1700, 520), 150, 150);
    p.setBrush(QColor(0x3B, 0x6E, 0x4A));
    p.drawPolygon(QPolygonF{{0, 990}, {480, 720}, {1080, 960}, {1680, 670}, {2400, 930}, {2400, 1600}, {0, 1600}});
    p.setBrush(QColor(0x4F, 0x8F, 0xC9));
    p.drawRect(QRectF(0, 1250, 2400, 350));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

} // namespace

int shootChatMediaScenes(const QDir &out)
{
    int failures = 0;
    for (const QSize size : {QSize(1280, 800), QSize(700, 900)}) {
        QWidget window;
        window.resize(size);
        window.show();
        // QPointer turns null if the viewer is deleted, so the pointer cannot dangle.
        QPointer<murvex::ChatMediaStage> stage = murvex::openChatPhotoViewer(&window, fieldTripPhoto(), QSize(2400, 1600));
        stage->resize(size);
        QCoreApplication::processEvents();
        auto *zoom = stage->findChild<murvex::ChatPhotoZoom *>();
        // Without the zoom widget neither size can be shot, so the run ends here.
        if (!zoom) {
            return 1;
        }
        // The point is in stage coordinates: 793.6, 336 at 1280 × 800.
        zoom->setTransformation(murvex::zoomAt(QPointF(size.width() * 0.62, size.height() * 0.42)));
        QCoreApplication::processEvents();
        const QString file =
            out.filePath(QStringLiteral("chat-photo-zoomed-%1x%2.png").arg(size.width()).arg(size.height()));
        if (!stage->grab().save(file)) {
            std::fprintf(stderr, "app-screenshots: cannot write %s\n", qPrintable(file));
            ++failures;
        }
        stage->close();
    }
    // However many writes failed, the answer is 1.
    return failures == 0 ? 0 : 1;
}

} // namespace vardek::screenshots
