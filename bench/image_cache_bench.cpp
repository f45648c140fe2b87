// How ImageCache behaves under load, against a fake image server on loopback, with large photos
// (1920 × 1080 JPEG) shown as thumbnails (decode width 320):
//   - many loads of a few addresses started together (each address must be downloaded once);
//   - the same loads again, now from the disk cache;
//   - one cached load at a time (the latency of a hit);
// and, for each, the longest time the UI thread was kept from its event loop (decoding and file
// reading are meant to run on worker threads).
// Prints a table; exits with 1 when loads of one address did not share one download.

#include "core/images/image_cache.h"
#include "support/fake_http_server.h"
#include "support/fake_images.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace vardek;
using namespace vardek::test;

namespace {

constexpr int kAddresses = 8;
constexpr int kLoadsPerAddress = 25;
constexpr int kSequentialHits = 100;
constexpr int kDecodeWidth = 320;

QByteArray photoJpeg(quint32 seed)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int base = (x * 255 / image.width() + y * 255 / image.height()) / 2;
            const int noise = int(random.bounded(48));
            line[x] = qRgb(base, (base + noise) % 256, 255 - base);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// The longest gap between two turns of the event loop while it runs.
class StallMeter {
public:
    StallMeter()
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
    }
    void start()
    {
        longest_ = 0;
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    double stopMs()
    {
        timer_.stop();
        return double(longest_) / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

void settle(const QList<SharedFuture<ImageLoadResult>> &loads)
{
    for (const auto &load : loads) {
        while (!load.isReady()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }
}

int failures(const QList<SharedFuture<ImageLoadResult>> &loads)
{
    return int(std::count_if(loads.cbegin(), loads.cend(), [](const auto &l) { return l.hasError(); }));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    FakeHttpServer server;
    if (!server.listen()) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 2;
    }
    QList<QUrl> urls;
    qint64 bytes = 0;
    for (int i = 0; i < kAddresses; ++i) {
        const QByteArray photo = photoJpeg(quint32(i + 1));
        bytes += photo.size();
        urls << serveImage(server, QStringLiteral("/photos/%1.jpg").arg(i), photo, "image/jpeg");
    }
    QTemporaryDir dir;
    ImageCacheConfig config;
    config.directory = dir.path();
    ImageCache cache(config);
    ImageLoadOptions options;
    options.decodeWidth = kDecodeWidth;
    StallMeter stalls;

    std::printf("%d photos of 1920 x 1080, %.1f MB in all, decoded at width %d\n\n", kAddresses,
                double(bytes) / (1024 * 1024), kDecodeWidth);
    std::printf("%-34s %10s %12s %10s %16s\n", "round", "total ms", "ms per load", "start ms", "longest stall ms");

    // "start ms": the UI thread's time to start every load of the round (one event-loop turn);
    // "longest stall ms": the longest turn after that, until the last load has finished.
    auto round = [&](const char *name) {
        QList<SharedFuture<ImageLoadResult>> loads;
        QElapsedTimer elapsed;
        elapsed.start();
        for (int n = 0; n < kLoadsPerAddress; ++n) {
            for (const QUrl &url : urls) {
                loads << share(cache.load(url, options));
            }
        }
        const double startMs = double(elapsed.nsecsElapsed()) / 1e6;
        stalls.start();
        settle(loads);
        const double ms = double(elapsed.nsecsElapsed()) / 1e6;
        std::printf("%-34s %10.1f %12.3f %10.1f %16.1f\n", name, ms, ms / loads.size(), startMs, stalls.stopMs());
        return failures(loads);
    };

    int failed = round("200 loads together, cold");
    const int downloads = cache.stats().downloads;
    failed += round("200 loads together, cached");

    QElapsedTimer elapsed;
    stalls.start();
    elapsed.start();
    for (int n = 0; n < kSequentialHits; ++n) {
        const QList<SharedFuture<ImageLoadResult>> one{share(cache.load(urls[n % kAddresses], options))};
        settle(one);
        failed += failures(one);
    }
    const double ms = double(elapsed.nsecsElapsed()) / 1e6;
    std::printf("%-34s %10.1f %12.3f %10s %16.1f\n", "100 cached loads one at a time", ms, ms / kSequentialHits, "",
                stalls.stopMs());

    const ImageCacheStats stats = cache.stats();
    std::printf("\ndownloads %d (goal %d), hits %d, failures %d\n", downloads, kAddresses, stats.hits, failed);
    return downloads == kAddresses && failed == 0 ? 0 : 1;
}
