// The secure document viewer over real PDFs (made with QPdfWriter) served by the range-serving
// fake on loopback: opening through the engine thread, pages as they arrive, ranged reading, load
// generations (a changed address, a removed viewer), the two error views and retry, the progress
// debounce and page information, a close while the engine waits for bytes, multi-click selection,
// page painters.

#include "core/errors/snack_bar.h"
#include "core/widgets/documents/document_clipboard_guard.h"
#include "core/widgets/feedback/state_views.h"
#include "pdf/pdf_viewer_overlays.h"
#include "pdf/pdf_engine.h"
#include "pdf/pdf_page_view.h"
#include "pdf/secure_document_viewer.h"
#include "support/await.h"
#include "support/demo_pdfs.h"
#include "support/fake_range_server.h"
#include "support/manual_clock.h"

#include <QClipboard>
#include <QPainter>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace vardek;
using namespace vardek::pdf;
using namespace std::chrono_literals;
using vardek::test::await;
using vardek::test::FakeRangeServer;
using vardek::test::ManualClock;

namespace {

PdfAuthorizedRangeSession::HeadersProvider bearer()
{
    return []() -> QCoro::Task<PdfHeaders> { co_return PdfHeaders{{"Authorization", "Bearer demo"}}; };
}

const QByteArray &readingPdf()
{
    static const QByteArray bytes = test::makeDemoPdf(test::DemoPdfRecipe{QStringLiteral("Reading"), 12, 20, 0});
    return bytes;
}

const QByteArray &largePdf()
{
    static const QByteArray bytes =
        test::makeDemoPdf(test::DemoPdfRecipe{QStringLiteral("Large"), 10, 4, 2'000'000});
    return bytes;
}

const QStringList &shortLines()
{
    static const QStringList lines{QStringLiteral("Offer and acceptance form a contract"),
                                   QStringLiteral("Duty of care applies here")};
    return lines;
}

} // namespace

class TestSecureDocumentViewer : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeRangeServer> server_;
    std::unique_ptr<QWidget> window_;

    SecureDocumentViewer *makeViewer(SecureDocumentViewerOptions options, Clock &clock = Clock::system())
    {
        if (!options.headersProvider) {
            options.headersProvider = bearer();
        }
        auto *viewer = new SecureDocumentViewer(std::move(options), window_.get(), clock);
        viewer->setGeometry(0, 0, 900, 700);
        viewer->show();
        return viewer;
    }

    static bool isReady(SecureDocumentViewer *viewer)
    {
        return viewer->pageView() && viewer->pageView()->isReady();
    }

private slots:
    void init()
    {
        server_ = std::make_unique<FakeRangeServer>();
        QVERIFY(server_->listen());
        server_->addDocument("/reading.pdf", readingPdf());
        server_->addDocument("/large.pdf", largePdf());
        server_->addDocument("/short.pdf", test::makeShortTextPdf(shortLines()));
        server_->addDocument("/not-a-pdf.pdf", QByteArray(5000, 'x'));
        window_ = std::make_unique<QWidget>();
        window_->resize(900, 700);
        window_->show();
    }

    void cleanup()
    {
        window_.reset();
        QTRY_COMPARE(PdfEngine::instance().pendingJobs(), 0);
        server_.reset();
    }

    void opensAndShowsPagesAsTheyArriveWithoutFetchingTheWholeFile()
    {
        QVERIFY2(largePdf().size() > 4 * PdfRangeBlockCache::kBlockSize, QByteArray::number(largePdf().size()).constData());
        QList<int> painted;
        SecureDocumentViewerOptions options;
        options.url = server_->url(QStringLiteral("/large.pdf")).toString();
        options.pagePainters = {[&](QPainter &, const QRectF &rect, const PdfPageInfo &page) {
            QVERIFY(!rect.isEmpty());
            QCOMPARE(page.size, QSizeF(612, 792));
            painted.append(page.number);
        }};
        // What was there when the first page image was shown: its zoom, and the pages loaded.
        std::optional<double> firstZoom;
        QRectF firstPageRect;
        int loadedAtFirstImage = -1;
        options.onViewerReady = [&](PdfPageView *view) {
            QObject::connect(view, &PdfPageView::pagePainted, view, [&, view](int page) {
                if (page == 1 && !firstZoom) {
                    firstZoom = view->zoom();
                    firstPageRect = QRectF(view->documentToView(view->pageRects().first().topLeft()),
                                           view->pageRects().first().size() * view->zoom());
                    loadedAtFirstImage = view->document()->loadedPageCount();
                }
            });
        };
        auto *viewer = makeViewer(options);
        QTRY_VERIFY_WITH_TIMEOUT(isReady(viewer), 20000);
        QTRY_VERIFY(!painted.isEmpty());
        QCOMPARE(painted.first(), 1);
        QCOMPARE(viewer->pageInfo(), std::make_pair(1, 10));
        // The first page fits the width of the view it is shown in (900 px, margin 180), and no
        // other page's information is read before its image is up.
        QTRY_VERIFY_WITH_TIMEOUT(firstZoom.has_value(), 20000);
        QCOMPARE(*firstZoom, (900.0 - 2 * 180) / 612);
        QCOMPARE(firstPageRect.left(), 180.0);
        QCOMPARE(firstPageRect.right(), 900.0 - 180);
        QCOMPARE(loadedAtFirstImage, 1);
        // Pages 1 to 3 are loaded, no further.
        QTRY_COMPARE(viewer->document()->loadedPageCount(), 3);
        QVERIFY(!viewer->document()->isPageLoaded(3));
        QVERIFY(viewer->reader()->bytesReceived() < largePdf().size());
        for (const QByteArray &range : server_->ranges()) {
            QVERIFY2(range.startsWith("bytes="), range.constData());
        }
        // A page change loads two pages further.
        viewer->handlePageChanged(4);
        QTRY_COMPARE(viewer->document()->loadedPageCount(), 6);
    }

    // The engine renders the first page's image as it opens the document, at the size the page
    // view then asks for, so no image is rendered twice; and the blocks every open reads (the
    // header's, the trailer's, then the second) are asked for first.
    void theFirstPageImageIsRenderedAsTheDocumentOpens_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("wide") << QSize(900, 700);
        QTest::newRow("narrow") << QSize(520, 640);
        QTest::newRow("low") << QSize(1400, 420);
    }

    void theFirstPageImageIsRenderedAsTheDocumentOpens()
    {
        QFETCH(QSize, window);
        window_->resize(window);
        SecureDocumentViewerOptions options;
        options.url = server_->url(QStringLiteral("/large.pdf")).toString();
        options.headersProvider = bearer();
        bool painted = false;
        options.onViewerReady = [&](PdfPageView *view) {
            QObject::connect(view, &PdfPageView::pagePainted, view, [&](int page) { painted = painted || page == 1; });
        };
        auto *viewer = new SecureDocumentViewer(std::move(options), window_.get());
        viewer->setGeometry(QRect(QPoint(0, 0), window));
        viewer->show();
        QTRY_VERIFY_WITH_TIMEOUT(painted, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(PdfEngine::instance().pendingJobs(), 0, 20000);
        PdfPageView *view = viewer->pageView();
        const std::shared_ptr<PdfEngineDocument> document = view->document();
        const QSize asked = pageImagePixels(view->pageRects().first().size() * view->zoom(), view->devicePixelRatioF());
        QCOMPARE(openingImagePixels(document->pageCount(), document->pageSize(0), documentMargin(window.width()),
                                    QSizeF(viewer->contentsRect().size()), viewer->devicePixelRatioF()),
                 asked);
        QVERIFY(view->renderCount() >= 1);
        QCOMPARE(document->engineRenders(), view->renderCount());

        const qint64 size = largePdf().size();
        const qint64 lastStart = (size - 1) / PdfRangeBlockCache::kBlockSize * PdfRangeBlockCache::kBlockSize;
        const QList<QByteArray> ranges = server_->ranges();
        QVERIFY(ranges.size() >= 3);
        QCOMPARE(ranges.mid(0, 3), (QList<QByteArray>{pdfByteRangeHeader(0, PdfRangeBlockCache::kBlockSize - 1),
                                                     pdfByteRangeHeader(lastStart, size - 1),
                                                     pdfByteRangeHeader(PdfRangeBlockCache::kBlockSize,
                                                                        2 * PdfRangeBlockCache::kBlockSize - 1)}));
    }

    // A shown page: its image on white paper, covering the page's pixels exactly, and the drop
    // shadow right of and below it in four layers of black at 54 % ÷ 4 on the background.
    void aPageIsItsImageOnWhitePaperWithItsShadowOnTheBackground()
    {
        SecureDocumentViewerOptions options;
        options.url = server_->url(QStringLiteral("/reading.pdf")).toString();
        bool painted = false;
        options.onViewerReady = [&](PdfPageView *view) {
            QObject::connect(view, &PdfPageView::pagePainted, view, [&](int page) { painted = painted || page == 1; });
        };
        auto *viewer = makeViewer(options);
        QTRY_VERIFY_WITH_TIMEOUT(painted, 20000);
        PdfPageView *view = viewer->pageView();
        const QRectF page(view->documentToView(view->pageRects().first().topLeft()),
                          view->pageRects().first().size() * view->zoom());
        const QImage image = view->viewport()->grab().toImage();
        const int left = qRound(page.left());
        const int top = qRound(page.top());
        const int right = left + static_cast<int>(std::ceil(page.width())); // the first column right of it
        const int y = top + 200;
        QCOMPARE(image.pixelColor(left + 2, top + 2), QColor(Qt::white));
        int darkest = 255;
        for (int x = left; x < right; ++x) {
            for (int row = top; row < std::min(image.height(), top + 300); ++row) {
                darkest = std::min(darkest, qGray(image.pixel(x, row)));
            }
        }
        QVERIFY2(darkest < 100, QByteArray::number(darkest).constData());
        const QColor background = PdfPageView::kBackground;
        const auto under = [&](int layers) {
            const double keep = std::pow(1 - 34 / 255.0, layers);
            return QColor(qRound(background.red() * keep), qRound(background.green() * keep),
                          qRound(background.blue() * keep));
        };
        const auto near = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
                   std::abs(a.blue() - b.blue()) <= 2;
        };
        // Columns right of the page and the layers over them (layer k reaches 6 − k px out).
        const QList<QPair<int, int>> columns{{0, 4}, {1, 4}, {2, 4}, {3, 3}, {4, 2}, {5, 1}, {6, 0}};
        for (const auto &[out, layers] : columns) {
            const QColor seen = image.pixelColor(right + out, y);
            QVERIFY2(near(seen, under(layers)),
                     qPrintable(QStringLiteral("%1 px out: %2, not %3").arg(out).arg(seen.name(), under(layers).name())));
        }
        // Nothing left of or above the page.
        QCOMPARE(image.pixelColor(left - 1, y), background);
        QCOMPARE(image.pixelColor(left + 20, top - 1), background);
    }

    void thePageKeepsFittingTheWidthUntilAZoomIsAskedFor()
    {
        SecureDocumentViewerOptions options;
        options.url = server_->url(QStringLiteral("/reading.pdf")).toString();
        auto *viewer = makeViewer(options);
        QTRY_VERIFY_WITH_TIMEOUT(isReady(viewer), 20000);
        PdfPageView *view = viewer->pageView();
        QCOMPARE(view->zoom(), (900.0 - 2 * 180) / 612);
        // A narrower window (margin 48 below 840 px): the page fits again, centred.
        window_->resize(700, 700);
        viewer->setGeometry(0, 0, 700, 700);
        QTRY_COMPARE(view->zoom(), (700.0 - 2 * 48) / 612);
        const QRectF page(view->documentToView(view->pageRects().first().topLeft()), view->pageRects().first().size() * view->zoom());
        QCOMPARE(page.left(), 48.0);
        // Once the reader zooms, the zoom stays whatever the window does.
        view->zoomIn();
        const double chosen = view->zoom();
        QVERIFY(!view->fitsWidth());
        window_->resize(900, 700);
        viewer->setGeometry(0, 0, 900, 700);
        QTRY_COMPARE(view->viewSize().width(), 900);
        QCOMPARE(view->zoom(), chosen);
    }

    // A frame of the page view: the background, each visible page's shadow (black at 54 % in four
    // steps, offset (2, 2)) and its image of the frame's size, copied at the page's nearest pixel.
    void theFrameShowsTheBackgroundTheShadowsAndThePages_data()
    {
        QTest::addColumn<double>("zoom"); // 0: the width fitted
        QTest::newRow("the width fitted") << 0.0;
        QTest::newRow("two pages in view") << 0.45;
        QTest::newRow("a page larger than the view") << 2.2;
    }

    void theFrameShowsTheBackgroundTheShadowsAndThePages()
    {
        QFETCH(double, zoom);
        SecureDocumentViewerOptions options;
        options.url = server_->url(QStringLiteral("/reading.pdf")).toString();
        auto *viewer = makeViewer(options);
        QTRY_VERIFY_WITH_TIMEOUT(isReady(viewer), 20000);
        PdfPageView *view = viewer->pageView();
        if (zoom > 0) {
            view->setZoomAround(zoom, view->centerPosition());
        }
        QList<int> pages;
        QList<QRectF> rects;
        for (int i = 0; i < view->pageRects().size(); ++i) {
            const QRectF rect(view->documentToView(view->pageRects().at(i).topLeft()), view->pageRects().at(i).size() * view->zoom());
            if (rect.intersects(QRectF(view->viewport()->rect()))) {
                pages.append(i);
                rects.append(rect);
            }
        }
        QVERIFY(!pages.isEmpty());
        QList<QImage> images;
        for (int k = 0; k < pages.size(); ++k) {
            const QSize pixels(static_cast<int>(std::ceil(rects.at(k).width())), static_cast<int>(std::ceil(rects.at(k).height())));
            images.append(await(view->document()->render(pages.at(k), pixels)));
        }
        QTRY_VERIFY_WITH_TIMEOUT(view->renderCount() >= pages.size(), 20000);
        QImage expected(view->viewport()->size(), QImage::Format_RGB32);
        {
            QPainter painter(&expected);
            painter.fillRect(expected.rect(), PdfPageView::kBackground);
            for (int k = 0; k < pages.size(); ++k) {
                const QRectF &rect = rects.at(k);
                for (int step = 0; step < 4; ++step) {
                    const double grow = 6 - step;
                    painter.fillRect(rect.translated(2, 2).adjusted(-grow + 4, -grow + 4, grow - 2, grow - 2),
                                     QColor(0, 0, 0, static_cast<int>(255 * 0.54 / 4)));
                }
                painter.drawImage(QPointF(std::round(rect.left()), std::round(rect.top())), images.at(k));
            }
        }
        QImage frame;
        const QRect compared(0, 0, expected.width() - 24, expected.height()); // the edge scrollbar aside
        int largest = 256;
        QDeadlineTimer deadline(20s);
        while (largest > 2 && !deadline.hasExpired()) { // until every image of this size is in
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            frame = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            largest = 0;
            for (int y = compared.top(); y <= compared.bottom(); ++y) {
                for (int x = compared.left(); x <= compared.right(); ++x) {
                    const QRgb a = frame.pixel(x, y);
                    const QRgb b = expected.pixel(x, y);
                    largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b))});
                }
            }
        }
        QVERIFY2(largest <= 2, qPrintable(QString::number(largest)));
    }

    void urlChangeDuringTheProbeDropsTheFirstLoad()
    {
        FakeRangeServer::Reply hang;
        hang.hang = true;
        server_->enqueue(hang, "HEAD");
        SecureDocumentViewerOptions options;
        options.url = server_->url(QStringLiteral("/large.pdf")).toString();
        auto *viewer = makeViewer(options);
        QTRY_COMPARE(server_->requestCount("HEAD"), 1);
        QCOMPARE(server_->openConnections(), 1);
        const int firstGeneration = viewer->loadGeneration();
        viewer->setUrl(server_->url(QStringLiteral("/reading.pdf")).toString());
        QCOMPARE(viewer->loadGeneration(), firstGeneration + 1);
        QTRY_VERIFY_WITH_TIMEOUT(isReady(viewer), 20000);
        QCOMPARE(viewer->reader()->uri().path(), QStringLiteral("/reading.pdf"));
        QCOMPARE(viewer->pageInfo().second, 12);
        // The first load's reader was closed: its hanging connection is gone.
        for (const auto &request : server_->requests()) {
            QVERIFY(request.path != "/large.pdf" || request.method == "HEAD");
        }
        QTRY_VERIFY(server_->openConnections() <= 1);
    }

    void removedDuringOpenClosesTheReader()
    {
        FakeRangeServer::Reply hang;
        hang.hang = true;
        server_->enqueue(hang, "HEAD");
        SecureDocumentViewerOptions options;
        options.url = server_->url(QStringLiteral("/reading.pdf")).toString();
        auto *viewer = makeViewer(options);
        QTRY_COMPARE(server_->openConnections(), 1);
        delete viewer;
        QTRY_COMPARE(server_->openConnections(), 0);
    }

    void loadErrorThenRetry()
    {
        SecureDocumentViewerOptions options;
        options.url = server_->url(QStringLiteral("/later.pdf")).toString();
        auto *viewer = makeViewer(options);
        QTRY_VERIFY(viewer->loadError().has_value());
        QVERIFY(!viewer->isLoading());
        auto *error = viewer->findChild<ErrorView *>();
        QVERIFY(error && error->isVisible());
        QCOMPARE(error->message(), SecureDocumentViewer::kLoadErrorText);
        const QString firstId = viewer->documentId();
        server_->addDocument("/later.pdf", readingPdf());
        viewer->reload();
        QVERIFY(viewer->documentId() != firstId);
        QTRY_VERIFY_WITH_TIMEOUT(isReady(viewer), 20000);
        QCOMPARE(viewer->pageView()->objectName(), viewer->documentId());
    }

    void malformedAddressIsALoadError()
    {
        SecureDocumentViewerOptions options;
        options.url = QStringLiteral("file:///etc/hosts");
        auto *viewer = makeViewer(options);
        QTRY_VERIFY(viewer->loadError().has_value());
        QCOMPARE(server_->requestCount(), 0);
    }

    void bytesThatAreNoPdfAreAnOpenError()
    {
        SecureDocumentViewerOptions options;
        options.url = server_->url(QStringLiteral("/not-a-pdf.pdf")).toString();
        auto *viewer = makeViewer(options);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->hasOpenError(), 20000);
        QCOMPARE(viewer->findChild<ErrorView *>()->message(), SecureDocumentViewer::kOpenErrorText);
        QVERIFY(!viewer->loadError());
    }

    void progressIsDebouncedAndPageInfoIsNot()
    {
        ManualClock clock;
        QList<DocumentProgress> reports;
        QList<std::pair<int, int>> infos;
        SecureDocumentViewerOptions options;
        options.url = server_->url(QStringLiteral("/reading.pdf")).toString();
        options.onProgress = [&](DocumentProgress progress) { reports.append(progress); };
        options.onPageInfo = [&](int page, int total) { infos.append({page, total}); };
        options.showPageIndicator = true;
        auto *viewer = makeViewer(options, clock);
        QTRY_VERIFY_WITH_TIMEOUT(isReady(viewer), 20000);
        clock.advance(700ms);
        reports.clear();
        infos.clear();
        viewer->handlePageChanged(3);
        clock.advance(200ms);
        viewer->handlePageChanged(4);
        clock.advance(200ms);
        viewer->handlePageChanged(5);
        clock.advance(699ms);
        QVERIFY(reports.isEmpty());
        clock.advance(1ms);
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().page, 5);
        QCOMPARE(reports.first().totalPages, 12);
        QVERIFY(!reports.first().reachedEnd);
        // The same page again reports nothing; page information is published every time.
        viewer->handlePageChanged(5);
        clock.advance(700ms);
        QCOMPARE(reports.size(), 1);
        QCOMPARE(infos, (QList<std::pair<int, int>>{{3, 12}, {4, 12}, {5, 12}, {5, 12}}));
        auto *pill = viewer->findChild<PdfPagePill *>();
        QVERIFY(pill && pill->isVisible());
        QCOMPARE(pill->text(), QStringLiteral("5 / 12"));
        viewer->handlePageChanged(12);
        clock.advance(700ms);
        QCOMPARE(reports.size(), 2);
        QCOMPARE(reports.last().page, 12);
        QVERIFY(reports.last().reachedEnd);
    }

    // A block that cannot be read fails the page that needs it: the page shows the error and
    // Retry instead of staying blank, the block is asked once (twice after a 401, which asks the
    // headers again), paints do not ask it again, and once the fault is over a retry renders the
    // page from the bytes that then arrive.
    void aFailingBlockFailsItsPageUntilARetryReadsIt_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("byButton");
        QTest::newRow("short 206") << "short" << false;
        QTest::newRow("401") << "unauthorized" << false;
        QTest::newRow("dropped body") << "dropped" << true;
        QTest::newRow("Range ignored") << "ignored" << false;
        QTest::newRow("redirect to a refused address") << "redirect" << true;
    }

    void aFailingBlockFailsItsPageUntilARetryReadsIt()
    {
        QFETCH(QString, fault);
        QFETCH(bool, byButton);
        ManualClock clock;
        SecureDocumentViewerOptions options;
        options.url = server_->url(QStringLiteral("/large.pdf")).toString();
        auto *viewer = makeViewer(options, clock);
        QTRY_VERIFY_WITH_TIMEOUT(isReady(viewer) && viewer->pageView()->firstFrameShown(), 20000);
        PdfPageView *view = viewer->pageView();
        QList<int> painted;
        connect(view, &PdfPageView::pagePainted, view, [&](int page) { painted.append(page); });
        QTRY_COMPARE(PdfEngine::instance().pendingJobs(), 0);
        server_->clearRecord();
        if (fault == QLatin1String("short")) {
            server_->knobs().shortBy = 100;
        } else if (fault == QLatin1String("unauthorized")) {
            server_->knobs().requiredAuthorization = QByteArray("Bearer someone else");
        } else if (fault == QLatin1String("dropped")) {
            server_->knobs().dropAfter = 1000;
        } else if (fault == QLatin1String("ignored")) {
            server_->knobs().ignoreRange = true;
        } else {
            server_->addRedirect("/large.pdf", "ftp://127.0.0.1/large.pdf");
        }
        view->goToPage(8);
        QTRY_VERIFY_WITH_TIMEOUT(view->failedPages().contains(8), 20000);
        QTRY_COMPARE(PdfEngine::instance().pendingJobs(), 0);
        QVERIFY(!painted.contains(8));
        QVERIFY(!view->retryButtonRect(8).isEmpty());
        // Paints do not ask for the page again.
        const int asked = server_->requestCount("GET");
        QVERIFY(asked >= 1);
        for (int i = 0; i < 5; ++i) {
            view->viewport()->repaint();
            QCoreApplication::processEvents();
            QTRY_COMPARE(PdfEngine::instance().pendingJobs(), 0);
        }
        QCOMPARE(server_->requestCount("GET"), asked);
        QHash<QByteArray, int> perRange;
        for (const QByteArray &range : server_->ranges()) {
            ++perRange[range];
        }
        const int allowed = fault == QLatin1String("unauthorized") ? 2 : 1;
        for (auto it = perRange.cbegin(); it != perRange.cend(); ++it) {
            QVERIFY2(it.value() <= allowed, it.key().constData());
        }
        QVERIFY(viewer->reader()->bytesReceived() < largePdf().size());

        server_->setKnobs(FakeRangeServer::Knobs{});
        server_->clearRedirects();
        if (byButton) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->retryButtonRect(8).center().toPoint());
        } else {
            clock.advance(PdfPageView::kFirstRetryDelay);
        }
        QTRY_VERIFY_WITH_TIMEOUT(painted.contains(8), 20000);
        QVERIFY(view->failedPages().isEmpty());
    }

    // While the fault lasts, failed pages are tried again by themselves after 2, 4, 8 and 16 s,
    // then only by the Retry button.
    void automaticRetriesBackOffAndStop()
    {
        ManualClock clock;
        SecureDocumentViewerOptions options;
        options.url = server_->url(QStringLiteral("/large.pdf")).toString();
        auto *viewer = makeViewer(options, clock);
        QTRY_VERIFY_WITH_TIMEOUT(isReady(viewer) && viewer->pageView()->firstFrameShown(), 20000);
        PdfPageView *view = viewer->pageView();
        QTRY_COMPARE(PdfEngine::instance().pendingJobs(), 0);
        server_->knobs().shortBy = 100;
        view->goToPage(8);
        QTRY_VERIFY_WITH_TIMEOUT(view->failedPages().contains(8), 20000);
        QTRY_COMPARE(PdfEngine::instance().pendingJobs(), 0);
        auto delay = PdfPageView::kFirstRetryDelay;
        for (int retry = 1; retry <= PdfPageView::kAutomaticRetries; ++retry) {
            const int asked = server_->requestCount("GET");
            clock.advance(delay - 1ms);
            QCoreApplication::processEvents();
            QCOMPARE(server_->requestCount("GET"), asked);
            clock.advance(1ms);
            QTRY_VERIFY_WITH_TIMEOUT(server_->requestCount("GET") > asked, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(view->failedPages().contains(8), 20000);
            QTRY_COMPARE(PdfEngine::instance().pendingJobs(), 0);
            delay *= 2;
        }
        const int asked = server_->requestCount("GET");
        clock.advance(10min);
        QCoreApplication::processEvents();
        QTRY_COMPARE(PdfEngine::instance().pendingJobs(), 0);
        QCOMPARE(server_->requestCount("GET"), asked);
        view->retryFailedPages();
        QTRY_VERIFY_WITH_TIMEOUT(server_->requestCount("GET") > asked, 20000);
    }

    // A jump to a late page reads that page first, not every page before it.
    void aLatePageIsLoadedWithoutThePagesBeforeIt()
    {
        SecureDocumentViewerOptions options;
        options.url = server_->url(QStringLiteral("/large.pdf")).toString();
        auto *viewer = makeViewer(options);
        QTRY_VERIFY_WITH_TIMEOUT(isReady(viewer) && viewer->pageView()->firstFrameShown(), 20000);
        QTRY_COMPARE(viewer->document()->loadedPageCount(), 3);
        viewer->handlePageChanged(8);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->document()->isPageLoaded(9), 20000);
        QVERIFY(viewer->document()->isPageLoaded(7));
        QVERIFY(viewer->document()->isPageLoaded(8));
        for (int page = 4; page <= 7; ++page) {
            QVERIFY2(!viewer->document()->isPageLoaded(page - 1), qPrintable(QString::number(page)));
        }
    }

    void closeWhileTheEngineWaitsForBytes()
    {
        // Every ranged answer stalls: the engine's first read waits on the main loop.
        server_->knobs().stallAfter = 100;
        SecureDocumentViewerOptions options;
        options.url = server_->url(QStringLiteral("/large.pdf")).toString();
        auto *viewer = makeViewer(options);
        QTRY_COMPARE(server_->requestCount("GET"), 1);
        QTRY_VERIFY(PdfEngine::instance().pendingJobs() > 0);
        delete viewer;
        // The waiting read got −1, the engine is free, the transfer was aborted.
        QTRY_COMPARE(PdfEngine::instance().pendingJobs(), 0);
        QTRY_COMPARE(server_->openConnections(), 0);
        server_->knobs().stallAfter.reset();
        SecureDocumentViewerOptions next;
        next.url = server_->url(QStringLiteral("/reading.pdf")).toString();
        auto *again = makeViewer(next);
        QTRY_VERIFY_WITH_TIMEOUT(isReady(again), 20000);
    }

    void doubleAndTripleClicksSelectAWordAndALine()
    {
        ManualClock clock;
        SecureDocumentViewerOptions options;
        options.url = server_->url(QStringLiteral("/short.pdf")).toString();
        options.selectable = true;
        auto *viewer = makeViewer(options, clock);
        QTRY_VERIFY_WITH_TIMEOUT(isReady(viewer), 20000);
        PdfPageView *view = viewer->pageView();
        const auto text = await(view->pageText(1), 60s);
        QVERIFY(text->fullText.startsWith(shortLines().first()));
        const int word = static_cast<int>(text->fullText.indexOf(QStringLiteral("acceptance")));
        QVERIFY(word > 0);
        const PdfRect box = await(view->document()->characterBoxes(0, word + 2, word + 3), 60s).first();
        const QRectF pageRect(view->documentToView(view->pageRects().first().topLeft()),
                              view->pageRects().first().size() * view->zoom());
        const QPointF local = toScreen(box, view->pageInfo(1).frame(), pageRect).center();
        const QPointF global = view->viewport()->mapToGlobal(local);

        viewer->onTextClickPointerDown(global, true);
        viewer->onTextClickPointerUp(global);
        clock.advance(150ms);
        viewer->onTextClickPointerDown(global + QPointF(3, 0), true);
        viewer->onTextClickPointerUp(global + QPointF(3, 0));
        QTRY_VERIFY(view->selectionStart().has_value());
        QCOMPARE(view->selectionStart()->index, word);
        QCOMPARE(view->selectionEnd()->index, word + 9);
        QCOMPARE(await(view->selectedText()), QStringLiteral("acceptance"));
        QTRY_COMPARE(viewer->clipboardGuard().watchedSelection(), std::optional<QString>(QStringLiteral("acceptance")));

        clock.advance(150ms);
        viewer->onTextClickPointerDown(global, true);
        viewer->onTextClickPointerUp(global);
        QTRY_COMPARE(view->selectionStart()->index, 0);
        QCOMPARE(await(view->selectedText()), shortLines().first());

        // Clicks 600 ms apart are single clicks: the selection goes 280 ms after the second.
        clock.advance(600ms);
        viewer->onTextClickPointerDown(global, true);
        viewer->onTextClickPointerUp(global);
        clock.advance(279ms);
        QVERIFY(view->selectionStart().has_value());
        clock.advance(1ms);
        QVERIFY(!view->selectionStart().has_value());

        // A drag (press and release 20 px apart) restarts the chain and keeps the selection.
        view->setTextSelection(1, 0, 4);
        viewer->onTextClickPointerDown(global, true);
        viewer->onTextClickPointerUp(global + QPointF(20, 0));
        clock.advance(300ms);
        QVERIFY(view->selectionStart().has_value());
    }

    void aDragSelectsFromThePressedCharacterToThePointer()
    {
        SecureDocumentViewerOptions options;
        options.url = server_->url(QStringLiteral("/short.pdf")).toString();
        options.selectable = true;
        auto *viewer = makeViewer(options);
        QTRY_VERIFY_WITH_TIMEOUT(isReady(viewer), 20000);
        PdfPageView *view = viewer->pageView();
        const auto text = await(view->pageText(1), 60s);
        const int last = static_cast<int>(text->fullText.indexOf(QStringLiteral("acceptance"))) + 9;
        const QRectF pageRect(view->documentToView(view->pageRects().first().topLeft()),
                              view->pageRects().first().size() * view->zoom());
        auto at = [&](int character) {
            const PdfRect box = await(view->document()->characterBoxes(0, character, character + 1), 60s).first();
            return toScreen(box, view->pageInfo(1).frame(), pageRect).center();
        };
        const QPointF from = at(1);
        const QPointF middle = at(7);
        const QPointF to = at(last);
        auto send = [&](QEvent::Type type, QPointF local, Qt::MouseButtons buttons) {
            QMouseEvent event(type, local, view->viewport()->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, middle, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
        // The character lookups finish after the release; the last position wins.
        QTRY_VERIFY(view->selectionEnd().has_value() && view->selectionEnd()->index == last);
        QCOMPARE(view->selectionStart()->index, 1);
        QCOMPARE(await(view->selectedText()), QStringLiteral("ffer and acceptance"));
    }

    void copyingASelectedWordIsRefusedWithTheNotice()
    {
        ManualClock clock;
        SnackBarHost &host = SnackBarHost::install(*window_, clock);
        QApplication::clipboard()->setText(QStringLiteral("before"));
        SecureDocumentViewerOptions options;
        options.url = server_->url(QStringLiteral("/short.pdf")).toString();
        options.selectable = true;
        auto *viewer = makeViewer(options, clock);
        QTRY_VERIFY_WITH_TIMEOUT(isReady(viewer), 20000);
        PdfPageView *view = viewer->pageView();
        const auto text = await(view->pageText(1), 60s);
        const int word = static_cast<int>(text->fullText.indexOf(QStringLiteral("contract")));
        QVERIFY(word > 0);
        // A double click on the word, as the window system sends it.
        const PdfRect box = await(view->document()->characterBoxes(0, word + 3, word + 4), 60s).first();
        const QRectF pageRect(view->documentToView(view->pageRects().first().topLeft()),
                              view->pageRects().first().size() * view->zoom());
        const QPoint at = toScreen(box, view->pageInfo(1).frame(), pageRect).center().toPoint();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(view->selectionEnd().has_value());
        QCOMPARE(await(view->selectedText()), QStringLiteral("contract"));

        // Ctrl+C and the Copy key on the page: the clipboard keeps its text, the notice shows once
        // within 3 s.
        view->setFocus();
        QTest::keyClick(view->viewport(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(host.current());
        QCOMPARE(host.current()->text(), QStringLiteral("Copying and downloading are disabled for course materials."));
        const AppSnackBar *first = host.current();
        // The selected text landing in the clipboard some other way is put back at the next check.
        QApplication::clipboard()->setText(QStringLiteral("contract"));
        clock.advance(16ms);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        // The dedicated Copy key (it has no text, so QTest's character form cannot send it) is
        // refused too; its notice waits out the 3 s.
        const auto copyKey = [view] {
            QTest::sendKeyEvent(QTest::Press, view->viewport(), Qt::Key_Copy, QString(), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, view->viewport(), Qt::Key_Copy, QString(), Qt::NoModifier);
        };
        copyKey();
        QCOMPARE(host.current(), first);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        clock.advance(3s);
        copyKey();
        QVERIFY(host.current() != first);
        QVERIFY(QApplication::clipboard()->text() != QStringLiteral("contract"));
    }

    void clicksAreIgnoredWithoutSelection()
    {
        ManualClock clock;
        SecureDocumentViewerOptions options;
        options.url = server_->url(QStringLiteral("/short.pdf")).toString();
        auto *viewer = makeViewer(options, clock);
        QTRY_VERIFY_WITH_TIMEOUT(isReady(viewer), 20000);
        const QPointF global = viewer->pageView()->viewport()->mapToGlobal(QPointF(300, 100));
        viewer->onTextClickPointerDown(global, true);
        viewer->onTextClickPointerUp(global);
        viewer->onTextClickPointerDown(global, true);
        viewer->onTextClickPointerUp(global);
        clock.advance(1s);
        QVERIFY(!viewer->pageView()->selectionStart());
    }
};

QTEST_MAIN(TestSecureDocumentViewer)
#include "tst_secure_document_viewer.moc"
