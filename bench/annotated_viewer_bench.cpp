// The annotated document viewer as a whole: the real viewer (vardek_pdf) over a 12-page PDF served
// by the range-serving fake, its session loaded from the fake provider service with one page full
// of marks (500 ink and marker strokes of 40 points, 200 text highlights; so are pages 4 to 12).
// Measures a full frame of the page view (page images, marks through their layer, the e-mail
// stamp) at 100 % and 400 % zoom, with and without the marks, the frame right after a zoom step of
// 10 %, and the first frame of a page scrolled into view for the first time, its marks never made
// (and the time until they are on); the highlighter's page-text warm-up (three pages); and the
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

QList<QJsonObject> pageFullOfMarks(const QString &userId, int page);

// The marked pages: page 1 and pages 4 to 12, each with a page full of marks of its own.
QList<QJsonObject> pagesFullOfMarks(const QString &userId)
{
    QList<QJsonObject> records;
    for (const int page : {1, 4, 5, 6, 7, 8, 9, 10, 11, 12}) {
        records.append(pageFullOfMarks(userId, page));
    }
    return records;
}

QList<QJsonObject> pageFullOfMarks(const QString &userId, int page)
{
    QRandomGenerator random(7 + page);
    QList<QJsonObject> records;
    for (int i = 0; i < 500; ++i) {
        QList<QPointF> points;
        QPointF p(random.bounded(500.0) + 50, random.bounded(700.0) + 50);
        for (int k = 0; k < 40; ++k) {
            p += QPointF(random.bounded(8.0) - 4, random.bounded(8.0) - 4);
            points.append(p);
        }
        const bool marker = i % 3 == 0;
        records.append(AnnotationsModule::record(QStringLiteral("s%1-%2").arg(page).arg(i), userId,
                                                 marker ? QStringLiteral("HIGHLIGHT") : QStringLiteral("DRAWING"), page,
                                                 AnnotationsModule::strokePayload(points, marker ? 0xFFFFEB3B : 0xFFE53935,
                                                                                  marker ? 14 : 2, marker ? 0.45 : 1)));
    }
    for (int i = 0; i < 200; ++i) {
        const double x = random.bounded(400.0) + 54;
        const double y = random.bounded(650.0) + 80;
        records.append(AnnotationsModule::record(
            QStringLiteral("h%1-%2").arg(page).arg(i), userId, QStringLiteral("HIGHLIGHT"), page,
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

// Waits until the marks' layers of the page are made and put on.
void settleMarks(AnnotatedDocumentViewer *viewer, int page)
{
    QDeadlineTimer deadline(20s);
    while (!deadline.hasExpired()) {
        while (viewer->annotationLayerPending(page) && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        viewer->pageView()->viewport()->repaint();
        if (!viewer->annotationLayerPending(page)) {
            return;
        }
    }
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
                               withMarks ? pagesFullOfMarks(app.student().id) : QList<QJsonObject>{});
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
                   && (!withMarks || viewer->sessionState().annotations.size() == 7000);
        });
        settle(viewer->pageView());
        return viewer;
    };

    bool ok = true;
    std::printf("annotated viewer, 1280 x 800, pages 1 and 4-12 with 500 strokes and 200 highlights each (%d runs)\n",
                runs);
    std::printf("%-34s %10s %10s %10s\n", "", "median ms", "worst ms", "goal ms");
    for (const bool withMarks : {false, true}) {
        AnnotatedDocumentViewer *viewer = open(withMarks);
        if (withMarks && viewer->sessionState().annotations.size() != 7000) {
            std::fprintf(stderr, "the session did not load\n");
            return 2;
        }
        for (const int zoom : {100, 400}) {
            viewer->pageView()->goToPage(1);
            settle(viewer->pageView());
            viewer->setZoomPercent(zoom);
            settle(viewer->pageView());
            if (withMarks) {
                settleMarks(viewer, 1);
            }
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
            if (withMarks) {
                // Zoom steps of 10 %: the frame right after the step (page images and marks
                // standing in, scaled, while their new ones are made), then back.
                QList<double> steps;
                for (int i = 0; i < std::min(runs, 10); ++i) {
                    viewer->setZoomPercent(i % 2 == 0 ? zoom + 10 : zoom);
                    steps.append(frameMs(viewer->pageView()));
                    settle(viewer->pageView());
                }
                const Figures z = figures(steps);
                std::printf("%-28s %4d %% %10.2f %10.2f %10s\n", "zoom step's frame", zoom, z.median, z.worst, "8");
                ok = ok && z.median <= 8;
                // Pages scrolled into view for the first time, full of marks never made: the
                // frame that shows each first (its image and marks' layer asked for, an earlier
                // image scaled or the paper meanwhile), and the time until its marks are on.
                QList<double> firsts;
                QList<double> marksOn;
                for (const int page : zoom == 100 ? QList<int>{4, 6, 8, 10, 12} : QList<int>{5, 7, 9, 11}) {
                    viewer->pageView()->goToPage(page);
                    QElapsedTimer since;
                    since.start();
                    firsts.append(frameMs(viewer->pageView()));
                    waitFor([viewer, page] { return !viewer->annotationLayerPending(page); });
                    marksOn.append(since.nsecsElapsed() / 1e6);
                    settle(viewer->pageView());
                    settleMarks(viewer, page);
                }
                const Figures first = figures(firsts);
                const Figures on = figures(marksOn);
                std::printf("%-28s %4d %% %10.2f %10.2f %10s\n", "a page's first frame", zoom, first.median, first.worst,
                            "8");
                std::printf("%-28s %4d %% %10.2f %10.2f %10s\n", "  its marks on after", zoom, on.median, on.worst, "");
                ok = ok && first.median <= 8;
            }
        }
        if (withMarks) {
            viewer->pageView()->goToPage(1);
            settle(viewer->pageView());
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
