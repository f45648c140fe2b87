// CourseThumbnail on the offscreen platform: the generated cover for blank addresses, the cover
// image from a fake image server, the generated cover again when the image fails, and nothing
// while it loads.

#include "core/images/cached_network_image.h"
#include "core/images/image_cache.h"
#include "features/catalog/presentation/course_thumbnail.h"
#include "features/catalog/presentation/course_thumbnail_cover.h"
#include "support/fake_http_server.h"
#include "support/fake_images.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vardek;
using namespace vardek::test;

namespace {

// The colour a widget shows at a point, drawn over a known backdrop.
QColor pixelAt(QWidget &widget, QPoint point)
{
    // grab() draws the widget together with its children into an image, so the point is in image
    // pixels. These match widget coordinates at a device pixel ratio of 1.
    return widget.grab().toImage().pixelColor(point);
}

// Compares red, green and blue separately and ignores alpha. The tolerance allows for a gradient
// that has already moved a little from its end colour at the pixel measured.
bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Runs the event loop for up to 10 seconds and returns false if the status is not reached. The
// caller has to check the result before it looks at pixels.
bool waitForStatus(CachedNetworkImage *image, CachedNetworkImage::Status status)
{
    return QTest::qWaitFor([&] { return image->status() == status; }, 10000);
}

} // namespace

class TestCourseThumbnail : public QObject {
    Q_OBJECT

private slots:
    // Gives each test its own cache directory and server, so an image stored by one test cannot
    // answer another. If the server cannot listen, Qt Test skips the test function.
    void init()
    {
        cacheDir_ = std::make_unique<QTemporaryDir>();
        ImageCacheConfig config;
        config.directory = cacheDir_->path();
        cache_ = std::make_shared<ImageCache>(config);
        server_ = std::make_unique<FakeHttpServer>();
        QVERIFY(server_->listen());
    }

    // The cache is let go before the directory that it was configured with is removed.
    void cleanup()
    {
        cache_.reset();
        server_.reset();
        cacheDir_.reset();
    }

    // An absent address, an empty one and one of only spaces and tabs all mean the generated
    // cover. Spaces around a real address do not stop it from counting as one.
    void showsRemoteImage_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("remote");
        QTest::newRow("absent") << QString() << false;
        QTest::newRow("empty") << QStringLiteral("") << false;
        QTest::newRow("spaces and tabs") << QStringLiteral("  \t ") << false;
        QTest::newRow("address") << QStringLiteral("https://cdn.example/c.png") << true;
        QTest::newRow("address with spaces around") << QStringLiteral(" https://cdn.example/c.png ") << true;
    }

    // The static rule and the widget have to agree: an image view exists exactly when the rule
    // says that the address is remote.
    void showsRemoteImage()
    {
        QFETCH(QString, url);
        QFETCH(bool, remote);
        QCOMPARE(CourseThumbnail::showsRemoteImage(url), remote);

        CourseThumbnail thumbnail(QStringLiteral("c1"), url);
        QCOMPARE(thumbnail.imageView() != nullptr, remote);
    }

    // The cover runs from the tone's start colour at the top left to its end colour at the bottom
    // right. In a box of 200 by 120 the last pixel is at (199, 119).
    void blankAddressPaintsTheGeneratedCover()
    {
        CourseThumbnail thumbnail(QStringLiteral("abc"), QStringLiteral("   "));
        thumbnail.setThumbnailSize(200, 120);
        thumbnail.show();
        QVERIFY(QTest::qWaitForWindowExposed(&thumbnail));
        QCOMPARE(thumbnail.size(), QSize(200, 120));

        const CoverTone tone = coverTones()[3]; // "abc" gives tone 3
        QVERIFY(near(pixelAt(thumbnail, {0, 0}), tone.start));
        QVERIFY(near(pixelAt(thumbnail, {199, 119}), tone.end));
    }

    void theSameSeedGivesTheSameCover()
    {
        CourseThumbnail first(QStringLiteral("course-17"));
        CourseThumbnail second(QStringLiteral("course-17"));
        first.setThumbnailSize(120, 80);
        second.setThumbnailSize(120, 80);
        QCOMPARE(first.grab().toImage(), second.grab().toImage());

        second.setSeed(QStringLiteral("abc"));
        // Two seeds may share a tone, and then equal covers are correct. The images are required
        // to differ only when the tone indexes do.
        if (coverToneIndex(QStringLiteral("course-17")) != coverToneIndex(QStringLiteral("abc"))) {
            QVERIFY(first.grab().toImage() != second.grab().toImage());
        }
    }

    // With a radius of 8 the corner's arc is centred on (8, 8). The pixel at (0, 0) is more than
    // 10 px away from it, so the white backdrop shows there, while (8, 8) lies inside the cover.
    // The wider tolerance of 12 allows for the gradient having moved on by that point.
    void roundedCornersClipTheCover()
    {
        QWidget backdrop;
        backdrop.setAutoFillBackground(true);
        QPalette palette = backdrop.palette();
        palette.setColor(QPalette::Window, Qt::white);
        backdrop.setPalette(palette);
        backdrop.resize(120, 80);
        auto *thumbnail = new CourseThumbnail(QStringLiteral("abc"), {}, &backdrop);
        thumbnail->setGeometry(0, 0, 120, 80);
        thumbnail->setBorderRadius(8);

        QCOMPARE(pixelAt(backdrop, {0, 0}), QColor(Qt::white));
        QVERIFY(near(pixelAt(backdrop, {8, 8}), coverTones()[3].start, 12));
    }

    // A square image in a box of 160 by 90 shows whether it fills the box. Fitted inside, it would
    // be 90 by 90 and leave both sides bare. Scaled to cover, it becomes 160 by 160 with the
    // overflow cut off, so both opposite corners are red.
    void loadedImageCoversTheBox()
    {
        const QUrl url = serveImage(*server_, QStringLiteral("/cover.png"), solidPng({40, 40}, Qt::red));
        CourseThumbnail thumbnail(QStringLiteral("abc"), url.toString());
        // The test's own cache is set before the widget is shown, so the load runs through it.
        thumbnail.imageView()->setCache(cache_);
        thumbnail.setThumbnailSize(160, 90);
        thumbnail.show();
        QVERIFY(waitForStatus(thumbnail.imageView(), CachedNetworkImage::Status::ready));

        QCOMPARE(pixelAt(thumbnail, {0, 0}), QColor(Qt::red));
        QCOMPARE(pixelAt(thumbnail, {159, 89}), QColor(Qt::red));
    }

    // The 404 leaves the image view in place with the status failed, and the thumbnail then paints
    // the same cover as it does for a blank address.
    void failingImageFallsBackToTheGeneratedCover()
    {
        server_->route("GET", QStringLiteral("/missing.png"),
                       [](const RecordedRequest &) { return FakeResponse::empty(404); });
        QUrl url = server_->baseUrl();
        url.setPath(QStringLiteral("/missing.png"));
        CourseThumbnail thumbnail(QStringLiteral("abc"), url.toString());
        thumbnail.imageView()->setCache(cache_);
        thumbnail.setThumbnailSize(160, 90);
        thumbnail.show();
        QVERIFY(waitForStatus(thumbnail.imageView(), CachedNetworkImage::Status::failed));

        QVERIFY(near(pixelAt(thumbnail, {0, 0}), coverTones()[3].start));
        QVERIFY(near(pixelAt(thumbnail, {159, 89}), coverTones()[3].end));
    }

    // The answer never comes, so the image stays in the loading state for as long as the test
    // looks. The white of the backdrop in the middle shows that neither the image nor the
    // generated cover is painted yet.
    void nothingIsDrawnWhileTheImageLoads()
    {
        server_->scriptForever("GET", QStringLiteral("/slow.png"), FakeResponse::hang());
        QUrl url = server_->baseUrl();
        url.setPath(QStringLiteral("/slow.png"));

        QWidget backdrop;
        backdrop.setAutoFillBackground(true);
        QPalette palette = backdrop.palette();
        palette.setColor(QPalette::Window, Qt::white);
        backdrop.setPalette(palette);
        backdrop.resize(160, 90);
        auto *thumbnail = new CourseThumbnail(QStringLiteral("abc"), url.toString(), &backdrop);
        thumbnail->imageView()->setCache(cache_);
        thumbnail->setGeometry(0, 0, 160, 90);
        backdrop.show();
        QVERIFY(waitForStatus(thumbnail->imageView(), CachedNetworkImage::Status::loading));

        QCOMPARE(pixelAt(backdrop, {80, 45}), QColor(Qt::white));
    }

    // A blank address also removes the image view, so a pointer taken from imageView() before must
    // not be used after setImageUrl().
    void clearingTheAddressReturnsToTheCover()
    {
        const QUrl url = serveImage(*server_, QStringLiteral("/cover.png"), solidPng({40, 40}, Qt::red));
        CourseThumbnail thumbnail(QStringLiteral("abc"), url.toString());
        thumbnail.imageView()->setCache(cache_);
        thumbnail.setThumbnailSize(100, 60);
        thumbnail.show();
        QVERIFY(waitForStatus(thumbnail.imageView(), CachedNetworkImage::Status::ready));

        thumbnail.setImageUrl(QStringLiteral(" "));
        QVERIFY(!thumbnail.imageView());
        QVERIFY(near(pixelAt(thumbnail, {0, 0}), coverTones()[3].start));
    }

private:
    std::unique_ptr<QTemporaryDir> cacheDir_;
    // Shared with the image views that a test passes it to. A thumbnail made inside a test is gone
    // before cleanup() resets this pointer.
    std::shared_ptr<ImageCache> cache_;
    std::unique_ptr<FakeHttpServer> server_;
};

// Grabbing and showing widgets needs a QApplication, which QTEST_MAIN creates.
QTEST_MAIN(TestCourseThumbnail)
#include "tst_course_thumbnail.moc"
