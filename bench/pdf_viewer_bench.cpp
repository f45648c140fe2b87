// pdf_viewer_bench: a 100 MB PDF (generated: a title page of text, then pages of text with
// incompressible images, as a handbook of scans or photographs) served by
// the range-serving fake on loopback from a child process, opened in the secure document viewer.
// Measures the time and the bytes read until the first page image is painted, beside the same
// file opened from local disk with QPdfDocument, and the memory (VmRSS) with the document open and
// scrolled through 50 pages; and, on a dense page (about 4,000 characters, opened from memory), the
// time to a word selection and to a line selection against the time to every character's box.
// Prints the figures and the goals; exits with 1 when one is missed.
//
//   ninja -C build pdf_viewer_bench && ./build/bench/pdf_viewer_bench [--runs N] [--no-selection] [--poll]
//
// --no-selection leaves out the dense page (its every-character figure takes half a minute);
// --poll waits by polling the event loop instead of sleeping in it (see pollingWaits).

#include "bench_goals.h"
#include "core/pdf/pdf_byte_range.h"
#include "pdf/pdf_engine.h"
#include "pdf/secure_document_viewer.h"
#include "support/await.h"
#include "support/demo_pdfs.h"
#include "support/fake_range_server.h"

#include <QApplication>
#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPdfDocument>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kPages = 100;
constexpr qint64 kImageBytesPerPage = 3'000'000;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// The child: makes the file (once) and serves it until stdin closes.
int serve(const QString &path)
{
    if (!QFile::exists(path)) {
        const QByteArray bytes = vardek::test::makeDemoPdf(
            vardek::test::DemoPdfRecipe{QStringLiteral("Benchmark handbook"), kPages, 20, kImageBytesPerPage, false, 1});
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            return 2;
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return 2;
    }
    uchar *mapped = file.map(0, file.size());
    vardek::test::FakeRangeServer server;
    server.addDocument("/doc.pdf", QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), file.size()));
    if (!server.listen()) {
        return 2;
    }
    std::printf("port %d size %lld\n", server.port(), static_cast<long long>(file.size()));
    std::fflush(stdout);
    QSocketNotifier notifier(0, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, qApp, [&] {
        char buffer[64];
        if (::read(0, buffer, sizeof buffer) <= 0) {
            QCoreApplication::quit();
        }
    });
    return QCoreApplication::exec();
}

// With --poll the waits poll the event loop without sleeping (as the figures before this option
// were taken): no thread has to be woken for the main loop to go on, which flatters every step
// that hands work between threads.
bool &pollingWaits()
{
    static bool polling = false;
    return polling;
}

// Runs the event loop until the condition holds, blocking between events as the application's
// own loop does. A condition that no event changes (the engine thread's queue) is looked at every
// `pollMs`.
template <typename Condition>
bool waitFor(Condition condition, int ms = 60000, int pollMs = 0)
{
    QElapsedTimer timer;
    timer.start();
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(ms);
    QTimer poll;
    if (pollMs > 0) {
        poll.start(pollMs);
    }
    while (!condition()) {
        if (timer.elapsed() > ms) {
            return false;
        }
        if (pollingWaits()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        } else {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }
    return true;
}

// The value of a task, waited for by waitFor.
template <typename T>
T awaitInLoop(QCoro::Task<T> task)
{
    const vardek::SharedFuture<T> future = vardek::share(std::move(task));
    if (!waitFor([&future] { return future.isReady(); })) {
        throw vardek::test::AwaitTimeout();
    }
    return future.await_resume();
}

struct Run {
    double firstPageMs = 0;
    qint64 bytesBefore = 0;
    int requestsBefore = 0;
};

struct DenseSelection {
    int characters = 0;
    double wordMs = 0;      // double click on a fresh document: its page text included
    int wordCalls = 0;      // QtPdf text calls it made
    double lineMs = 0;      // then the third click of a triple click on the same word
    int lineCalls = 0;
    double everyBoxMs = 0;  // every character's box, one call each (what selection cost before)
};

// Where the first page's time goes, step by step, without the viewer: the reader's probe (HEAD,
// and GET "bytes=0-0" when the HEAD gives no length), the first block, the engine's open (the
// blocks it asks for besides the first) and the first page's image.
struct Stages {
    double probeMs = 0;
    int probeRequests = 0;
    double firstBlockMs = 0;
    double engineOpenMs = 0;
    int engineOpenBlocks = 0;
    double renderMs = 0;
    int renderBlocks = 0;
    // One more block nobody has asked for yet, read through the cache: what each block of the
    // engine's open costs in the network alone (the rest of the open is the engine's parsing).
    double coldBlockMs = 0;
};

Stages measureStages(const QString &url, vardek::PdfAuthorizedRangeSession::HeadersProvider headers, QSize pixels)
{
    Stages stages;
    auto reader = vardek::PdfAuthorizedRangeSession::create(QUrl(url), std::move(headers), std::chrono::seconds(30));
    QElapsedTimer timer;
    timer.start();
    awaitInLoop(reader->open());
    stages.probeMs = timer.nsecsElapsed() / 1e6;
    stages.probeRequests = static_cast<int>(reader->requestCount());
    timer.restart();
    auto buffer = std::make_shared<QByteArray>(1, '\0');
    awaitInLoop(reader->cache().read(buffer, 0, 1));
    stages.firstBlockMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    const auto document = awaitInLoop(vardek::pdf::PdfEngine::instance().open(reader->sharedCache(), QStringLiteral("stages"), [] {}));
    stages.engineOpenMs = timer.nsecsElapsed() / 1e6;
    stages.engineOpenBlocks = reader->cache().storedBlockCount() - 1;
    timer.restart();
    awaitInLoop(document->render(0, pixels));
    stages.renderMs = timer.nsecsElapsed() / 1e6;
    stages.renderBlocks = reader->cache().storedBlockCount() - 1 - stages.engineOpenBlocks;
    const qint64 spare = reader->cache().length() / 2 / vardek::PdfRangeBlockCache::kBlockSize *
                         vardek::PdfRangeBlockCache::kBlockSize;
    timer.restart();
    awaitInLoop(reader->cache().read(buffer, spare, 1));
    stages.coldBlockMs = timer.nsecsElapsed() / 1e6;
    document->close();
    reader->close();
    return stages;
}

std::shared_ptr<vardek::pdf::PdfEngineDocument> openFromMemory(const QByteArray &bytes)
{
    auto cache = std::make_shared<vardek::PdfRangeBlockCache>(
        [bytes](qint64 first, qint64 last) -> QCoro::Task<QByteArray> { co_return bytes.mid(first, last - first + 1); },
        bytes.size());
    return vardek::test::await(vardek::pdf::PdfEngine::instance().open(cache, QStringLiteral("dense"), [] {}),
                               std::chrono::seconds(60));
}

DenseSelection measureDenseSelection()
{
    using vardek::test::await;
    const QByteArray pdf =
        vardek::test::makeDemoPdf(vardek::test::DemoPdfRecipe{QStringLiteral("Dense"), 1, 32, 0, true});
    DenseSelection result;
    // Where a word in the middle of the page is (asked on a document of its own).
    QPointF point;
    {
        const auto probe = openFromMemory(pdf);
        const auto text = await(probe->pageText(0));
        result.characters = text->characterCount();
        const int word = static_cast<int>(text->fullText.indexOf(QLatin1Char(' '), text->characterCount() / 2)) + 1;
        point = await(probe->characterBoxes(0, word + 1, word + 2)).first().center();
        probe->close();
    }
    const auto document = openFromMemory(pdf);
    QElapsedTimer timer;
    timer.start();
    await(document->wordAt(0, point));
    result.wordMs = timer.nsecsElapsed() / 1e6;
    result.wordCalls = document->engineTextCalls();
    timer.restart();
    await(document->lineAt(0, point));
    result.lineMs = timer.nsecsElapsed() / 1e6;
    result.lineCalls = document->engineTextCalls() - result.wordCalls;
    document->close();

    const auto every = openFromMemory(pdf);
    timer.restart();
    await(every->characterBoxes(0, 0, result.characters), std::chrono::minutes(5));
    result.everyBoxMs = timer.nsecsElapsed() / 1e6;
    every->close();
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (argc >= 3 && QByteArray(argv[1]) == "--serve") {
        // QPdfWriter needs the GUI application (fonts).
        QGuiApplication app(argc, argv);
        return serve(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    int runs = 7;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < args.size()) {
        runs = std::max(1, args.at(at + 1).toInt());
    }

    const QString path =
        QDir::temp().filePath(QStringLiteral("vardek-pdf-bench-%1-%2-title.pdf").arg(kPages).arg(kImageBytesPerPage));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), path});
    if (!child.waitForReadyRead(300000)) {
        out() << "The serving child did not start.\n";
        return 2;
    }
    const QList<QByteArray> banner = child.readLine().trimmed().split(' ');
    const int port = banner.value(1).toInt();
    const qint64 size = banner.value(3).toLongLong();
    out() << "Document: " << kPages << " pages, " << QString::number(size / 1048576.0, 'f', 1) << " MiB, served on 127.0.0.1:"
          << port << Qt::endl;

    // Local disk: QPdfDocument from the file, the first page rendered at the viewer's size. Each
    // viewer run below is paired with one of these, timed just before it with the engine idle, so
    // both sides of the comparison see the machine in the same state.
    QList<double> localMs;
    QList<double> localOpenMs; // the part of it before the render (load and the page's size)
    QSize firstPagePixels;
    auto openFromDisk = [&] {
        QElapsedTimer timer;
        timer.start();
        QPdfDocument document;
        document.load(path);
        const QSizeF points = document.pagePointSize(0);
        const QSize pixels = (points * (900 - 2 * 180) / points.width()).toSize();
        const double openMs = timer.nsecsElapsed() / 1e6;
        const QImage image = document.render(0, pixels);
        firstPagePixels = image.size();
        return std::pair{openMs, timer.nsecsElapsed() / 1e6};
    };
    openFromDisk(); // the page's size for the steps below, and the engine's first use in the process

    const bool selection = !args.contains(QStringLiteral("--no-selection"));
    pollingWaits() = args.contains(QStringLiteral("--poll"));
    const DenseSelection dense = selection ? measureDenseSelection() : DenseSelection{};
    if (selection) {
        out() << "Dense page (" << dense.characters << " characters): word selection "
              << QString::number(dense.wordMs, 'f', 1) << " ms (" << dense.wordCalls << " engine text calls, the page text included), then line selection (the third click) "
              << QString::number(dense.lineMs, 'f', 1) << " ms (" << dense.lineCalls << " calls); every character's box "
              << QString::number(dense.everyBoxMs / 1000, 'f', 1) << " s" << Qt::endl;
    } else {
        out() << "Dense page: not measured (--no-selection)" << Qt::endl;
    }

    QWidget window;
    window.resize(900, 800);
    window.show();
    const auto headers = []() -> QCoro::Task<vardek::PdfHeaders> {
        co_return vardek::PdfHeaders{{"Authorization", "Bearer bench"}};
    };
    const QString url = QStringLiteral("http://127.0.0.1:%1/doc.pdf").arg(port);

    {
        // Step by step (the median run of each step).
        QList<Stages> all;
        for (int i = 0; i < runs; ++i) {
            all.append(measureStages(url, headers, firstPagePixels));
            waitFor([] { return vardek::pdf::PdfEngine::instance().pendingJobs() == 0; }, 60000, 5);
        }
        auto median = [&all](auto field) {
            QList<double> values;
            for (const Stages &s : all) {
                values.append(field(s));
            }
            std::sort(values.begin(), values.end());
            return QString::number(values.at(values.size() / 2), 'f', 1);
        };
        const Stages &last = all.last();
        out() << "Steps without the viewer (median of " << runs << "): probe " << median([](const Stages &s) { return s.probeMs; })
              << " ms (" << last.probeRequests << " requests), first block " << median([](const Stages &s) { return s.firstBlockMs; })
              << " ms, engine open " << median([](const Stages &s) { return s.engineOpenMs; }) << " ms (" << last.engineOpenBlocks
              << " more blocks), first page image " << median([](const Stages &s) { return s.renderMs; }) << " ms ("
              << last.renderBlocks << " more blocks); a block alone " << median([](const Stages &s) { return s.coldBlockMs; })
              << " ms" << Qt::endl;
    }
    QList<Run> results;
    for (int i = 0; i < runs; ++i) {
        const auto [localOpen, local] = openFromDisk();
        localOpenMs.append(localOpen);
        localMs.append(local);
        Run run;
        QElapsedTimer timer;
        bool painted = false;
        vardek::pdf::SecureDocumentViewerOptions options;
        options.url = url;
        options.headersProvider = headers;
        options.onViewerReady = [&](vardek::pdf::PdfPageView *view) {
            QObject::connect(view, &vardek::pdf::PdfPageView::pagePainted, view, [&, view](int page) {
                if (page == 1 && !painted) {
                    painted = true;
                    run.firstPageMs = timer.nsecsElapsed() / 1e6;
                }
            });
        };
        timer.start();
        auto *viewer = new vardek::pdf::SecureDocumentViewer(options, &window);
        viewer->setGeometry(window.rect());
        viewer->show();
        if (!waitFor([&] { return painted; })) {
            out() << "The first page was not painted.\n";
            return 2;
        }
        run.bytesBefore = viewer->reader()->bytesReceived();
        run.requestsBefore = static_cast<int>(viewer->reader()->requestCount());
        results.append(run);
        if (i + 1 < runs) {
            delete viewer;
            waitFor([] { return vardek::pdf::PdfEngine::instance().pendingJobs() == 0; }, 60000, 5);
            continue;
        }
        // The last run: scroll through 50 pages, each painted, then measure the memory.
        vardek::pdf::PdfPageView *view = viewer->pageView();
        QElapsedTimer scroll;
        scroll.start();
        int lastPainted = 1;
        QObject::connect(view, &vardek::pdf::PdfPageView::pagePainted, view,
                         [&](int page) { lastPainted = std::max(lastPainted, page); });
        for (int page = 2; page <= 50; ++page) {
            view->goToPage(page);
            if (!waitFor([&] { return lastPainted >= page; })) {
                out() << "Page " << page << " was not painted.\n";
                break;
            }
        }
        const double scrollSeconds = scroll.nsecsElapsed() / 1e9;
        const double rss = vardek::bench::rssMegabytes();
        const double cacheMb = view->cachedImageBytes() / 1048576.0;
        const double readMb = viewer->reader()->bytesReceived() / 1048576.0;
        out() << "Scrolled through 50 pages in " << QString::number(scrollSeconds, 'f', 1) << " s: read "
              << QString::number(readMb, 'f', 1) << " MiB of " << QString::number(size / 1048576.0, 'f', 1)
              << " MiB, page images " << QString::number(cacheMb, 'f', 1) << " MiB, VmRSS "
              << QString::number(rss, 'f', 0) << " MB\n";

        std::sort(localMs.begin(), localMs.end());
        std::sort(localOpenMs.begin(), localOpenMs.end());
        QList<double> firstMs;
        qint64 maxBytes = 0;
        for (const Run &r : results) {
            firstMs.append(r.firstPageMs);
            maxBytes = std::max(maxBytes, r.bytesBefore);
        }
        std::sort(firstMs.begin(), firstMs.end());
        const double medianFirst = firstMs.at(firstMs.size() / 2);
        const double medianLocal = localMs.at(localMs.size() / 2);
        out() << "First page painted (median of " << runs << "): " << QString::number(medianFirst, 'f', 1)
              << " ms over loopback, " << QString::number(medianLocal, 'f', 1) << " ms from local disk (open "
              << QString::number(localOpenMs.at(localOpenMs.size() / 2), 'f', 1) << " ms, then the image; "
              << firstPagePixels.width() << "×" << firstPagePixels.height() << " px); read before it: "
              << QString::number(maxBytes / 1048576.0, 'f', 2) << " MiB in " << results.last().requestsBefore
              << " requests\n";

        bool ok = true;
        auto goal = [&](const QString &text, bool met) {
            out() << (met ? "  pass  " : "  FAIL  ") << text << '\n';
            ok = ok && met;
        };
        goal(QStringLiteral("first page at most 150 ms"), medianFirst <= 150);
        goal(QStringLiteral("at most 4 MiB read before it"), maxBytes <= 4 * 1048576);
        goal(QStringLiteral("at most twice the local-disk time"), medianFirst <= 2 * medianLocal);
        goal(QStringLiteral("at most 250 MB VmRSS after 50 pages"), rss <= 250);
        goal(QStringLiteral("page images within 100 MiB"), cacheMb <= 100);
        if (selection) {
            goal(QStringLiteral("word and line selection on a dense page within 150 ms each"),
                 dense.wordMs <= 150 && dense.lineMs <= 150);
        }
        out().flush();
        delete viewer;
        child.closeWriteChannel();
        child.waitForFinished(5000);
        return ok ? 0 : 1;
    }
    return 0;
}
