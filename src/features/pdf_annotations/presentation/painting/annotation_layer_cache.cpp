#include "features/pdf_annotations/presentation/painting/annotation_layer_cache.h"

#include "features/pdf_annotations/presentation/painting/annotation_painter.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vardek::pdf_annotations {

namespace {

// The part of the painter's logical coordinates that reaches its device.
QRectF visibleArea(const QPainter &painter)
{
    if (painter.hasClipping()) {
        return painter.clipBoundingRect();
    }
    const QPaintDevice *device = painter.device();
    QRectF deviceRect(0, 0, device->width(), device->height());
    // Images and pixmaps count their size in device pixels, widgets in logical ones.
    if (device->devType() == QInternal::Image || device->devType() == QInternal::Pixmap) {
        const double dpr = device->devicePixelRatioF();
        deviceRect = QRectF(0, 0, device->width() / dpr, device->height() / dpr);
    }
    return painter.transform().inverted().mapRect(deviceRect);
}

bool samePage(const PdfPageInfo &a, const PdfPageInfo &b)
{
    return a.number == b.number && a.width == b.width && a.height == b.height && a.rotation == b.rotation;
}

} // namespace

bool AnnotationLayerCache::sameMarks(const PdfPageInfo &page, const QList<PdfAnnotationRecord> &records) const
{
    qsizetype next = 0;
    for (const PdfAnnotationRecord &record : records) {
        if (record.pageNumber != page.number) {
            continue;
        }
        if (next >= pageRecords_.size()) {
            return false;
        }
        const PdfAnnotationRecord &painted = pageRecords_.at(next++);
        if (painted.type != record.type || !painted.sharesPayloadWith(record)) {
            return false;
        }
    }
    return next == pageRecords_.size();
}

void AnnotationLayerCache::paint(QPainter &painter, const QRectF &pageRect, const PdfPageInfo &page,
                                 const QList<PdfAnnotationRecord> &records)
{
    const QTransform world = painter.transform();
    if (!painter.device() || world.type() > QTransform::TxTranslate || pageRect.isEmpty()) {
        paintPageAnnotations(painter, pageRect, page, records);
        return;
    }
    const QRectF visible = visibleArea(painter).intersected(pageRect);
    if (visible.isEmpty()) {
        return;
    }
    const double dpr = painter.device()->devicePixelRatioF();
    // Device pixels, counted from the pixel that holds the page's top-left corner.
    const QPointF origin = world.map(pageRect.topLeft()) * dpr;
    const QPointF cell(std::floor(origin.x()), std::floor(origin.y()));
    const QPointF fraction = origin - cell;
    const QRectF visibleOnScreen = world.mapRect(visible);
    const QRect need =
        QRectF(visibleOnScreen.topLeft() * dpr - cell, visibleOnScreen.size() * dpr).toAlignedRect();

    if (!valid_ || dpr != dpr_ || fraction != fraction_ || pageRect.size() != pageSize_ || !samePage(page, page_)
        || !region_.contains(need) || !sameMarks(page, records)) {
        const int margin = static_cast<int>(std::ceil(kMargin * dpr));
        const QRect pageArea = QRectF(fraction, pageRect.size() * dpr).toAlignedRect();
        const QRect region = need.adjusted(-margin, -margin, margin, margin).intersected(pageArea);
        QList<PdfAnnotationRecord> pageRecords;
        for (const PdfAnnotationRecord &record : records) {
            if (record.pageNumber == page.number) {
                pageRecords.append(record);
            }
        }
        pageRecords_ = std::move(pageRecords);
        page_ = page;
        pageSize_ = pageRect.size();
        dpr_ = dpr;
        fraction_ = fraction;
        paintLayer(pageRect.size(), page, pageRecords_, dpr, fraction, region);
    }

    const QRect part = need.intersected(region_);
    if (part.isEmpty() || (factor_.isNull() && addend_.isNull())) {
        return;
    }
    const QRectF target((cell + QPointF(part.topLeft())) / dpr, QSizeF(part.size()) / dpr);
    const QRectF source(part.translated(-region_.topLeft()));
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (!factor_.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.drawImage(target, factor_, source);
    }
    if (!addend_.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
        painter.drawImage(target, addend_, source);
    }
    painter.restore();
}

void AnnotationLayerCache::paintLayer(const QSizeF &pageSize, const PdfPageInfo &page,
                                      const QList<PdfAnnotationRecord> &records, double dpr, QPointF fraction,
                                      const QRect &region)
{
    ++layerPaints_;
    valid_ = true;
    region_ = region;
    factor_ = QImage();
    addend_ = QImage();
    if (region.isEmpty() || records.isEmpty()) {
        return;
    }
    const auto paintOver = [&](Qt::GlobalColor paper) {
        QImage image(region.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(paper);
        QPainter painter(&image);
        painter.translate(QPointF(-region.topLeft()) + fraction);
        painter.scale(dpr, dpr);
        paintPageAnnotations(painter, QRectF(QPointF(0, 0), pageSize), page, records);
        return image;
    };
    QImage onWhite = paintOver(Qt::white);
    QImage onBlack = paintOver(Qt::black);

    // a = white − black per channel (opaque), b = black.
    bool anyFactor = false;
    bool anyAddend = false;
    for (int y = 0; y < region.height(); ++y) {
        auto *white = reinterpret_cast<QRgb *>(onWhite.scanLine(y));
        const auto *black = reinterpret_cast<const QRgb *>(onBlack.constScanLine(y));
        for (int x = 0; x < region.width(); ++x) {
            const QRgb w = white[x];
            const QRgb b = black[x];
            if ((b & 0x00FFFFFFu) != 0) {
                anyAddend = true;
            }
            if (w == 0xFFFFFFFFu && (b & 0x00FFFFFFu) == 0) {
                continue;
            }
            const QRgb a = qRgb(std::max(qRed(w) - qRed(b), 0), std::max(qGreen(w) - qGreen(b), 0),
                                std::max(qBlue(w) - qBlue(b), 0));
            white[x] = a;
            if (a != 0xFFFFFFFFu) {
                anyFactor = true;
            }
        }
    }
    if (anyFactor) {
        factor_ = std::move(onWhite);
        factor_.setDevicePixelRatio(dpr);
    }
    if (anyAddend) {
        addend_ = std::move(onBlack);
        addend_.setDevicePixelRatio(dpr);
    }
}

void AnnotationLayerCache::clear()
{
    valid_ = false;
    pageRecords_.clear();
    factor_ = QImage();
    addend_ = QImage();
    region_ = QRect();
}

} // namespace vardek::pdf_annotations
