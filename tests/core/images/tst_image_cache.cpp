// ImageCache against a fake image server on loopback: hits and misses, one download for loads
// that overlap, the size bound, freshness, failures that keep nothing, repair of a damaged index
// or file, and the address rules. Time runs on a manual clock shared by the server and the cache.

#include "core/images/image_cache.h"
#include "core/images/image_providers.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/fake_images.h"
#include "support/manual_clock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace vardek;
using namespace vardek::test;
using namespace std::chrono_literals;

// Runs real downloads into a temporary directory and checks three views of the outcome: the
// returned image, the cache's statistics and files, and the number of requests the server saw.
// Most of the tests build their own ImageCache from configIn(), so a test can change a limit
// first, or open a second cache on the same directory to act as the next run of the program.
// Successful loads are awaited directly, while failures go through failureOf(), which turns the
// exception into a value to compare. The index opens on first use, so a test that looks at what
// opening cleans up has to ask the cache something first.
Q_DECLARE_METATYPE(vardek::test::FakeResponse)
Q_DECLARE_METATYPE(vardek::ImageLoadError::Reason)
Q_DECLARE_METATYPE(std::optional<vardek::ImageLoadError::Reason>)

namespace {

using Reason = ImageLoadError::Reason;

// Gives the same directory for each call with the same dir, so a later cache finds an earlier
// one's files. The images live in a subfolder, and the freshness of one hour is what the default
// rows of freshness_data() count against.
ImageCacheConfig configIn(const QTemporaryDir &dir)
{
    ImageCacheConfig config;
    config.directory = dir.path() + QStringLiteral("/images");
    config.defaultFreshness = 1h;
    return config;
}

// Awaits the task and gives the reason of its failure, or nullopt when it succeeds. The status is
// written only on an ImageLoadError: a 404 gives Reason::httpStatus and writes 404. Exceptions of
// other types pass through to the test.
std::optional<Reason> failureOf(QCoro::Task<ImageLoadResult> task, int *httpStatus = nullptr)
{
    try {
        await(std::move(task));
    } catch (const ImageLoadError &error) {
        if (httpStatus) {
            *httpStatus = error.httpStatus();
        }
        return error.reason();
    }
    return std::nullopt;
}

// Builds an address on the fake server without adding a route for it, for tests that set up the
// answer themselves or want none.
QUrl urlOf(const FakeHttpServer &server, const QString &path)
{
    QUrl url = server.baseUrl();
    url.setPath(path);
    return url;
}

// Processes events until the condition holds or ten seconds of real time have passed. The manual
// clock plays no part, so a load that waits for clock_ cannot stretch this limit.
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

// Works out the file name independently of the cache, from the fully encoded address. The 32 bytes
// of the hash become 64 lowercase hex digits.
QString sha256Hex(const QUrl &url)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(url.toString(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

class ImageCacheTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Makes no cache, as the tests need different settings. The server gets the same clock that
    // they pass to their caches, so delays and freshness are measured on one time line.
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        server_ = std::make_unique<FakeHttpServer>(&clock_);
        QVERIFY(server_->listen());
    }

    // Caches local to a test are already destroyed here, so nothing of theirs still uses the
    // directory or the server.
    void cleanup()
    {
        server_.reset();
        dir_.reset();
    }

    void missThenHit()
    {
        const QByteArray png = solidPng(QSize(8, 6), Qt::red);
        const QUrl url = serveImage(*server_, "/covers/1.png", png);
        ImageCache cache(configIn(*dir_), clock_);

        const ImageLoadResult first = await(cache.load(url));
        QVERIFY(!first.fromCache);
        QCOMPARE(first.image.size(), QSize(8, 6));
        QCOMPARE(first.image.pixelColor(3, 3), QColor(Qt::red));

        const ImageLoadResult second = await(cache.load(url));
        QVERIFY(second.fromCache);
        QCOMPARE(second.image.pixelColor(3, 3), QColor(Qt::red));
        // Still one request: the second load did not even ask the server whether the image had
        // changed.
        QCOMPARE(server_->count("GET", "/covers/1.png"), 1);

        const ImageCacheStats stats = cache.stats();
        QCOMPARE(stats.hits, 1);
        QCOMPARE(stats.misses, 1);
        QCOMPARE(stats.downloads, 1);
        QCOMPARE(stats.entries, 1);
        // The size counted is that of the PNG as served, not of the decoded pixels; the file below
        // holds the same bytes.
        QCOMPARE(stats.totalBytes, qint64(png.size()));
        // The file is named by the SHA-256 of the address, whatever the address says.
        QCOMPARE(cache.filePathFor(url), cache.directory() + "/" + sha256Hex(url));
        QFile file(cache.filePathFor(url));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), png);
    }

    void keptAcrossRuns()
    {
        const QUrl url = serveImage(*server_, "/a.png", solidPng(QSize(4, 4), Qt::green));
        {
            ImageCache cache(configIn(*dir_), clock_);
            await(cache.load(url));
        }
        ImageCache again(configIn(*dir_), clock_);
        const ImageLoadResult result = await(again.load(url));
        QVERIFY(result.fromCache);
        QCOMPARE(server_->count("GET", "/a.png"), 1);
    }

    // The height follows the width: 400 × 100 at width 100 becomes 100 × 25, both on the download
    // and on the later hit.
    void decodeWidthNarrowsTheImage()
    {
        const QUrl url = serveImage(*server_, "/wide.png", solidPng(QSize(400, 100), Qt::blue));
        ImageCache cache(configIn(*dir_), clock_);
        ImageLoadOptions narrow;
        narrow.decodeWidth = 100;

        const ImageLoadResult downloaded = await(cache.load(url, narrow));
        QCOMPARE(downloaded.image.size(), QSize(100, 25));
        const ImageLoadResult kept = await(cache.load(url, narrow));
        QVERIFY(kept.fromCache);
        QCOMPARE(kept.image.size(), QSize(100, 25));
        // Narrower images are not widened.
        ImageLoadOptions wide;
        wide.decodeWidth = 1000;
        // The full 400 pixels come back although the earlier loads asked for 100, so a narrow
        // request does not limit what later callers can get.
        QCOMPARE(await(cache.load(url, wide)).image.size(), QSize(400, 100));
    }

    void overlappingLoadsShareOneDownload()
    {
        const QUrl url = serveImage(*server_, "/shared.png", solidPng(QSize(40, 20), Qt::red));
        server_->script("GET", "/shared.png", FakeResponse::fromRoute().withDelay(1s));
        ImageCache cache(configIn(*dir_), clock_);

        // share() lets the load run on while the test does other things; awaiting it here would
        // block before the second load could start.
        const SharedFuture<ImageLoadResult> first = share(cache.load(url));
        QVERIFY(waitUntil([&] { return server_->count("GET", "/shared.png") == 1; }));
        // The second load starts while the first download is on its way.
        ImageLoadOptions narrow;
        narrow.decodeWidth = 10;
        const SharedFuture<ImageLoadResult> second = share(cache.load(url, narrow));
        // Gives the second load time to send a request of its own if it did not join the first.
        // That request would make the count below 2.
        processEventsFor(50ms);
        clock_.advance(1s);

        const ImageLoadResult a = awaitFuture(first);
        const ImageLoadResult b = awaitFuture(second);
        QCOMPARE(server_->count("GET", "/shared.png"), 1);
        QCOMPARE(a.image.size(), QSize(40, 20));
        // The shared download is decoded for each caller separately: 40 × 20 at width 10 gives 10
        // × 5.
        QCOMPARE(b.image.size(), QSize(10, 5));
        QVERIFY(!a.fromCache && !b.fromCache);
        QCOMPARE(cache.stats().downloads, 1);
        // Both loads count as misses, since neither found a kept copy, although they caused one
        // download between them.
        QCOMPARE(cache.stats().misses, 2);
    }

    void sizeBoundEvictsLeastRecentlyUsed()
    {
        const QByteArray a = noisyPng(QSize(16, 16), 1);
        const QByteArray b = noisyPng(QSize(16, 16), 2);
        const QByteArray c = noisyPng(QSize(16, 16), 3);
        const QUrl urlA = serveImage(*server_, "/a.png", a);
        const QUrl urlB = serveImage(*server_, "/b.png", b);
        const QUrl urlC = serveImage(*server_, "/c.png", c);
        ImageCacheConfig config = configIn(*dir_);
        // One byte less than all three together, so two of the images fit but the third always
        // pushes one out.
        config.maxTotalBytes = a.size() + b.size() + c.size() - 1;
        ImageCache cache(config, clock_);

        await(cache.load(urlA));
        // The clock moves between the loads so that each use has a time of its own. Without the
        // steps the uses would be equally old, and the order of eviction would not be settled.
        clock_.advance(1s);
        await(cache.load(urlB));
        clock_.advance(1s);
        QVERIFY(await(cache.load(urlA)).fromCache); // A is now used more recently than B
        clock_.advance(1s);
        await(cache.load(urlC));

        QVERIFY(cache.contains(urlA));
        QVERIFY(!cache.contains(urlB));
        QVERIFY(!QFile::exists(cache.filePathFor(urlB)));
        QVERIFY(cache.contains(urlC));
        // The loads came at 0 s (A), 1 s (B), 2 s (A again) and 3 s (C). B has the oldest last
        // use, and dropping it alone brings the total under the bound.
        QCOMPARE(cache.stats().evictions, 1);
        QCOMPARE(cache.stats().totalBytes, qint64(a.size() + c.size()));

        // B comes back from the network and pushes out A, now the least recently used.
        clock_.advance(1s);
        // B is stored again at 4 s. A was last used at 2 s and C at 3 s, so this time A has to go.
        QVERIFY(!await(cache.load(urlB)).fromCache);
        QCOMPARE(server_->count("GET", "/b.png"), 2);
        QVERIFY(!cache.contains(urlA));
        QVERIFY(cache.contains(urlB));
        QVERIFY(cache.contains(urlC));
    }

    void imageLargerThanTheBoundIsShownNotKept()
    {
        const QByteArray png = noisyPng(QSize(32, 32), 7);
        const QUrl url = serveImage(*server_, "/big.png", png);
        ImageCacheConfig config = configIn(*dir_);
        // One byte too small for this image. Even an empty cache cannot hold it, so there is
        // nothing to gain from evicting others.
        config.maxTotalBytes = png.size() - 1;
        ImageCache cache(config, clock_);

        QCOMPARE(await(cache.load(url)).image.size(), QSize(32, 32));
        QVERIFY(!cache.contains(url));
        QVERIFY(!QFile::exists(cache.filePathFor(url)));
        QCOMPARE(cache.stats().totalBytes, qint64(0));
    }

    void freshness_data()
    {
        QTest::addColumn<QByteArray>("cacheControl");
        // Seconds from the answer to its Expires header; negative: no header.
        QTest::addColumn<int>("expiresIn");
        QTest::addColumn<int>("laterBy");
        QTest::addColumn<bool>("downloadsAgain");

        // The rows stand one second on either side of the limit: 59 and 61 for a max-age of 60,
        // 119 and 121 for Expires, 3599 and 3601 for the default of one hour. With no-cache and
        // no-store a load is due again even when no time has passed.
        QTest::newRow("max-age, still fresh") << QByteArray("max-age=60") << -1 << 59 << false;
        QTest::newRow("max-age, passed") << QByteArray("max-age=60") << -1 << 61 << true;
        QTest::newRow("Expires, still fresh") << QByteArray() << 120 << 119 << false;
        QTest::newRow("Expires, passed") << QByteArray() << 120 << 121 << true;
        QTest::newRow("no-cache") << QByteArray("no-cache") << -1 << 0 << true;
        QTest::newRow("no-store") << QByteArray("no-store") << -1 << 0 << true;
        QTest::newRow("default freshness, still fresh") << QByteArray() << -1 << 3599 << false;
        QTest::newRow("default freshness, passed") << QByteArray() << -1 << 3601 << true;
    }

    void freshness()
    {
        QFETCH(QByteArray, cacheControl);
        QFETCH(int, expiresIn);
        QFETCH(int, laterBy);
        QFETCH(bool, downloadsAgain);

        const QByteArray png = solidPng(QSize(4, 4), Qt::red);
        // The route works out its answer when a request comes in, so Expires counts from that
        // moment on the manual clock, for a repeated download too. The other values are captured
        // by reference, as they live until the test ends.
        server_->route("GET", "/f.png", [&, png](const RecordedRequest &) {
            FakeResponse response = imageAnswer(png, "image/png", cacheControl);
            // -1 leaves the header out, so that the row tests Cache-Control or the default alone.
            if (expiresIn >= 0) {
                response.headers.set("Expires", DateHeader::format(clock_.nowUtc().addSecs(expiresIn),
                                                                   HttpDateForm::ImfFixdate));
            }
            return response;
        });
        const QUrl url = urlOf(*server_, "/f.png");
        ImageCache cache(configIn(*dir_), clock_);

        QVERIFY(!await(cache.load(url)).fromCache);
        clock_.advance(std::chrono::seconds(laterBy));
        const ImageLoadResult later = await(cache.load(url));
        QCOMPARE(later.fromCache, !downloadsAgain);
        // The count confirms what fromCache says: one request for a fresh copy, two when it was
        // fetched again.
        QCOMPARE(server_->count("GET", "/f.png"), downloadsAgain ? 2 : 1);
    }

    void staleCopyShowsWhileTheNetworkIsAway()
    {
        const QUrl url = serveImage(*server_, "/s.png", solidPng(QSize(4, 4), Qt::green));
        // This answer limits the copy to 60 seconds, so the 61 seconds below make it stale and the
        // cache has to turn to the network again.
        server_->script("GET", "/s.png", imageAnswer(solidPng(QSize(4, 4), Qt::green), "image/png", "max-age=60"));
        ImageCache cache(configIn(*dir_), clock_);
        await(cache.load(url));
        clock_.advance(61s);
        server_->scriptForever("GET", "/s.png", FakeResponse::drop());

        const ImageLoadResult result = await(cache.load(url));
        QVERIFY(result.fromCache);
        QCOMPARE(result.image.pixelColor(1, 1), QColor(Qt::green));
        // The first download and at least one more attempt. Without this check the test would also
        // pass if the cache still took the copy for fresh and never asked. The bound is open
        // because a load may try a dropped connection more than once.
        QVERIFY(server_->count("GET", "/s.png") >= 2);
        QVERIFY(cache.contains(url));
    }

    // The counterpart to the dropped connection: a 404 is an answer from the server, so the stale
    // copy is removed and the load fails instead of falling back to it.
    void staleCopyGoesWhenTheServerSaysGone()
    {
        const QUrl url = urlOf(*server_, "/gone.png");
        server_->script("GET", "/gone.png", imageAnswer(solidPng(QSize(4, 4), Qt::green), "image/png", "max-age=60"));
        // The single scripted answer above is used up by the first load; from then on each request
        // gets the 404.
        server_->scriptForever("GET", "/gone.png", FakeResponse::text(404, "no such image"));
        ImageCache cache(configIn(*dir_), clock_);
        await(cache.load(url));
        clock_.advance(61s);

        int status = 0;
        QCOMPARE(failureOf(cache.load(url), &status), std::optional(Reason::httpStatus));
        QCOMPARE(status, 404);
        QVERIFY(!cache.contains(url));
        QVERIFY(!QFile::exists(cache.filePathFor(url)));
    }

    // The last column is 0 where the failure is not about the HTTP status, even if the server did
    // answer, as the HTML page does with 200.
    void failuresKeepNothing_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<qint64>("maxImageBytes");
        QTest::addColumn<Reason>("reason");
        QTest::addColumn<int>("httpStatus");

        // 20,971,520 bytes, far above the small bodies here, so that in these rows the size cannot
        // be the cause of the failure.
        const qint64 limit = 20LL * 1024 * 1024;
        QTest::newRow("an HTML page") << FakeResponse::text(200, "<html><body>Sign in</body></html>", "text/html")
                                      << limit << Reason::notAnImage << 0;
        QTest::newRow("text labelled as PNG") << imageAnswer("definitely not a picture") << limit << Reason::notAnImage
                                              << 0;
        QTest::newRow("empty body") << imageAnswer(QByteArray()) << limit << Reason::notAnImage << 0;
        QTest::newRow("not found") << FakeResponse::text(404, "missing") << limit << Reason::httpStatus << 404;
        QTest::newRow("server error") << FakeResponse::text(503, "busy") << limit << Reason::httpStatus << 503;
        // Noise hardly compresses, so this picture stays above 4096 bytes; one plain colour would
        // shrink to far less and pass the limit.
        QTest::newRow("over the size limit") << imageAnswer(noisyPng(QSize(64, 64), 3)) << qint64(4096)
                                             << Reason::tooLarge << 0;
        QTest::newRow("connection dropped") << FakeResponse::drop() << limit << Reason::network << 0;
    }

    void failuresKeepNothing()
    {
        QFETCH(FakeResponse, response);
        QFETCH(qint64, maxImageBytes);
        QFETCH(Reason, reason);
        QFETCH(int, httpStatus);

        // The answer is repeated without end, so a load that tries again meets the same failure
        // and not a missing route.
        server_->scriptForever("GET", "/bad.png", response);
        const QUrl url = urlOf(*server_, "/bad.png");
        ImageCacheConfig config = configIn(*dir_);
        config.maxImageBytes = maxImageBytes;
        ImageCache cache(config, clock_);

        int status = 0;
        QCOMPARE(failureOf(cache.load(url), &status), std::optional(reason));
        QCOMPARE(status, httpStatus);
        QVERIFY(!cache.contains(url));
        QVERIFY(!QFile::exists(cache.filePathFor(url)));

        // Nothing was kept: the next load asks again.
        const int asked = server_->count("GET", "/bad.png");
        QCOMPARE(failureOf(cache.load(url)), std::optional(reason));
        QVERIFY(server_->count("GET", "/bad.png") > asked);
    }

    void damagedFileIsDownloadedAgain_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("missing") << "missing";
        QTest::newRow("replaced by text") << "text";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("same size, scrambled") << "scrambled";
    }

    // Damages the kept file while the cache is open, so the index still lists it as present. The
    // next load has to notice and download again.
    void damagedFileIsDownloadedAgain()
    {
        QFETCH(QString, damage);
        const QByteArray png = noisyPng(QSize(24, 24), 11);
        const QUrl url = serveImage(*server_, "/d.png", png);
        ImageCache cache(configIn(*dir_), clock_);
        const QImage original = await(cache.load(url)).image;

        const QString path = cache.filePathFor(url);
        if (damage == "missing") {
            QVERIFY(QFile::remove(path));
        } else {
            QByteArray bytes = png;
            if (damage == "text") {
                bytes = "this is not a picture";
            } else if (damage == "truncated") {
                bytes.truncate(png.size() / 2);
            } else {
                // Keeps the length and the first and last 40 bytes, so neither the size nor a look
                // at the two ends gives the damage away. Only the content between them differs.
                for (qsizetype i = 40; i < bytes.size() - 40; ++i) {
                    bytes[i] = char(0x5A);
                }
            }
            // The file object ends with this block, which closes it and writes out the bytes
            // before the cache reads them.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }

        const ImageLoadResult repaired = await(cache.load(url));
        QVERIFY(!repaired.fromCache);
        // Comparing whole images rules out a picture decoded in part from the damaged file.
        QCOMPARE(repaired.image, original);
        QCOMPARE(server_->count("GET", "/d.png"), 2);
        // The repaired copy is kept and serves the next load, so the damage costs one extra
        // download and not one per load.
        QVERIFY(await(cache.load(url)).fromCache);
    }

    void damagedIndexStartsAgain_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("cut in half") << "half";
        QTest::newRow("another schema") << "schema";
    }

    void damagedIndexStartsAgain()
    {
        QFETCH(QString, damage);
        const QUrl urlA = serveImage(*server_, "/a.png", solidPng(QSize(4, 4), Qt::red));
        const QUrl urlB = serveImage(*server_, "/b.png", noisyPng(QSize(64, 64), 5));
        // The paths are copied out of the block below because the cache that knows them is gone
        // before the damage is done.
        QString directory;
        QString fileA;
        QString fileB;
        {
            ImageCache cache(configIn(*dir_), clock_);
            await(cache.load(urlA));
            await(cache.load(urlB));
            directory = cache.directory();
            fileA = cache.filePathFor(urlA);
            fileB = cache.filePathFor(urlB);
        }
        const QString indexPath = directory + "/index.sqlite";
        // A file the cache did not make, placed in its folder to show that the clean-up does not
        // simply empty the directory.
        QFile foreign(directory + "/notes.txt");
        QVERIFY(foreign.open(QIODevice::WriteOnly));
        foreign.write("not the cache's");
        foreign.close();

        if (damage == "schema") {
            QVERIFY(QFile::remove(indexPath));
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "foreign");
                db.setDatabaseName(indexPath);
                QVERIFY(db.open());
                QSqlQuery query(db);
                QVERIFY(query.exec("CREATE TABLE things (name TEXT)"));
                // The result is a valid SQLite file that opens without error; just its table and
                // its user_version differ from the cache's own.
                QVERIFY(query.exec("PRAGMA user_version = 99"));
                db.close();
            }
            QSqlDatabase::removeDatabase("foreign");
        } else {
            QFile index(indexPath);
            QVERIFY(index.open(QIODevice::ReadWrite));
            const QByteArray bytes = index.readAll();
            // Reading moved the position to the end, so the file is emptied and the position set
            // back before writing. Garbage keeps the old length, while the other case keeps the
            // first half of the bytes.
            QVERIFY(index.resize(0));
            index.seek(0);
            index.write(damage == "garbage" ? QByteArray(bytes.size(), 'x') : bytes.left(bytes.size() / 2));
        }

        ImageCache cache(configIn(*dir_), clock_);
        // Asking for the statistics also opens the index, and that is when the unknown files are
        // removed. The checks on the files have to come after it.
        QCOMPARE(cache.stats().entries, 0);
        // The files the new index does not know are gone; other files stay.
        QVERIFY(!QFile::exists(fileA));
        QVERIFY(!QFile::exists(fileB));
        QVERIFY(QFile::exists(directory + "/notes.txt"));

        QVERIFY(!await(cache.load(urlA)).fromCache);
        QVERIFY(await(cache.load(urlA)).fromCache);
        // One request from the first cache and one from the second; the last load is served by the
        // rebuilt index.
        QCOMPARE(server_->count("GET", "/a.png"), 2);
    }

    void startDropsRowsWithoutFilesAndFilesWithoutRows()
    {
        const QUrl urlA = serveImage(*server_, "/a.png", solidPng(QSize(4, 4), Qt::red));
        const QUrl urlB = serveImage(*server_, "/b.png", solidPng(QSize(4, 4), Qt::blue));
        QString directory;
        {
            ImageCache cache(configIn(*dir_), clock_);
            await(cache.load(urlA));
            await(cache.load(urlB));
            directory = cache.directory();
            // Removed behind the cache's back, so the index keeps its row for B and the next start
            // finds a row without a file.
            QVERIFY(QFile::remove(cache.filePathFor(urlB)));
        }
        // A stray image file and the leftover of an interrupted atomic write.
        const QString stray = directory + "/" + QString(64, QLatin1Char('a'));
        const QString leftover = directory + "/" + QString(64, QLatin1Char('b')) + ".XyZ123";
        for (const QString &path : {stray, leftover}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }

        ImageCache cache(configIn(*dir_), clock_);
        // The first question to this cache, which opens the index and brings rows and files into
        // line. Of the two rows only A's is left.
        QCOMPARE(cache.stats().entries, 1);
        QVERIFY(cache.contains(urlA));
        QVERIFY(!cache.contains(urlB));
        QVERIFY(!QFile::exists(stray));
        QVERIFY(!QFile::exists(leftover));
    }

    void theIndexOpensOnFirstUseNotWithTheCache()
    {
        const QUrl url = serveImage(*server_, "/a.png", solidPng(QSize(4, 4), Qt::red));
        ImageCache cache(configIn(*dir_), clock_);
        // Asking for the directory does not count as use, so the index must still be absent
        // afterwards.
        const QString index = cache.directory() + QStringLiteral("/index.sqlite");
        // Made at start-up, the cache touches no file until something asks for an image.
        QVERIFY(!QFile::exists(index));

        await(cache.load(url));

        QVERIFY(QFile::exists(index));
        QVERIFY(cache.contains(url));
    }

    void evictAndClear()
    {
        const QUrl urlA = serveImage(*server_, "/a.png", solidPng(QSize(4, 4), Qt::red));
        const QUrl urlB = serveImage(*server_, "/b.png", solidPng(QSize(4, 4), Qt::blue));
        ImageCache cache(configIn(*dir_), clock_);
        await(cache.load(urlA));
        await(cache.load(urlB));

        // Takes out the row and the file of this address and leaves the other alone.
        cache.evict(urlA);
        QVERIFY(!cache.contains(urlA));
        QVERIFY(!QFile::exists(cache.filePathFor(urlA)));
        QVERIFY(cache.contains(urlB));
        // A is downloaded again, which also puts its file back, so clear() has two files to
        // remove.
        QVERIFY(!await(cache.load(urlA)).fromCache);

        cache.clear();
        QCOMPARE(cache.stats().entries, 0);
        QVERIFY(!QFile::exists(cache.filePathFor(urlA)));
        QVERIFY(!QFile::exists(cache.filePathFor(urlB)));
        QVERIFY(!await(cache.load(urlB)).fromCache);
    }

    // The ftp row names the loopback host, so it is the scheme that is refused there. The private
    // address shows that plain http is not accepted just because the host is on a local network.
    void refusedAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=";
        QTest::newRow("ftp") << "ftp://127.0.0.1/a.png";
        QTest::newRow("plain http to a public host") << "http://images.example.org/a.png";
        QTest::newRow("plain http to a private address") << "http://192.168.1.10/a.png";
        QTest::newRow("empty") << "";
    }

    void refusedAddresses()
    {
        QFETCH(QString, url);
        ImageCache cache(configIn(*dir_), clock_);
        QCOMPARE(failureOf(cache.load(QUrl(url))), std::optional(Reason::refusedAddress));
        // The refusal comes before a download is started, so the statistics stay at zero.
        QCOMPARE(cache.stats().downloads, 0);
    }

    // An empty failure stands for a load that succeeds. The rules for addresses apply to the
    // target of a redirect as well as to the address first asked for.
    void redirects_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<std::optional<Reason>>("failure");

        QTest::newRow("to a path on the same server") << "/moved/x.png" << std::optional<Reason>();
        QTest::newRow("to plain http elsewhere") << "http://images.example.org/x.png"
                                                 << std::optional<Reason>(Reason::refusedAddress);
        QTest::newRow("to a file") << "file:///etc/passwd" << std::optional<Reason>(Reason::refusedAddress);
        QTest::newRow("round in a circle") << "/start.png" << std::optional<Reason>(Reason::httpStatus);
    }

    void redirects()
    {
        QFETCH(QString, location);
        QFETCH(std::optional<Reason>, failure);
        // Served for each row, though only the first one leads here.
        serveImage(*server_, "/moved/x.png", solidPng(QSize(4, 4), Qt::red));
        server_->route("GET", "/start.png", [location](const RecordedRequest &) {
            return FakeResponse::empty(302).withHeader("Location", location.toUtf8());
        });
        const QUrl url = urlOf(*server_, "/start.png");
        ImageCache cache(configIn(*dir_), clock_);

        QCOMPARE(failureOf(cache.load(url)), failure);
        // The image is kept under the address that was asked for, not the one it was finally found
        // at. A failed redirect keeps nothing.
        QCOMPARE(cache.contains(url), !failure.has_value());
        if (failure == Reason::httpStatus) {
            // The first request and five redirects followed make six; then the load gives up with
            // the status as its reason.
            QCOMPARE(server_->count("GET", "/start.png"), 6);
        }
    }

    // Headers passed with a load may carry a key for one site. They go along when a redirect stays
    // on the same server and are dropped when it leads to another.
    void extraHeadersStayWithTheirOrigin()
    {
        // A second server on the same machine listens on a port of its own, and a different port
        // already makes a different origin.
        FakeHttpServer elsewhere(&clock_);
        QVERIFY(elsewhere.listen());
        const QUrl far = serveImage(elsewhere, "/far.png", solidPng(QSize(4, 4), Qt::blue));
        serveImage(*server_, "/near.png", solidPng(QSize(4, 4), Qt::red));
        server_->route("GET", "/to-near.png", [](const RecordedRequest &) {
            return FakeResponse::empty(302).withHeader("Location", "/near.png");
        });
        server_->route("GET", "/to-far.png", [far](const RecordedRequest &) {
            return FakeResponse::empty(307).withHeader("Location", far.toEncoded());
        });
        ImageCache cache(configIn(*dir_), clock_);
        ImageLoadOptions options;
        options.headers = {{"X-Site-Key", "site-secret"}};

        await(cache.load(urlOf(*server_, "/to-near.png"), options));
        QCOMPARE(server_->last("GET", "/to-near.png")->header("X-Site-Key"), QByteArray("site-secret"));
        // The redirect stayed on the same server, so the request that follows it carries the
        // header too.
        QCOMPARE(server_->last("GET", "/near.png")->header("X-Site-Key"), QByteArray("site-secret"));

        await(cache.load(urlOf(*server_, "/to-far.png"), options));
        QCOMPARE(server_->last("GET", "/to-far.png")->header("X-Site-Key"), QByteArray("site-secret"));
        // Only the header is held back: the redirect itself is followed and the image loads, or
        // the await above would have thrown.
        QVERIFY(!elsewhere.last("GET", "/far.png")->hasHeader("X-Site-Key"));
    }

    void theAppsCacheLivesInItsCacheFolder()
    {
        state::Container container;
        const std::shared_ptr<ImageCache> cache = container.read(imageCacheProvider);
        const QString expected = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/images";
        QCOMPARE(cache->directory(), expected);
        // Besides checking the count, this opens the index, which is why the file can be expected
        // on the next line.
        QCOMPARE(cache->stats().entries, 0);
        QVERIFY(QFile::exists(expected + "/index.sqlite"));
        // A second read gives the same object, so the parts of the app that use this container
        // share one cache and its index.
        QCOMPARE(container.read(imageCacheProvider), cache);
    }

    // A load still waiting when its cache is destroyed must end with an error, or its caller would
    // wait for ever.
    void destroyingTheCacheEndsItsLoads()
    {
        server_->scriptForever("GET", "/slow.png", FakeResponse::hang());
        // Held by pointer so that the test can destroy the cache at a chosen moment, before the
        // end of the function.
        auto cache = std::make_unique<ImageCache>(configIn(*dir_), clock_);
        const SharedFuture<ImageLoadResult> pending = share(cache->load(urlOf(*server_, "/slow.png")));
        // Waits until the server has the request, so that the cache is destroyed in the middle of
        // a download and not before it starts.
        QVERIFY(waitUntil([&] { return server_->count("GET", "/slow.png") == 1; }));

        cache.reset();
        try {
            awaitFuture(pending);
            // Reached only if the load returns a result. QFAIL leaves the function, and the
            // expected way out is the exception below.
            QFAIL("the load went on after its cache was gone");
        } catch (const ImageLoadError &error) {
            QCOMPARE(error.reason(), Reason::cancelled);
        }
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    // Not set back between tests, so they work with steps of time alone. Server and caches use
    // this one object, which keeps the Expires dates and the cache's idea of the present in line.
    ManualClock clock_;
    std::unique_ptr<FakeHttpServer> server_;
};

// Sockets and timers need an event loop, but no window is opened here, so an application object
// without a GUI is enough.
QTEST_GUILESS_MAIN(ImageCacheTest)
#include "tst_image_cache.moc"
