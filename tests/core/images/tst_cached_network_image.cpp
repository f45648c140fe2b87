// CachedNetworkImage on the offscreen platform, loading from a fake image server: placeholder,
// image and error fallback, results that arrive too late, fit and corner radius as painted.

#include "core/images/cached_network_image.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/fake_images.h"
#include "support/manual_clock.h"

#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

using namespace vardek;
using namespace vardek::test;
using namespace std::chrono_literals;

// Drives CachedNetworkImage through a running event loop while time stands still on a manual
// clock, and judges it by its status and by single pixels of the grabbed widget. init() gives each
// test and data row a new directory, server and cache. A test puts an answer on the server, hands
// the widget its cache and address, and pumps events until the wanted status appears. Where an
// answer is delayed, the test first waits for the request to reach the server and then moves
// clock_, because the delay counts on that clock.
Q_DECLARE_METATYPE(vardek::ImageFit)

namespace {

using Status = CachedNetworkImage::Status;

// Pumps events until the condition holds. The ten seconds are real time, not clock_, so a stuck
// test still ends. The condition is checked before the deadline, so one that already holds returns
// true without processing an event.
bool waitUntil(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(10s);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

bool waitForStatus(const CachedNetworkImage &widget, Status status)
{
    return waitUntil([&] { return widget.status() == status; });
}

// Renders the widget with its children into an image and reads one pixel. The drawing happens
// inside the call, so no paint event has to be awaited first.
QColor pixelAt(QWidget &widget, QPoint point)
{
    return widget.grab().toImage().pixelColor(point);
}

// Colours of the test images; anything else is the window behind the widget.
enum class Seen { red, blue, green, other };

// Names the colour at a point. A channel may differ by up to 7, which absorbs small rendering
// differences; the three colours lie 255 apart in two channels, so at most one of the checks can
// match.
Seen seenAt(QWidget &widget, QPoint point)
{
    const QColor c = pixelAt(widget, point);
    auto near = [&c](QColor want) {
        return qAbs(c.red() - want.red()) < 8 && qAbs(c.green() - want.green()) < 8 && qAbs(c.blue() - want.blue()) < 8;
    };
    if (near(Qt::red)) {
        return Seen::red;
    }
    if (near(Qt::blue)) {
        return Seen::blue;
    }
    if (near(Qt::green)) {
        return Seen::green;
    }
    return Seen::other;
}

} // namespace

// Lets Seen be a column of a data table. The macro specialises a Qt template, so it has to stand
// at global scope, after the enum is complete.
Q_DECLARE_METATYPE(Seen)

class CachedNetworkImageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no row finds
    // images that an earlier one left behind.
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        server_ = std::make_unique<FakeHttpServer>(&clock_);
        QVERIFY(server_->listen());
        ImageCacheConfig config;
        config.directory = dir_->path();
        cache_ = std::make_shared<ImageCache>(config, clock_);
    }

    // The cache goes first, while the directory with its files and the server it talks to still
    // exist. The widgets are gone by then, as they live inside the test functions.
    void cleanup()
    {
        cache_.reset();
        server_.reset();
        dir_.reset();
    }

    void placeholderThenImage()
    {
        const QUrl url = serveImage(*server_, "/cover.png", solidPng(QSize(20, 20), Qt::red));
        server_->script("GET", "/cover.png", FakeResponse::fromRoute().withDelay(1s));
        CachedNetworkImage widget;
        widget.setCache(cache_);
        auto *placeholder = new QLabel("…");
        widget.setPlaceholder(placeholder);
        widget.resize(60, 40);
        widget.show();
        // The spy starts before the address is set, so it records both changes: to loading and to
        // ready.
        QSignalSpy statuses(&widget, &CachedNetworkImage::statusChanged);

        widget.setUrl(url);
        QCOMPARE(widget.status(), Status::loading);
        QVERIFY(placeholder->isVisible());
        QCOMPARE(placeholder->geometry(), widget.rect());
        QCOMPARE(seenAt(widget, QPoint(30, 20)), Seen::other);

        // The clock may move only once the request has arrived. Nothing else moves it, so a delay
        // that began after the step would never run out.
        QVERIFY(waitUntil([&] { return server_->count("GET", "/cover.png") == 1; }));
        clock_.advance(1s);
        QVERIFY(waitForStatus(widget, Status::ready));
        QVERIFY(!placeholder->isVisible());
        QVERIFY(!widget.isFromCache());
        QCOMPARE(seenAt(widget, QPoint(30, 20)), Seen::red);
        QCOMPARE(statuses.size(), 2);

        // A second widget of the same address gets it from the cache.
        CachedNetworkImage again;
        again.setCache(cache_);
        // This widget is never shown. With a cache set on it directly, it loads all the same.
        again.setUrl(url);
        QVERIFY(waitForStatus(again, Status::ready));
        QVERIFY(again.isFromCache());
        QCOMPARE(server_->count("GET", "/cover.png"), 1);
    }

    void lateResultAfterAddressChangeIsIgnored()
    {
        const QUrl slow = serveImage(*server_, "/slow.png", solidPng(QSize(10, 10), Qt::red));
        const QUrl quick = serveImage(*server_, "/quick.png", solidPng(QSize(10, 10), Qt::blue));
        server_->script("GET", "/slow.png", FakeResponse::fromRoute().withDelay(1s));
        CachedNetworkImage widget;
        widget.setCache(cache_);
        widget.resize(20, 20);
        widget.show();

        widget.setUrl(slow);
        // Makes sure the first request is really under way before the address changes; otherwise
        // there might be no late answer to ignore.
        QVERIFY(waitUntil([&] { return server_->count("GET", "/slow.png") == 1; }));
        widget.setUrl(quick);
        QVERIFY(waitForStatus(widget, Status::ready));
        // Created after the second image is ready, so the count of zero below covers just the time
        // in which the first answer comes in.
        QSignalSpy statuses(&widget, &CachedNetworkImage::statusChanged);

        // The first address's answer arrives now; the widget keeps the second image.
        clock_.advance(1s);
        // Awaiting the same address gives a point at which the red image is known to be loaded.
        // The 50 ms that follow let a late delivery reach the widget before it is checked.
        QVERIFY(!await(cache_->load(slow)).image.isNull());
        processEventsFor(50ms);
        QCOMPARE(widget.url(), quick);
        QCOMPARE(widget.status(), Status::ready);
        QCOMPARE(widget.image().pixelColor(5, 5), QColor(Qt::blue));
        QCOMPARE(seenAt(widget, QPoint(10, 10)), Seen::blue);
        QCOMPARE(statuses.size(), 0);
    }

    // Has no check on the widget after its deletion: a result delivered to it would touch freed
    // memory. The awaited load shows that the cache itself still answers.
    void resultAfterTheWidgetIsGoneIsIgnored()
    {
        const QUrl url = serveImage(*server_, "/late.png", solidPng(QSize(10, 10), Qt::red));
        server_->script("GET", "/late.png", FakeResponse::fromRoute().withDelay(1s));
        auto *widget = new CachedNetworkImage;
        widget->setCache(cache_);
        widget->setUrl(url);
        QVERIFY(waitUntil([&] { return server_->count("GET", "/late.png") == 1; }));
        delete widget;

        clock_.advance(1s);
        QVERIFY(!await(cache_->load(url)).image.isNull());
        processEventsFor(50ms);
    }

    // Qt Test runs this before init(), when server_ does not exist. A row for the fake server
    // therefore holds just a path, and a row for another host holds a full address.
    void failureShowsTheErrorFallback_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("address");
        QTest::newRow("not found") << "/missing.png" << QString();
        QTest::newRow("not an image") << "/page.html" << QString();
        QTest::newRow("empty address") << QString() << QString();
        QTest::newRow("plain http to a public host") << QString() << "http://images.example.org/a.png";
    }

    void failureShowsTheErrorFallback()
    {
        QFETCH(QString, path);
        QFETCH(QString, address);
        server_->route("GET", "/page.html", [](const RecordedRequest &) {
            return FakeResponse::text(200, "<html></html>", "text/html");
        });
        QUrl url(address);
        // A path takes precedence over the address and is joined to the server's base address
        // here. With both empty, the URL stays empty and has to fail too.
        if (!path.isEmpty()) {
            url = server_->baseUrl();
            url.setPath(path);
        }
        CachedNetworkImage widget;
        widget.setCache(cache_);
        auto *placeholder = new QLabel("…");
        auto *fallback = new QLabel("!");
        widget.setPlaceholder(placeholder);
        widget.setErrorWidget(fallback);
        widget.resize(40, 40);
        widget.show();

        widget.setUrl(url);
        QVERIFY(waitForStatus(widget, Status::failed));
        QVERIFY(fallback->isVisible());
        QVERIFY(!placeholder->isVisible());
        QVERIFY(widget.image().isNull());
    }

    // Uses painter callbacks instead of child widgets. The clock is never advanced, so the first
    // address stays in loading and its blue image cannot cover the green placeholder.
    void paintedFallbacksAreClipped()
    {
        const QUrl url = serveImage(*server_, "/p.png", solidPng(QSize(10, 10), Qt::blue));
        server_->script("GET", "/p.png", FakeResponse::fromRoute().withDelay(1s));
        server_->route("GET", "/broken.png", [](const RecordedRequest &) { return FakeResponse::text(500, "x"); });
        // The colour is captured by value, because the returned callback is used after this call
        // has ended.
        auto fill = [](QColor colour) {
            return [colour](QPainter &painter, const QRectF &box) { painter.fillRect(box, colour); };
        };
        CachedNetworkImage widget;
        widget.setCache(cache_);
        widget.setPlaceholderPainter(fill(Qt::green));
        widget.setErrorPainter(fill(Qt::red));
        widget.setCornerRadius(12);
        widget.resize(60, 60);
        widget.show();

        widget.setUrl(url);
        QCOMPARE(seenAt(widget, QPoint(30, 30)), Seen::green);
        // With radius 12 the corner circle is centred on (12, 12). The centre of pixel (0, 0) is
        // about 16.3 away from it, so the pixel lies outside the rounded shape.
        QCOMPARE(seenAt(widget, QPoint(0, 0)), Seen::other);

        QUrl broken = server_->baseUrl();
        broken.setPath("/broken.png");
        widget.setUrl(broken);
        QVERIFY(waitForStatus(widget, Status::failed));
        QCOMPARE(seenAt(widget, QPoint(30, 30)), Seen::red);
        QCOMPARE(seenAt(widget, QPoint(59, 59)), Seen::other);
    }

    // Cover needs scale 1 here and shows source columns 50 to 149, so widget x = 25 is source
    // column 75, red, and x = 75 is column 125, blue. Contain needs scale 0.5, giving a 100 × 50
    // picture in rows 25 to 74 with empty bands above and below.
    void fitAndCorners_data()
    {
        QTest::addColumn<ImageFit>("fit");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<Seen>("seen");

        // A 200 × 100 image, left half red and right half blue, in a 100 × 100 widget.
        QTest::newRow("cover: left of the middle") << ImageFit::cover << 0.0 << QPoint(25, 50) << Seen::red;
        QTest::newRow("cover: right of the middle") << ImageFit::cover << 0.0 << QPoint(75, 50) << Seen::blue;
        QTest::newRow("cover: fills the top corner") << ImageFit::cover << 0.0 << QPoint(0, 0) << Seen::red;
        QTest::newRow("cover, rounded: corner left out") << ImageFit::cover << 16.0 << QPoint(1, 1) << Seen::other;
        QTest::newRow("cover, rounded: edge middle drawn") << ImageFit::cover << 16.0 << QPoint(1, 50) << Seen::red;
        QTest::newRow("contain: band above") << ImageFit::contain << 0.0 << QPoint(50, 10) << Seen::other;
        QTest::newRow("contain: left quarter") << ImageFit::contain << 0.0 << QPoint(10, 50) << Seen::red;
        QTest::newRow("contain: right quarter") << ImageFit::contain << 0.0 << QPoint(90, 50) << Seen::blue;
        // The rounding follows the drawn picture, whose top left corner is at (0, 25). If the
        // widget's own corners were rounded instead, (1, 26) would lie below the curve and show
        // red.
        QTest::newRow("contain, rounded: image corner left out")
            << ImageFit::contain << 16.0 << QPoint(1, 26) << Seen::other;
    }

    void fitAndCorners()
    {
        QFETCH(ImageFit, fit);
        QFETCH(qreal, radius);
        QFETCH(QPoint, point);
        QFETCH(Seen, seen);

        const QUrl url = serveImage(*server_, "/halves.png", halvesPng(QSize(200, 100)));
        CachedNetworkImage widget;
        widget.setCache(cache_);
        widget.setFit(fit);
        widget.setCornerRadius(radius);
        widget.resize(100, 100);
        widget.show();
        widget.setUrl(url);
        QVERIFY(waitForStatus(widget, Status::ready));
        QCOMPARE(seenAt(widget, point), seen);
    }

    // Height follows width only when the fit is contain and an image is there to give the
    // proportions.
    void containKeepsProportionsInLayouts()
    {
        const QUrl url = serveImage(*server_, "/wide.png", solidPng(QSize(200, 100), Qt::red));
        CachedNetworkImage widget;
        widget.setCache(cache_);
        widget.setFit(ImageFit::contain);
        QVERIFY(!widget.hasHeightForWidth());
        widget.setUrl(url);
        QVERIFY(waitForStatus(widget, Status::ready));
        QVERIFY(widget.hasHeightForWidth());
        // 300 × 100 / 200 = 150. The size hint below is the image's own size.
        QCOMPARE(widget.heightForWidth(300), 150);
        QCOMPARE(widget.sizeHint(), QSize(200, 100));
        widget.setFit(ImageFit::cover);
        QVERIFY(!widget.hasHeightForWidth());
    }

    void cacheComesFromAnAncestor()
    {
        const QUrl url = serveImage(*server_, "/a.png", solidPng(QSize(10, 10), Qt::red));
        QWidget root;
        setImageCacheFor(&root, cache_);
        auto *layout = new QVBoxLayout(&root);
        auto *inside = new CachedNetworkImage;
        // The layout belongs to root, so adding the widget makes it root's child, and root deletes
        // it.
        layout->addWidget(inside);
        inside->setUrl(url);
        QVERIFY(waitForStatus(*inside, Status::ready));

        // A widget that starts without a cache loads once it is placed under one.
        auto *orphan = new CachedNetworkImage;
        // Without a cache and not shown, the widget stays in loading rather than failing, since it
        // may still be given a parent that has one.
        orphan->setUrl(url);
        QCOMPARE(orphan->status(), Status::loading);
        processEventsFor(20ms);
        QCOMPARE(orphan->status(), Status::loading);
        layout->addWidget(orphan);
        QVERIFY(waitForStatus(*orphan, Status::ready));
        QCOMPARE(server_->count("GET", "/a.png"), 1);
    }

    // The app's cache is installed for the whole program: a window of its own, a dialog's page or
    // a widget without parents finds it, unless a widget above holds one of its own.
    void theAppsCacheReachesEveryWindow()
    {
        const QUrl url = serveImage(*server_, "/b.png", solidPng(QSize(10, 10), Qt::blue));
        // Declared before the windows, so it is destroyed after them and the app's cache stays
        // installed for as long as they live.
        AppImageCacheScope scope(cache_);
        QCOMPARE(AppImageCacheScope::current(), cache_);
        QWidget window; // a top-level window of its own
        auto *layout = new QVBoxLayout(&window);
        auto *image = new CachedNetworkImage;
        layout->addWidget(image);
        image->setUrl(url);
        window.show();
        QVERIFY(waitForStatus(*image, Status::ready));
        CachedNetworkImage alone;
        alone.setUrl(url);
        QVERIFY(waitForStatus(alone, Status::ready));

        // A subtree's own cache wins over the app's.
        ImageCacheConfig config;
        // The second cache gets a directory of its own, so the two never share an index. It is
        // declared before the cache, so the folder outlasts it.
        QTemporaryDir other;
        config.directory = other.path();
        const auto own = std::make_shared<ImageCache>(config, clock_);
        QWidget subtree;
        setImageCacheFor(&subtree, own);
        QCOMPARE(imageCacheFor(&subtree), own);
        QCOMPARE(imageCacheFor(&window), cache_);
        {
            // Scopes nest: the inner one replaces the app's cache, and its end brings the earlier
            // one back.
            AppImageCacheScope inner(own);
            QCOMPARE(imageCacheFor(&window), own);
        }
        QCOMPARE(imageCacheFor(&window), cache_);
    }

    // Without any cache a shown image fails, with an error in the log: never a silent blank that
    // waits for ever.
    void anImageWithoutACacheIsAnErrorInTheLog()
    {
        const QUrl url = serveImage(*server_, "/c.png", solidPng(QSize(10, 10), Qt::red));
        // Checks the precondition: a scope left over from another test would give the image a
        // cache. The cache_ made by init() is not installed anywhere here.
        QVERIFY(!AppImageCacheScope::current());
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *image = new CachedNetworkImage;
        image->setObjectName("quiz-photo");
        image->setUrl(url);
        QCOMPARE(image->status(), Status::loading); // not shown yet: it may still find one
        layout->addWidget(image);
        // Has to be registered before the message is logged. The test also fails if the message
        // never comes, so this line checks the log as well.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("no image cache for .*/c\\.png .*quiz-photo"));
        window.show();
        // No events are pumped in between, so the failure has to happen within show() itself.
        QCOMPARE(image->status(), Status::failed);
        // An address set while shown fails at once, with the same error.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("no image cache for .*/d\\.png"));
        image->setUrl(serveImage(*server_, "/d.png", solidPng(QSize(10, 10), Qt::red)));
        QCOMPARE(image->status(), Status::failed);
        QCOMPARE(server_->count("GET", "/c.png"), 0);
    }

private:
    // Shared by all tests and never set back, so they rely on steps of time and not on a fixed
    // hour. Declared first, it outlives the server and cache that refer to it.
    ManualClock clock_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<FakeHttpServer> server_;
    std::shared_ptr<ImageCache> cache_;
};

// Widgets need a full application object, which this macro creates before it runs the tests.
QTEST_MAIN(CachedNetworkImageTest)
#include "tst_cached_network_image.moc"
