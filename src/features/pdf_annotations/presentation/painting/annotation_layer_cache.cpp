#include "features/pdf_annotations/presentation/painting/annotation_layer_cache.h"

#include "features/pdf_annotations/presentation/painting/annotation_painter.h"

#include <QCoreApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QRegion>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <deque>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace vardek::pdf_annotations {

using Geometry = AnnotationLayerCache::Geometry;
using Images = AnnotationLayerCache::Images;

struct AnnotationLayerCache::Build {
    // Set before the worker starts; read by it.
    Geometry geometry;
    QRect region;
    QList<AnnotationMark> marks; // the records' marks as the worker paints them (workerCopy)
    std::atomic<bool> dropped = false; // no longer wanted: not painted
    // Written by the worker; read on the owner's thread once done.
    Images images;
    mutable std::mutex mutex;
    mutable std::condition_variable finished;
    bool done = false;
};

namespace {

// The layers' worker: jobs run one at a time, in order, on the application's thread pool (which
// the application waits for as it ends). One at a time is what lets the jobs paint the marks'
// worker outlines without copying them.
class LayerWorker {
public:
    static LayerWorker &instance()
    {
        static LayerWorker worker;
        return worker;
    }

    void run(std::function<void()> job)
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (!running_) {
            running_ = true;
            QThreadPool::globalInstance()->start([this] { drain(); });
        }
    }

private:
    void drain()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::lock_guard lock(mutex_);
                if (jobs_.empty()) {
                    running_ = false;
                    return;
                }
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
};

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

// Whether two records draw alike: the same type and the same payload (one object, or equal ones,
// as when the service's copy replaces a local record).
bool drawAlike(const PdfAnnotationRecord &a, const PdfAnnotationRecord &b)
{
    return a.type == b.type && (a.sharesPayloadWith(b) || a.data() == b.data());
}

PageMapping mappingOf(const Geometry &g)
{
    return PageMapping(QRectF(QPointF(0, 0), g.pageSize), g.page);
}

// The device pixels (from the page's corner pixel) that the mark may touch.
QRect deviceBounds(const Geometry &g, const PageMapping &mapping, const AnnotationMark &mark)
{
    const QRectF logical = annotationMarkBounds(mapping, mark, g.page.height);
    if (logical.isEmpty()) {
        return {};
    }
    return QRectF(logical.topLeft() * g.dpr + g.fraction, logical.size() * g.dpr).toAlignedRect();
}

enum class Change {
    whole,    // a new layer: every mark
    over,     // marks painted over the layer as it is
    repaint,  // the area cleared and every mark that meets it painted again
};

// Paints marks into the layer's W and B and works out a where they landed.
void paintMarks(Images &images, const Geometry &g, const QList<const AnnotationMark *> &marks, Change change,
                QRegion area = {})
{
    const QRect region = images.region;
    if (region.isEmpty()) {
        return;
    }
    const PageMapping mapping = mappingOf(g);
    QList<const AnnotationMark *> meeting;
    QList<QRect> bounds;
    for (const AnnotationMark *mark : marks) {
        const QRect b = deviceBounds(g, mapping, *mark);
        if (b.isEmpty() || !b.intersects(region)) {
            continue;
        }
        if (change == Change::repaint && !area.intersects(b)) {
            continue;
        }
        meeting.append(mark);
        bounds.append(b);
    }
    if (change == Change::whole) {
        area = QRegion(region);
        images.white = QImage(region.size(), QImage::Format_ARGB32_Premultiplied);
        images.black = QImage(region.size(), QImage::Format_ARGB32_Premultiplied);
        images.factor = QImage(region.size(), QImage::Format_ARGB32_Premultiplied);
        images.white.fill(Qt::white);
        images.black.fill(Qt::black);
        images.anyFactor = false;
        images.anyAddend = false;
    } else if (change == Change::over) {
        area = QRegion();
        for (const QRect &b : bounds) {
            area += b;
        }
    }
    area &= QRegion(region);
    if (area.isEmpty()) {
        return;
    }
    const QRegion local = area.translated(-region.topLeft());
    const QRectF everywhere(-1e9, -1e9, 2e9, 2e9);
    const auto paintOver = [&](QImage &image, Qt::GlobalColor paper) {
        QPainter painter(&image);
        if (change == Change::repaint) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            for (const QRect &r : local) {
                painter.fillRect(r, paper);
            }
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.setClipRegion(local);
        }
        painter.translate(QPointF(-region.topLeft()) + g.fraction);
        painter.scale(g.dpr, g.dpr);
        for (const AnnotationMark *mark : meeting) {
            paintAnnotationMark(painter, mapping, *mark, g.page.height, everywhere);
        }
    };
    paintOver(images.white, Qt::white);
    paintOver(images.black, Qt::black);

    // a = W − B per channel (opaque); b = B.
    for (const QRect &r : local) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto *white = reinterpret_cast<const QRgb *>(images.white.constScanLine(y));
            const auto *black = reinterpret_cast<const QRgb *>(images.black.constScanLine(y));
            auto *factor = reinterpret_cast<QRgb *>(images.factor.scanLine(y));
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb w = white[x];
                const QRgb b = black[x];
                if ((b & 0x00FFFFFFu) != 0) {
                    images.anyAddend = true;
                }
                if (w == 0xFFFFFFFFu && (b & 0x00FFFFFFu) == 0) {
                    factor[x] = 0xFFFFFFFFu;
                    continue;
                }
                const QRgb a = qRgb(std::max(qRed(w) - qRed(b), 0), std::max(qGreen(w) - qGreen(b), 0),
                                    std::max(qBlue(w) - qBlue(b), 0));
                factor[x] = a;
                if (a != 0xFFFFFFFFu) {
                    images.anyFactor = true;
                }
            }
        }
    }
}

Images makeImages(const Geometry &g, const QRect &region, const QList<const AnnotationMark *> &marks)
{
    Images images;
    images.region = region;
    paintMarks(images, g, marks, Change::whole);
    return images;
}

QList<const AnnotationMark *> marksOf(const QList<PdfAnnotationRecord> &records)
{
    QList<const AnnotationMark *> marks;
    marks.reserve(records.size());
    for (const PdfAnnotationRecord &record : records) {
        marks.append(&annotationMarkOf(record));
    }
    return marks;
}

// Whether the view is within `slack` of a side of the region that is not the page's side.
bool nearsEdge(const QRect &need, const QRect &region, const QRect &pageArea, int slack)
{
    return (need.left() - region.left() < slack && region.left() > pageArea.left())
           || (region.right() - need.right() < slack && region.right() < pageArea.right())
           || (need.top() - region.top() < slack && region.top() > pageArea.top())
           || (region.bottom() - need.bottom() < slack && region.bottom() < pageArea.bottom());
}

} // namespace

bool operator==(const Geometry &a, const Geometry &b)
{
    return samePage(a.page, b.page) && a.pageSize == b.pageSize && a.dpr == b.dpr && a.fraction == b.fraction;
}

AnnotationLayerCache::AnnotationLayerCache() : ready_(std::make_shared<std::function<void()>>()) {}

AnnotationLayerCache::~AnnotationLayerCache()
{
    dropPending();
}

void AnnotationLayerCache::setLayerReadyCallback(std::function<void()> callback)
{
    *ready_ = std::move(callback);
}

bool AnnotationLayerCache::layerPending() const
{
    return pending_.has_value();
}

void AnnotationLayerCache::waitForLayer() const
{
    if (!pending_) {
        return;
    }
    const Build &build = *pending_->build;
    std::unique_lock lock(build.mutex);
    build.finished.wait(lock, [&build] { return build.done; });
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
    QList<PdfAnnotationRecord> pageRecords;
    for (const PdfAnnotationRecord &record : records) {
        if (record.pageNumber == page.number) {
            pageRecords.append(record);
        }
    }
    if (pageRecords.isEmpty()) {
        clear();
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
    const Geometry geometry{page, pageRect.size(), dpr, fraction};
    const int margin = static_cast<int>(std::ceil(kMargin * dpr));
    const QRect pageArea = QRectF(fraction, pageRect.size() * dpr).toAlignedRect();
    const QRect wanted = need.adjusted(-margin, -margin, margin, margin).intersected(pageArea);

    // A layer made off the paint path is put on unless the one shown is right and it is not.
    if (pending_) {
        bool done = false;
        {
            std::lock_guard lock(pending_->build->mutex);
            done = pending_->build->done;
        }
        if (done) {
            Pending finished = std::move(*pending_);
            pending_.reset();
            if (!layer_ || !(layer_->geometry == geometry) || finished.geometry == geometry) {
                if (layer_) {
                    // Large images are freed off the paint path too.
                    LayerWorker::instance().run([images = std::move(layer_->images)] {});
                }
                layer_ = Layer{finished.geometry, std::move(finished.build->images), std::move(finished.records)};
                ++layerPaints_;
                ++layerVersion_;
            } else {
                LayerWorker::instance().run([build = std::move(finished.build)] {});
            }
        }
    }

    if (layer_ && layer_->geometry == geometry) {
        update(*layer_, pageRecords);
        const QRect &region = layer_->images.region;
        if (!pending_ && (!region.contains(need) || nearsEdge(need, region, pageArea, margin / 2))) {
            startBuild(geometry, wanted, pageRecords);
        }
        putOn(painter, *layer_, geometry, cell, need);
        return;
    }
    if (layer_ && samePage(layer_->geometry.page, page)) {
        // Another size or position: the layer shown so far stands in, scaled, while the new one
        // is made.
        update(*layer_, pageRecords);
        if (!pending_) {
            startBuild(geometry, wanted, pageRecords);
        }
        putOn(painter, *layer_, geometry, cell, need);
        return;
    }
    // Nothing to stand in: the layer is made now.
    dropPending();
    layer_ = Layer{geometry, makeImages(geometry, wanted, marksOf(pageRecords)), pageRecords};
    ++layerPaints_;
    ++layerVersion_;
    putOn(painter, *layer_, geometry, cell, need);
}

void AnnotationLayerCache::startBuild(const Geometry &geometry, const QRect &region,
                                      const QList<PdfAnnotationRecord> &records)
{
    auto build = std::make_shared<Build>();
    build->geometry = geometry;
    build->region = region;
    build->marks.reserve(records.size());
    for (const PdfAnnotationRecord &record : records) {
        build->marks.append(workerCopy(annotationMarkOf(record)));
    }
    dropPending();
    pending_ = Pending{build, geometry, region, records};
    std::weak_ptr<std::function<void()>> ready = ready_;
    LayerWorker::instance().run([build, ready] {
        if (build->dropped) {
            std::lock_guard lock(build->mutex);
            build->done = true;
            build->finished.notify_all();
            return;
        }
        QList<const AnnotationMark *> marks;
        marks.reserve(build->marks.size());
        for (const AnnotationMark &mark : build->marks) {
            marks.append(&mark);
        }
        Images images = makeImages(build->geometry, build->region, marks);
        {
            std::lock_guard lock(build->mutex);
            build->images = std::move(images);
            build->done = true;
        }
        build->finished.notify_all();
        if (QCoreApplication *application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                application,
                [ready] {
                    if (const auto callback = ready.lock(); callback && *callback) {
                        (*callback)();
                    }
                },
                Qt::QueuedConnection);
        }
    });
}

void AnnotationLayerCache::update(Layer &layer, const QList<PdfAnnotationRecord> &records)
{
    const QList<PdfAnnotationRecord> &old = layer.records;
    const qsizetype n0 = old.size();
    const qsizetype n1 = records.size();
    const qsizetype shorter = std::min(n0, n1);
    qsizetype prefix = 0;
    while (prefix < shorter && drawAlike(old.at(prefix), records.at(prefix))) {
        ++prefix;
    }
    if (prefix == n0 && n0 == n1) {
        layer.records = records;
        return;
    }
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && drawAlike(old.at(n0 - 1 - suffix), records.at(n1 - 1 - suffix))) {
        ++suffix;
    }
    if (prefix == n0) {
        // Marks added at the end: painted over the layer.
        paintMarks(layer.images, layer.geometry, marksOf(records.mid(prefix)), Change::over);
    } else {
        // Marks removed, changed or reordered: where they were or are, the layer is painted again.
        const PageMapping mapping = mappingOf(layer.geometry);
        QRegion damage;
        for (qsizetype i = prefix; i < n0 - suffix; ++i) {
            damage += deviceBounds(layer.geometry, mapping, annotationMarkOf(old.at(i)));
        }
        for (qsizetype i = prefix; i < n1 - suffix; ++i) {
            damage += deviceBounds(layer.geometry, mapping, annotationMarkOf(records.at(i)));
        }
        paintMarks(layer.images, layer.geometry, marksOf(records), Change::repaint, damage);
    }
    layer.records = records;
    ++partialPaints_;
    ++layerVersion_;
}

void AnnotationLayerCache::putOn(QPainter &painter, const Layer &layer, const Geometry &geometry, QPointF cell,
                                 const QRect &need)
{
    const Images &images = layer.images;
    if (images.region.isEmpty() || (!images.anyFactor && !images.anyAddend)) {
        return;
    }
    const double dpr = geometry.dpr;
    if (layer.geometry == geometry) {
        const QRect part = need.intersected(images.region);
        if (part.isEmpty()) {
            return;
        }
        const QRectF target((cell + QPointF(part.topLeft())) / dpr, QSizeF(part.size()) / dpr);
        const QRectF source(part.translated(-images.region.topLeft()));
        painter.save();
        painter.resetTransform();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        if (images.anyFactor) {
            painter.setCompositionMode(QPainter::CompositionMode_Multiply);
            painter.drawImage(target, images.factor, source);
        }
        if (images.anyAddend) {
            painter.setCompositionMode(QPainter::CompositionMode_Plus);
            painter.drawImage(target, images.black, source);
        }
        painter.restore();
        return;
    }
    // Standing in for a frame or a few: the earlier layer's marks over white paper, scaled to the
    // page's new size once (a plain scaled copy) and multiplied into the page. Exact over white
    // paper; where ink crosses print, the print shows through.
    if (!standIn_ || !(standIn_->geometry == geometry) || standIn_->need != need || standIn_->version != layerVersion_) {
        const Geometry &was = layer.geometry;
        const double sx = geometry.pageSize.width() / was.pageSize.width();
        const double sy = geometry.pageSize.height() / was.pageSize.height();
        const auto toCell = [&](QPointF p) {
            const QPointF pageLogical((p.x() - was.fraction.x()) / was.dpr * sx,
                                      (p.y() - was.fraction.y()) / was.dpr * sy);
            return pageLogical * dpr + geometry.fraction;
        };
        const QRectF region(images.region);
        const QRectF scaled(toCell(region.topLeft()), toCell(region.bottomRight()));
        const QRect shown = need.intersected(scaled.toAlignedRect());
        StandIn made{geometry, need, layerVersion_, shown, QImage()};
        if (!shown.isEmpty()) {
            made.image = QImage(shown.size(), QImage::Format_RGB32);
            made.image.fill(Qt::white);
            QPainter scaler(&made.image);
            scaler.drawImage(scaled.translated(-QPointF(shown.topLeft())), images.white);
        }
        standIn_ = std::move(made);
    }
    if (standIn_->image.isNull()) {
        return;
    }
    painter.save();
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.drawImage(QRectF((cell + QPointF(standIn_->shown.topLeft())) / dpr, QSizeF(standIn_->shown.size()) / dpr),
                      standIn_->image);
    painter.restore();
}

void AnnotationLayerCache::dropPending()
{
    if (pending_) {
        pending_->build->dropped = true;
        pending_.reset();
    }
}

void AnnotationLayerCache::clear()
{
    layer_.reset();
    standIn_.reset();
    dropPending();
}

} // namespace vardek::pdf_annotations
