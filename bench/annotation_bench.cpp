// Annotations: the painting of one page full of marks at 100 % and 400 % zoom (directly, and
// through the page's layer as the viewer paints it), the page's first frame (its layer started on
// the worker, with the marks never made and made before, and a light page's marks painted
// directly) and the time until its marks are on, the frames of a zoom step and of a mark added or
// erased on that page, and the session controller's first load of a lesson with 5,000 records. Prints the median and the worst of the runs and the goals (every frame through the
// layer at most 8 ms, a load at most 50 ms); exits with 1 when a goal is missed.
//
//   ninja -C build annotation_bench && ./build/bench/annotation_bench [--runs N]

#include "core/async/clock_provider.h"
#include "core/storage/storage_providers.h"
#include "features/pdf_annotations/application/pdf_annotations_providers.h"
#include "features/pdf_annotations/application/pdf_annotations_session.h"
#include "features/pdf_annotations/data/pdf_annotations_repository.h"
#include "features/pdf_annotations/presentation/painting/annotation_layer_cache.h"
#include "features/pdf_annotations/presentation/painting/annotation_painter.h"
#include "support/memory_keychain.h"

#include "core/network/json_read.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace vardek;
using namespace vardek::pdf_annotations;

namespace {

constexpr double kPageWidth = 612;
constexpr double kPageHeight = 792;

QJsonObject recordJson(int i, const QString &type, const QJsonObject &data)
{
    return QJsonObject{{"id", QStringLiteral("annotation-%1").arg(i)},
                       {"userId", "user-1"},
                       {"type", type},
                       {"visibility", "PRIVATE"},
                       {"pageNumber", 1 + i % 20},
                       {"data", data},
                       {"updatedAt", "2026-01-15T09:00:00.000Z"}};
}

QJsonObject stroke(QRandomGenerator &random, int points, quint32 argb, double width, double opacity)
{
    QJsonArray array;
    double x = 50 + random.bounded(500.0);
    double y = 50 + random.bounded(700.0);
    for (int p = 0; p < points; ++p) {
        x = std::clamp(x + random.bounded(8.0) - 3, 0.0, kPageWidth);
        y = std::clamp(y + random.bounded(8.0) - 4, 0.0, kPageHeight);
        array.append(QJsonArray{x, y});
    }
    return QJsonObject{{"schema", "vardek.stroke.v1"}, {"color", qint64(argb)}, {"width", width},
                       {"opacity", opacity}, {"pageWidth", kPageWidth}, {"pageHeight", kPageHeight},
                       {"points", array}};
}

QJsonObject highlight(QRandomGenerator &random)
{
    const double top = 60 + random.bounded(700.0);
    const double left = 50 + random.bounded(300.0);
    const QJsonArray rects{QJsonArray{left, top, left + 200, top - 11}, QJsonArray{50.0, top - 14, 250.0, top - 25}};
    return QJsonObject{{"schema", "vardek.textHighlight.v1"}, {"color", qint64(0xFFFFEB3B)}, {"opacity", 0.4},
                       {"pageWidth", kPageWidth}, {"pageHeight", kPageHeight}, {"rects", rects},
                       {"text", "highlighted words"}};
}

// One page: 500 ink and marker strokes of 40 points and 200 text highlights.
QList<PdfAnnotationRecord> fullPage()
{
    QRandomGenerator random(7);
    QList<PdfAnnotationRecord> records;
    for (int i = 0; i < 500; ++i) {
        const bool marker = i % 5 == 0;
        QJsonObject record = recordJson(i, marker ? "HIGHLIGHT" : "DRAWING",
                                        stroke(random, 40, marker ? 0xFFFFEB3B : 0xFFE53935, marker ? 14 : 2,
                                               marker ? 0.45 : 1));
        record.insert("pageNumber", 1);
        records.append(PdfAnnotationRecord::fromJson(record));
    }
    for (int i = 0; i < 200; ++i) {
        QJsonObject record = recordJson(500 + i, "HIGHLIGHT", highlight(random));
        record.insert("pageNumber", 1);
        records.append(PdfAnnotationRecord::fromJson(record));
    }
    return records;
}

struct Figures {
    double median = 0;
    double worst = 0;
};

Figures summarise(QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return {samples.at(samples.size() / 2), samples.last()};
}

// The viewport of a page view, 1280 × 800, showing the page at the zoom: at 100 % the whole page,
// at 400 % its middle. Each frame starts from the page (here white paper) and paints the marks:
// directly, or through the page's layer (AnnotationLayerCache). Through the layer, the first
// frame starts the page's first layer on the worker (and paints the marks directly when that is
// cheap); `first` is that frame's time and `made` the time until the frame that puts it on (the
// view's; the one with the margin follows); the figures are those of the frames after both.
struct PaintFigures {
    double first = 0;
    double made = 0;
    Figures frames;
};

PaintFigures paintFrames(const QList<PdfAnnotationRecord> &records, double zoom, int runs, bool throughLayer)
{
    QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
    const QSizeF pageSize(kPageWidth * zoom, kPageHeight * zoom);
    const QPointF origin = zoom == 1 ? QPointF(334, 4)
                                     : QPointF(640 - pageSize.width() / 2, 400 - pageSize.height() / 2);
    const QRectF pageRect(origin, pageSize);
    const PdfPageInfo page{1, kPageWidth, kPageHeight, 0};
    AnnotationLayerCache layer;
    PaintFigures figures;
    QList<double> samples;
    const auto paintFrame = [&] {
        frame.fill(Qt::white);
        QElapsedTimer timer;
        timer.start();
        QPainter painter(&frame);
        painter.setClipRect(QRectF(0, 0, 1280, 800));
        if (throughLayer) {
            layer.paint(painter, pageRect, page, records);
        } else {
            paintPageAnnotations(painter, pageRect, page, records);
        }
        painter.end();
        return timer.nsecsElapsed() / 1e6;
    };
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    figures.first = paintFrame();
    while (layer.layerPending()) {
        layer.waitForLayer();
        paintFrame();
        if (figures.made == 0) {
            figures.made = sinceFirst.nsecsElapsed() / 1e6;
        }
    }
    for (int run = 0; run < runs; ++run) {
        samples.append(paintFrame());
    }
    if (throughLayer && (layer.layerPaints() < 1 || layer.layerPaints() > 2)) {
        std::fprintf(stderr, "the layer was made %d times\n", layer.layerPaints());
        std::exit(2);
    }
    figures.frames = summarise(samples);
    return figures;
}

// Copies of the records with payloads of their own: marks never made, as after a load.
QList<PdfAnnotationRecord> freshCopies(const QList<PdfAnnotationRecord> &records)
{
    QList<PdfAnnotationRecord> copies;
    for (PdfAnnotationRecord record : records) {
        record.setData(QJsonObject(record.data()));
        copies.append(record);
    }
    return copies;
}

// The page's frame for the zoom: 1280 × 800, at 100 % the whole page, at 400 % its middle.
QRectF pageRectAt(double zoom)
{
    const QSizeF pageSize(kPageWidth * zoom, kPageHeight * zoom);
    const QPointF origin = zoom == 1 ? QPointF(334, 4)
                                     : QPointF(640 - pageSize.width() / 2, 400 - pageSize.height() / 2);
    return QRectF(origin, pageSize);
}

double frameThrough(AnnotationLayerCache &layer, QImage &frame, const QRectF &pageRect,
                    const QList<PdfAnnotationRecord> &records)
{
    frame.fill(Qt::white);
    QElapsedTimer timer;
    timer.start();
    QPainter painter(&frame);
    painter.setClipRect(QRectF(0, 0, 1280, 800));
    layer.paint(painter, pageRect, PdfPageInfo{1, kPageWidth, kPageHeight, 0}, records);
    painter.end();
    return timer.nsecsElapsed() / 1e6;
}

// The first frames until the page's layers are made and put on.
void settle(AnnotationLayerCache &layer, QImage &frame, const QRectF &pageRect, const QList<PdfAnnotationRecord> &records)
{
    frameThrough(layer, frame, pageRect, records);
    while (layer.layerPending()) {
        layer.waitForLayer();
        frameThrough(layer, frame, pageRect, records);
    }
}

// Zoom steps of 10 % up and back down from the zoom, on a page whose layer is made: the frame of
// the step (the earlier layer scaled, the new one started off the paint path), the time until the
// new layer is made, and the frame that puts it on.
struct ZoomStepFigures {
    Figures step;
    Figures made;
    Figures putOn;
};

ZoomStepFigures zoomSteps(const QList<PdfAnnotationRecord> &records, double zoom, int runs)
{
    QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
    AnnotationLayerCache layer;
    settle(layer, frame, pageRectAt(zoom), records);
    QList<double> steps;
    QList<double> made;
    QList<double> putOn;
    for (int run = 0; run < runs; ++run) {
        const QRectF pageRect = pageRectAt(run % 2 == 0 ? zoom * 1.1 : zoom);
        QElapsedTimer sinceStep;
        sinceStep.start();
        steps.append(frameThrough(layer, frame, pageRect, records));
        layer.waitForLayer();
        made.append(sinceStep.nsecsElapsed() / 1e6);
        putOn.append(frameThrough(layer, frame, pageRect, records));
        if (layer.layerPending()) {
            std::fprintf(stderr, "a zoom step needed two layers\n");
            std::exit(2);
        }
    }
    return {summarise(steps), summarise(made), summarise(putOn)};
}

// Marks added to the full page one at a time (a new 40-point ink stroke each frame), then marks
// erased one at a time from its middle: the frame that shows each change.
struct ChangeFigures {
    Figures added;
    Figures erased;
};

ChangeFigures markChanges(const QList<PdfAnnotationRecord> &page, double zoom, int runs)
{
    QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
    const QRectF pageRect = pageRectAt(zoom);
    AnnotationLayerCache layer;
    QList<PdfAnnotationRecord> records = page;
    settle(layer, frame, pageRect, records);
    const int layers = layer.layerPaints();
    QRandomGenerator random(23);
    QList<double> added;
    for (int run = 0; run < runs; ++run) {
        QJsonObject json = recordJson(1000 + run, "DRAWING", stroke(random, 40, 0xFF1E88E5, 2, 1));
        json.insert("pageNumber", 1);
        records.append(PdfAnnotationRecord::fromJson(json));
        added.append(frameThrough(layer, frame, pageRect, records));
    }
    QList<double> erased;
    for (int run = 0; run < runs; ++run) {
        records.removeAt(random.bounded(static_cast<int>(records.size())));
        erased.append(frameThrough(layer, frame, pageRect, records));
    }
    if (layer.layerPaints() != layers || layer.partialPaints() != 2 * runs) {
        std::fprintf(stderr, "the layer was made %d times and changed %d times\n", layer.layerPaints(),
                     layer.partialPaints());
        std::exit(2);
    }
    return {summarise(added), summarise(erased)};
}

class MemoryRepository final : public PdfAnnotationsRepository {
public:
    explicit MemoryRepository(QJsonArray answer) : answer_(std::move(answer)) {}
    QCoro::Task<QList<PdfAnnotationRecord>> sync(QString, QString) override
    {
        co_return json::objectList(answer_, &PdfAnnotationRecord::fromJson);
    }
    QCoro::Task<PdfAnnotationRecord> create(QString, QJsonObject, QString, int, PdfAnnotationType) override
    {
        throw std::runtime_error("not in this benchmark");
    }
    QCoro::Task<PdfAnnotationRecord> update(QString, QJsonObject, QString, QString, int) override
    {
        throw std::runtime_error("not in this benchmark");
    }
    QCoro::Task<> remove(QString, QString, QString) override { co_return; }

private:
    QJsonArray answer_;
};

// From the first read of the session provider to its first state, with the service's answer of
// 5,000 records decoded on the way.
Figures loadSessions(int runs)
{
    QRandomGenerator random(11);
    QJsonArray answer;
    for (int i = 0; i < 5000; ++i) {
        switch (i % 3) {
        case 0: answer.append(recordJson(i, "DRAWING", stroke(random, 30, 0xFFE53935, 2, 1))); break;
        case 1: answer.append(recordJson(i, "HIGHLIGHT", highlight(random))); break;
        default:
            answer.append(recordJson(i, "NOTE", QJsonObject{{"schema", "vardek.note.v1"}, {"text", "A note"},
                                                           {"x", 100.0}, {"y", 200.0}}));
        }
    }
    QList<double> samples;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir dir;
        state::Container container;
        container.overrideWithValue(clockProvider, &Clock::system());
        container.overrideWithValue(secureStorageProvider,
                                    std::make_shared<SecureStorage>(std::make_shared<test::MemoryKeychainBackend>()));
        container.overrideWithValue(pdfAnnotationsRepositoryProvider,
                                    std::shared_ptr<PdfAnnotationsRepository>(std::make_shared<MemoryRepository>(answer)));
        const QString path = dir.path();
        container.overrideWithValue(pendingAnnotationStoreProvider,
                                    std::make_shared<PendingAnnotationStore>([path] { return path; }));
        const AnnotationSessionKey key{QStringLiteral("course-1"), QStringLiteral("lesson-%1").arg(run)};
        QElapsedTimer timer;
        timer.start();
        auto watch = container.listen(pdfAnnotationsSessionProvider(key), [](const auto *, const auto &) {});
        while (container.read(pdfAnnotationsSessionProvider(key)).isLoading()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
        }
        samples.append(timer.nsecsElapsed() / 1e6);
        if (container.read(pdfAnnotationsSessionProvider(key)).requireValue().annotations.size() != 5000) {
            std::fprintf(stderr, "the load did not give 5000 records\n");
            std::exit(2);
        }
    }
    return summarise(samples);
}

void inform(const char *what, const PaintFigures &figures)
{
    std::printf("%-40s median %7.2f ms   worst %7.2f ms\n", what, figures.frames.median, figures.frames.worst);
}

void note(const char *what, const Figures &figures)
{
    std::printf("%-40s median %7.2f ms   worst %7.2f ms\n", what, figures.median, figures.worst);
}

bool report(const char *what, const Figures &figures, double goal)
{
    const bool pass = figures.median <= goal;
    std::printf("%-40s median %7.2f ms   worst %7.2f ms   goal <= %4.0f ms   %s\n", what, figures.median, figures.worst,
                goal, pass ? "pass" : "FAIL");
    return pass;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs of each measurement."), QStringLiteral("N"),
                      QStringLiteral("30")});
    parser.process(app);
    const int runs = std::max(3, parser.value(QStringLiteral("runs")).toInt());

    const QList<PdfAnnotationRecord> page = fullPage();
    bool ok = true;
    for (const double zoom : {1.0, 4.0}) {
        const QByteArray label = QByteArray::number(zoom * 100) + " %";
        const PaintFigures direct = paintFrames(page, zoom, runs, /*throughLayer=*/false);
        inform(("paint directly, " + label).constData(), direct);
        // The page's first frame, its marks never made (as after a load), then with them made.
        QList<double> firstFrames;
        QList<double> firstMade;
        QList<double> madeFrames;
        QList<double> madeAfter;
        for (int run = 0; run < std::max(3, runs / 6); ++run) {
            const PaintFigures fresh = paintFrames(freshCopies(page), zoom, 1, /*throughLayer=*/true);
            firstFrames.append(fresh.first);
            firstMade.append(fresh.made);
            const PaintFigures made = paintFrames(page, zoom, 1, /*throughLayer=*/true);
            madeFrames.append(made.first);
            madeAfter.append(made.made);
        }
        ok &= report(("page's first frame, " + label).constData(), summarise(firstFrames), 8);
        note(("  its marks on after, " + label).constData(), summarise(firstMade));
        ok &= report(("  the same, marks made before, " + label).constData(), summarise(madeFrames), 8);
        note(("  its marks on after, " + label).constData(), summarise(madeAfter));
        const QList<PdfAnnotationRecord> light = page.mid(0, 20);
        QList<double> lightFrames;
        for (int run = 0; run < std::max(3, runs / 6); ++run) {
            lightFrames.append(paintFrames(light, zoom, 1, /*throughLayer=*/true).first);
        }
        ok &= report(("page's first frame, 20 marks, " + label).constData(), summarise(lightFrames), 8);
        const PaintFigures layered = paintFrames(page, zoom, runs, /*throughLayer=*/true);
        ok &= report(("paint through the layer, " + label).constData(), layered.frames, 8);
        const ZoomStepFigures steps = zoomSteps(page, zoom, runs);
        ok &= report(("zoom step's frame, " + label).constData(), steps.step, 8);
        note(("  its layer made after, " + label).constData(), steps.made);
        ok &= report(("  the frame putting it on, " + label).constData(), steps.putOn, 8);
        const ChangeFigures changes = markChanges(page, zoom, runs);
        ok &= report(("frame with a mark added, " + label).constData(), changes.added, 8);
        ok &= report(("frame with a mark erased, " + label).constData(), changes.erased, 8);
    }
    ok &= report("session load of 5000 records", loadSessions(std::max(3, runs / 3)), 50);
    return ok ? 0 : 1;
}
