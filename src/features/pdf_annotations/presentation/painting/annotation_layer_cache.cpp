#include "features/pdf_annotations/presentation/painting/annotation_layer_cache.h"

#include "features/pdf_annotations/presentation/painting/annotation_painter.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QPaintDevice>
#include <QPainter>
#include <QRegion>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <deque>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace vardek::pdf_annotations {

using Geometry = AnnotationLayerCache::Geometry;
using Images = AnnotationLayerCache::Images;

struct AnnotationLayerCache::Build {
    // Set before the worker starts; read by it.
    Geometry geometry;
    QRect region;
    // The records it paints (holding their payloads, and so their marks, alive) and their marks
    // made so far; the worker makes the others (null here) into `made`.
    QList<PdfAnnotationRecord> records;
    QList<const AnnotationMark *> marks;
    std::atomic<bool> dropped = false; // no longer wanted: not painted
    // Written by the worker; read on the owner's thread once done.
    std::vector<std::pair<qsizetype, AnnotationMark>> made; // by index into records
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

// Rows without marks that end a band of the layer put on a page.
constexpr int kGapRows = 64;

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
                QRegion area = {}, MarkOutline outline = MarkOutline::gui)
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
        images.marked.assign(static_cast<std::size_t>(region.height()), {region.width(), 0});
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
            paintAnnotationMark(painter, mapping, *mark, g.page.height, everywhere, outline);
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
            int first = r.right() + 1;
            int last = r.left() - 1;
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb w = white[x];
                const QRgb b = black[x];
                const bool adds = (b & 0x00FFFFFFu) != 0;
                if (!adds && w == 0xFFFFFFFFu) {
                    factor[x] = 0xFFFFFFFFu;
                    continue;
                }
                const QRgb a = qRgb(std::max(qRed(w) - qRed(b), 0), std::max(qGreen(w) - qGreen(b), 0),
                                    std::max(qBlue(w) - qBlue(b), 0));
                factor[x] = a;
                images.anyAddend = images.anyAddend || adds;
                if (a != 0xFFFFFFFFu) {
                    images.anyFactor = true;
                }
                if (adds || a != 0xFFFFFFFFu) {
                    first = std::min(first, x);
                    last = x;
                }
            }
            if (first <= last) {
                auto &row = images.marked[static_cast<std::size_t>(y)];
                row = {std::min(row.first, first), std::max(row.second, last + 1)};
            }
        }
    }
}

Images makeImages(const Geometry &g, const QRect &region, const QList<const AnnotationMark *> &marks,
                  MarkOutline outline = MarkOutline::gui)
{
    Images images;
    images.region = region;
    paintMarks(images, g, marks, Change::whole, {}, outline);
    return images;
}

// Makes the marks of the records that have none yet (a stroke's outline takes about a
// millisecond), on the calling thread and a few of the thread pool's threads. Each
// mark is made from its record's payload alone, so any thread may make any of them.
std::vector<std::pair<qsizetype, AnnotationMark>> makeMissingMarks(const QList<PdfAnnotationRecord> &records,
                                                                   const QList<const AnnotationMark *> &marks)
{
    struct Shared {
        QList<PdfAnnotationRecord> records;
        std::vector<std::pair<qsizetype, AnnotationMark>> made;
        std::atomic<std::size_t> next = 0;
        std::atomic<std::size_t> finished = 0;
        std::mutex mutex;
        std::condition_variable allFinished;
        void work()
        {
            for (;;) {
                const std::size_t i = next.fetch_add(1);
                if (i >= made.size()) {
                    return;
                }
                const PdfAnnotationRecord &record = records.at(made[i].first);
                made[i].second = makeAnnotationMark(record.type, record.data());
                if (finished.fetch_add(1) + 1 == made.size()) {
                    std::lock_guard lock(mutex);
                    allFinished.notify_all();
                }
            }
        }
    };
    auto shared = std::make_shared<Shared>();
    shared->records = records;
    for (qsizetype i = 0; i < marks.size(); ++i) {
        if (!marks.at(i)) {
            shared->made.emplace_back(i, AnnotationMark());
        }
    }
    if (shared->made.empty()) {
        return {};
    }
    // Helpers that start late find nothing left and end; nothing waits for one that never starts.
    // A quarter of the cores at most, with the worker: the page view's frames, and the raster
    // engine's threads that its large fills are spread over, keep the others.
    constexpr std::size_t kMarksPerHelper = 16;
    const std::size_t helpers = std::min<std::size_t>(std::max(QThread::idealThreadCount() / 4 - 1, 0),
                                                      shared->made.size() / kMarksPerHelper);
    for (std::size_t h = 0; h < helpers; ++h) {
        QThreadPool::globalInstance()->start([shared] { shared->work(); });
    }
    shared->work();
    {
        std::unique_lock lock(shared->mutex);
        shared->allFinished.wait(lock, [&shared] { return shared->finished.load() == shared->made.size(); });
    }
    return std::move(shared->made);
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

// The records of the page; the list itself when they all are (the viewer's lists are per page).
QList<PdfAnnotationRecord> recordsOfPage(const QList<PdfAnnotationRecord> &records, int pageNumber)
{
    const bool all = std::all_of(records.cbegin(), records.cend(),
                                 [pageNumber](const PdfAnnotationRecord &r) { return r.pageNumber == pageNumber; });
    if (all) {
        return records;
    }
    QList<PdfAnnotationRecord> page;
    for (const PdfAnnotationRecord &record : records) {
        if (record.pageNumber == pageNumber) {
            page.append(record);
        }
    }
    return page;
}

// Whether the page's marks may be painted directly in a frame while its first layer is made: a
// few marks, their bounds covering the view five times at most (a stroke fills a part of its
// bounds), made already but for a few short outlines (outlining costs about 30 µs a point).
constexpr int kDirectMarks = 24;
constexpr qsizetype kDirectPointsToOutline = 64;
constexpr double kDirectCover = 5.0;

bool cheapToPaintDirectly(const Geometry &g, const QRect &need, const QList<PdfAnnotationRecord> &records)
{
    const PageMapping mapping = mappingOf(g);
    int meeting = 0;
    qsizetype toOutline = 0;
    double covered = 0;
    for (const PdfAnnotationRecord &record : records) {
        const AnnotationMark *mark = madeAnnotationMark(record);
        if (!mark) {
            // Text highlights and notes are made in no time; strokes are outlined first.
            if (record.type == PdfAnnotationType::drawing || record.type == PdfAnnotationType::highlight) {
                toOutline += record.data().value(QLatin1String("points")).toArray().size();
            }
            if (toOutline > kDirectPointsToOutline || ++meeting > kDirectMarks) {
                return false;
            }
            continue;
        }
        const QRect bounds = deviceBounds(g, mapping, *mark).intersected(need);
        if (bounds.isEmpty()) {
            continue;
        }
        covered += static_cast<double>(bounds.width()) * bounds.height();
        if (++meeting > kDirectMarks) {
            return false;
        }
    }
    return covered <= kDirectCover * need.width() * need.height();
}

} // namespace

bool operator==(const Geometry &a, const Geometry &b)
{
    return samePage(a.page, b.page) && a.pageSize == b.pageSize && a.dpr == b.dpr && a.fraction == b.fraction;
}

AnnotationLayerCache::AnnotationLayerCache() : ready_(std::make_shared<Ready>()) {}

AnnotationLayerCache::~AnnotationLayerCache()
{
    dropPending();
}

void AnnotationLayerCache::setLayerReadyCallback(std::function<void()> callback)
{
    ready_->callback = std::move(callback);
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
    const QList<PdfAnnotationRecord> pageRecords = recordsOfPage(records, page.number);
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
            ready_->awaited = 0;
            Build &build = *finished.build;
            // The marks the worker made become the records' own (unless made here meanwhile).
            for (auto &[index, mark] : build.made) {
                adoptAnnotationMark(build.records.at(index), std::move(mark));
            }
            build.made.clear();
            if (!layer_ || !(layer_->geometry == geometry) || finished.geometry == geometry) {
                if (layer_) {
                    // Large images are freed off the paint path too.
                    LayerWorker::instance().run([images = std::move(layer_->images)] {});
                }
                layer_ = Layer{finished.geometry, std::move(build.images), std::move(build.records)};
                ++layerPaints_;
                shownDirectly_ = false;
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
    if (layer_) {
        // Another rotation or page size: nothing stands in for the marks shown, so the layer is
        // made now.
        dropPending();
        layer_ = Layer{geometry, makeImages(geometry, wanted, marksOf(pageRecords)), pageRecords};
        ++layerPaints_;
        putOn(painter, *layer_, geometry, cell, need);
        return;
    }
    // The page's first layer: made on the worker, for the view alone so that it is there soon
    // (the margin follows). Until it is, the marks are painted directly when that is cheap, and
    // once they are they go on being painted so until the layer is put on; otherwise the page
    // shows without them for those frames, never with some of them.
    if (!pending_) {
        startBuild(geometry, need.intersected(pageArea), pageRecords);
    }
    if (shownDirectly_ || cheapToPaintDirectly(geometry, need, pageRecords)) {
        shownDirectly_ = true;
        paintPageAnnotations(painter, pageRect, page, pageRecords);
    }
}

void AnnotationLayerCache::startBuild(const Geometry &geometry, const QRect &region,
                                      const QList<PdfAnnotationRecord> &records)
{
    auto build = std::make_shared<Build>();
    build->geometry = geometry;
    build->region = region;
    build->records = records;
    build->marks.reserve(records.size());
    for (const PdfAnnotationRecord &record : records) {
        build->marks.append(madeAnnotationMark(record));
    }
    dropPending();
    pending_ = Pending{build, geometry};
    const quint64 number = ++ready_->builds;
    ready_->awaited = number;
    std::weak_ptr<Ready> ready = ready_;
    LayerWorker::instance().run([build, ready, number] {
        if (build->dropped) {
            std::lock_guard lock(build->mutex);
            build->done = true;
            build->finished.notify_all();
            return;
        }
        std::vector<std::pair<qsizetype, AnnotationMark>> made = makeMissingMarks(build->records, build->marks);
        QList<const AnnotationMark *> marks = build->marks;
        for (const auto &[index, mark] : made) {
            marks[index] = &mark;
        }
        Images images = build->dropped ? Images{} : makeImages(build->geometry, build->region, marks, MarkOutline::worker);
        {
            std::lock_guard lock(build->mutex);
            build->made = std::move(made);
            build->images = std::move(images);
            build->done = true;
        }
        build->finished.notify_all();
        if (QCoreApplication *application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                application,
                [ready, number] {
                    if (const auto state = ready.lock(); state && state->awaited == number && state->callback) {
                        state->callback();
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
        // In bands of marked rows, each as wide as its marks; runs of 64 rows or more without
        // marks are left out, so a page's few marks cost a few small passes and a page full of
        // them one (which the raster engine spreads over its threads).
        painter.save();
        painter.resetTransform();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const QPoint corner = images.region.topLeft();
        const auto columns = [&](int y) {
            const auto &row = images.marked[static_cast<std::size_t>(y - corner.y())];
            return std::pair<int, int>(std::max(row.first + corner.x(), part.left()),
                                       std::min(row.second + corner.x(), part.right() + 1));
        };
        int top = part.top();
        while (top <= part.bottom()) {
            if (const auto [first, end] = columns(top); first >= end) {
                ++top;
                continue;
            }
            int bottom = top;
            int first = part.right() + 1;
            int end = part.left();
            for (int y = top, gap = 0; y <= part.bottom() && gap < kGapRows; ++y) {
                const auto [from, to] = columns(y);
                if (from >= to) {
                    ++gap;
                    continue;
                }
                gap = 0;
                bottom = y;
                first = std::min(first, from);
                end = std::max(end, to);
            }
            const QRect band(QPoint(first, top), QPoint(end - 1, bottom));
            top = bottom + 1;
            const QRectF target((cell + QPointF(band.topLeft())) / dpr, QSizeF(band.size()) / dpr);
            const QRectF source(band.translated(-corner));
            if (images.anyFactor) {
                painter.setCompositionMode(QPainter::CompositionMode_Multiply);
                painter.drawImage(target, images.factor, source);
            }
            if (images.anyAddend) {
                painter.setCompositionMode(QPainter::CompositionMode_Plus);
                painter.drawImage(target, images.black, source);
            }
        }
        painter.restore();
        return;
    }
    // Standing in for a frame or a few: the earlier layer's marks over white paper, scaled to the
    // page's new size and multiplied into the page, in one pass. Exact over white paper; where
    // ink crosses print, the print shows through.
    const Geometry &was = layer.geometry;
    const double sx = geometry.pageSize.width() / was.pageSize.width();
    const double sy = geometry.pageSize.height() / was.pageSize.height();
    const auto toCell = [&](QPointF p) {
        const QPointF pageLogical((p.x() - was.fraction.x()) / was.dpr * sx, (p.y() - was.fraction.y()) / was.dpr * sy);
        return pageLogical * dpr + geometry.fraction;
    };
    const QRectF region(images.region);
    const QRectF scaled(toCell(region.topLeft()), toCell(region.bottomRight()));
    const QRect shown = need.intersected(scaled.toAlignedRect());
    if (shown.isEmpty()) {
        return;
    }
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.setClipRect(QRectF((cell + QPointF(shown.topLeft())) / dpr, QSizeF(shown.size()) / dpr), Qt::IntersectClip);
    painter.drawImage(QRectF((cell + scaled.topLeft()) / dpr, scaled.size() / dpr), images.white);
    painter.restore();
}

void AnnotationLayerCache::dropPending()
{
    ready_->awaited = 0;
    if (pending_) {
        pending_->build->dropped = true;
        pending_.reset();
    }
}

void AnnotationLayerCache::clear()
{
    layer_.reset();
    shownDirectly_ = false;
    dropPending();
}

} // namespace vardek::pdf_annotations
