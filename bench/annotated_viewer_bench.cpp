// The annotated document viewer as a whole: the real viewer (vardek_pdf) over a 12-page PDF served
// by the range-serving fake, its session loaded from the fake provider service with one page full
// of marks (500 ink and marker strokes of 40 points, 200 text highlights). Measures a full frame of
// the page view (page images, marks through their layer, the e-mail stamp) at 100 % and 400 %
// zoom, with and without the marks; the highlighter's page-text warm-up (three pages); and the
// commit of a one-line text highlight (character boxes asked of the engine, tight rectangles, the
// record shown). Prints medians and worst runs and the goals (a frame at most 8 ms, the warm-up
// at most 150 ms, a line's highlight shown within 150 ms); exits with 1 when one is missed.
//
//   ninja -C build annotated_viewer_bench && QT_QPA_PLATFORM=offscreen ./build/bench/annotated_viewer_bench [--runs N]

#include "core/state/providers.h"
#include "features/auth/domain/auth_state.h"
#include "features/pdf_annotations/application/pdf_annotations_providers.h"
#include "features/pdf_annotations/application/pdf_annotations_session.h"
#include "pdf/annotated_document_viewer.h"
#include "pdf/pdf_engine.h"
#include "pdf/pdf_page_view.h"
#include "support/annotations_module.h"
#include "support/await.h"
#include "support/demo_pdfs.h"
#include "support/fake_range_server.h"
#include "support/test_app.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

using namespace std::chrono_literals;
using namespace vardek;
using namespace vardek::pdf;
using namespace vardek::pdf_annotations;
using namespace vardek::test;

namespace {

const QString kCourse = QStringLiteral("bench-course");
const QString kLesson = QStringLiteral("bench-lesson");

QList<QJsonObject> pageFullOfMarks(const QString &userId)
{
    QRandomGenerator random(7);
    QList<QJsonObject> records;
    for (int i = 0; i < 500; ++i) {
        QList<QPointF> points;
        QPointF p(random.bounded(500.0) + 50, random.bounded(700.0) + 50);
        for (int k = 0; k < 40; ++k) {
            p += QPointF(random.bounded(8.0) - 4, random.bounded(8.0) - 4);
            points.append(p);
        }
        const bool marker = i % 3 == 0;
        records.append(AnnotationsModule::record(QStringLiteral("s%1").arg(i), userId,
                                                 marker ? QStringLiteral("HIGHLIGHT") : QStringLiteral("DRAWING"), 1,
                                                 AnnotationsModule::strokePayload(points, marker ? 0xFFFFEB3B : 0xFFE53935,
                                                                                  marker ? 14 : 2, marker ? 0.45 : 1)));
    }
    for (int i = 0; i < 200; ++i) {
        const double x = random.bounded(400.0) + 54;
        const double y = random.bounded(650.0) + 80;
        records.append(AnnotationsModule::record(
            QStringLiteral("h%1").arg(i), userId, QStringLiteral("HIGHLIGHT"), 1,
            AnnotationsModule::highlightPayload({{x, y + 11, x + 120, y}}, QStringLiteral("highlighted words"))));
    }
    return records;
}

struct Figures {
    double median = 0;
    double worst = 0;
};

Figures figures(QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return Figures{samples.at(samples.size() / 2), samples.last()};
}

void waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit = 30s)
{
    QDeadlineTimer deadline(limit);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The page view's frame, painted now.
double frameMs(PdfPageView *view)
{
    QElapsedTimer timer;
    timer.start();
    view->viewport()->repaint();
    return timer.nsecsElapsed() / 1e6;
}

// Waits until the page images for the current zoom are painted.
void settle(PdfPageView *view)
{
    int renders = -1;
    QDeadlineTimer deadline(20s);
    while (renders != view->renderCount() && !deadline.hasExpired()) {
        renders = view->renderCount();
        QDeadlineTimer quiet(300ms);
        while (!quiet.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs of each measurement."), QStringLiteral("N"),
                                  QStringLiteral("40"));
    parser.addOption(runsOption);
    parser.process(application);
    const int runs = std::max(3, parser.value(runsOption).toInt());

    TestApp app;
    auto &annotations = app.service.addModule<AnnotationsModule>();
    const QString dir = app.appData.path();
    auto store = std::make_shared<PendingAnnotationStore>([dir] { return dir; });
    app.container->overrideWithValue(pendingAnnotationStoreProvider, store);
    app.storeSession(app.student());
    app.authState();
    FakeRangeServer server;
    if (!server.listen()) {
        std::fprintf(stderr, "the range server did not listen\n");
        return 2;
    }
    server.addDocument("/bench.pdf", makeDemoPdf(DemoPdfRecipe{QStringLiteral("Bench"), 12, 36, 0}));

    QWidget window;
    window.resize(1280, 800);
    const auto open = [&](bool withMarks) {
        annotations.setRecords(kCourse, withMarks ? kLesson : kLesson + QStringLiteral("-bare"),
                               withMarks ? pageFullOfMarks(app.student().id) : QList<QJsonObject>{});
        DocumentViewerOptions options;
        options.courseId = kCourse;
        options.lessonId = withMarks ? kLesson : kLesson + QStringLiteral("-bare");
        options.documentUrl = server.url(QStringLiteral("/bench.pdf")).toString();
        options.authHeaders = []() -> QCoro::Task<PdfHeaders> { co_return PdfHeaders{{"Authorization", "Bearer b"}}; };
        options.onFullscreenChanged = [](bool) {};
        auto *viewer = new AnnotatedDocumentViewer(*app.container, options, Clock::system(), &window);
        viewer->setGeometry(0, 0, 1280, 800);
        viewer->show();
        window.show();
        waitFor([viewer, withMarks] {
            return viewer->pageView() && viewer->pageView()->isReady() && viewer->totalPages() == 12
                   && (!withMarks || viewer->sessionState().annotations.size() == 700);
        });
        settle(viewer->pageView());
        return viewer;
    };

    bool ok = true;
    std::printf("annotated viewer, 1280 x 800, page 1 with 500 strokes and 200 highlights (%d runs)\n", runs);
    std::printf("%-34s %10s %10s %10s\n", "", "median ms", "worst ms", "goal ms");
    for (const bool withMarks : {false, true}) {
        AnnotatedDocumentViewer *viewer = open(withMarks);
        if (withMarks && viewer->sessionState().annotations.size() != 700) {
            std::fprintf(stderr, "the session did not load\n");
            return 2;
        }
        for (const int zoom : {100, 400}) {
            viewer->setZoomPercent(zoom);
            settle(viewer->pageView());
            frameMs(viewer->pageView()); // the marks' layer is made here
            QList<double> samples;
            for (int i = 0; i < runs; ++i) {
                samples.append(frameMs(viewer->pageView()));
            }
            const Figures f = figures(samples);
            const char *label = withMarks ? "frame with marks" : "frame without marks";
            std::printf("%-28s %4d %% %10.2f %10.2f %10s\n", label, zoom, f.median, f.worst, withMarks ? "8" : "-");
            if (withMarks && f.median > 8) {
                ok = false;
            }
        }
        if (withMarks) {
            viewer->setZoomPercent(100);
            settle(viewer->pageView());
            // The highlighter's warm-up of the pages around the current one.
            QElapsedTimer timer;
            timer.start();
            viewer->selectTool(AnnotationTool::highlight);
            waitFor([viewer] { return viewer->pageTextCached(1) && viewer->pageTextCached(2); });
            const double warm = timer.nsecsElapsed() / 1e6;
            std::printf("%-34s %10.2f %10s %10s\n", "page-text warm-up (pages 1, 2)", warm, "", "150");
            ok = ok && warm <= 150;
            // A one-line highlight: from the commit to the record on screen.
            QList<double> commits;
            for (int i = 0; i < std::min(runs, 8); ++i) {
                const int before = static_cast<int>(viewer->sessionState().annotations.size());
                const auto text = await(viewer->pageView()->pageText(2 + i % 10));
                const int start = static_cast<int>(text->fullText.indexOf(QLatin1Char('\n'))) + 1 + (i / 10) * 70;
                viewer->pageView()->setTextSelection(2 + i % 10, start, start + 60);
                QElapsedTimer commit;
                commit.start();
                await(viewer->commitTextSelectionHighlight());
                waitFor([viewer, before] { return viewer->sessionState().annotations.size() > before; });
                commits.append(commit.nsecsElapsed() / 1e6);
            }
            const Figures c = figures(commits);
            std::printf("%-34s %10.2f %10.2f %10s\n", "one-line highlight shown", c.median, c.worst, "150");
            ok = ok && c.median <= 150;
        }
        delete viewer;
        waitFor([] { return PdfEngine::instance().pendingJobs() == 0; });
    }
    app.container.reset();
    await(store->whenWritten());
    std::printf("%s\n", ok ? "all goals met" : "a goal was missed");
    return ok ? 0 : 1;
}
