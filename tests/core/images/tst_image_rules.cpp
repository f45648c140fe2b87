// The pure rules of the image cache: which addresses may be fetched, how long an answer stays
// fresh, and where an image goes inside its box.

#include "core/images/image_address.h"
#include "core/images/image_fit.h"
#include "core/images/image_freshness.h"

#include <QTest>

using namespace vardek;
using namespace std::chrono_literals;

// Runs table-driven checks of the image cache's pure functions, with no network, disk or clock
// involved. Qt Test pairs slots by name: a slot ending in _data fills a table, and the slot
// without that suffix runs once per row, fetching the columns by name and comparing the function's
// answer with the expected one. Download time and default lifetime are passed in as fixed values,
// so results don't depend on when or where the test runs. The metatype declaration lets ImageFit
// be a table column; it must stand at global scope and before that use.
Q_DECLARE_METATYPE(vardek::ImageFit)

namespace {

// The same instant as kDate, in UTC so that the machine's time zone can't shift it. In rows using
// kDate, a lifetime counted from Date and one counted from the download therefore agree.
const QDateTime kFetched(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC);
const QByteArray kDate = "Thu, 15 Jan 2026 09:00:00 GMT";

} // namespace

class ImageRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rule these rows fix: https to any named host, plain http to loopback only, and nothing
    // else. String literals go into the table as QString, which is why they match the url column
    // without a conversion.
    void addresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");

        QTest::newRow("https") << "https://cdn.example.org/covers/1.png" << true;
        QTest::newRow("https with port and query") << "https://cdn.example.org:8443/a.jpg?v=2" << true;
        QTest::newRow("scheme in capitals") << "HTTPS://cdn.example.org/a.png" << true;
        QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:8080/a.png" << true;
        QTest::newRow("http to another 127/8 address") << "http://127.4.5.6/a.png" << true;
        QTest::newRow("http to localhost") << "http://localhost:3000/a.png" << true;
        QTest::newRow("http to LOCALHOST") << "http://LOCALHOST/a.png" << true;
        // The brackets belong to the URL syntax, not to the address, so the host to recognise is
        // ::1.
        QTest::newRow("http to ::1") << "http://[::1]:9000/a.png" << true;
        QTest::newRow("http to a public host") << "http://cdn.example.org/a.png" << false;
        QTest::newRow("http to a private address") << "http://10.0.0.7/a.png" << false;
        QTest::newRow("http to a name that starts like loopback") << "http://127.0.0.1.example.org/a.png" << false;
        QTest::newRow("http to a name that starts like localhost") << "http://localhost.example.org/a.png" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=" << false;
        // Loopback relaxes the rule for http only; another scheme stays refused even there.
        QTest::newRow("ftp to loopback") << "ftp://127.0.0.1/a.png" << false;
        QTest::newRow("relative") << "/covers/1.png" << false;
        QTest::newRow("https without host") << "https:///a.png" << false;
        QTest::newRow("empty") << "" << false;
    }

    void addresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(isAllowedImageAddress(QUrl(url)), allowed);
    }

    void origins_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");

        QTest::newRow("same host, other path") << "https://a.example/x.png" << "https://a.example/y/z.png" << true;
        // QUrl reports no port when none is written, so the comparison has to fill in the scheme's
        // default, 443 for https, before the two can be equal.
        QTest::newRow("default port written out") << "https://a.example/x" << "https://a.example:443/y" << true;
        QTest::newRow("host case") << "https://A.example/x" << "https://a.example/x" << true;
        QTest::newRow("other port") << "http://127.0.0.1:1000/x" << "http://127.0.0.1:1001/x" << false;
        QTest::newRow("other host") << "https://a.example/x" << "https://b.example/x" << false;
        QTest::newRow("other scheme") << "http://localhost/x" << "https://localhost/x" << false;
    }

    void origins()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(isSameOrigin(QUrl(a), QUrl(b)), same);
    }

    // Header values are wrapped in QByteArray and seconds in qint64 because the type put in a row
    // must match its column exactly; a bare literal would be stored as QString or int and stop the
    // test.
    void freshness_data()
    {
        QTest::addColumn<QByteArray>("cacheControl");
        QTest::addColumn<QByteArray>("expires");
        QTest::addColumn<QByteArray>("date");
        QTest::addColumn<bool>("storable");
        // Seconds after the download; the default freshness is one hour.
        QTest::addColumn<qint64>("freshFor");

        QTest::newRow("nothing: the default") << QByteArray() << QByteArray() << kDate << true << qint64(3600);
        QTest::newRow("max-age") << QByteArray("max-age=60") << QByteArray() << kDate << true << qint64(60);
        QTest::newRow("max-age among others, any case")
            << QByteArray("public, Max-Age=300 , must-revalidate") << QByteArray() << kDate << true << qint64(300);
        QTest::newRow("quoted max-age") << QByteArray("max-age=\"90\"") << QByteArray() << kDate << true << qint64(90);
        QTest::newRow("max-age zero") << QByteArray("max-age=0") << QByteArray() << kDate << true << qint64(0);
        // A max-age that can't be read means stale, not absent: falling back to the default would
        // give 3600 here.
        QTest::newRow("invalid max-age is stale") << QByteArray("max-age=soon") << QByteArray() << kDate << true << qint64(0);
        QTest::newRow("negative max-age is stale") << QByteArray("max-age=-5") << QByteArray() << kDate << true << qint64(0);
        // A lifetime too long to count is taken as 2^31 seconds (about 68 years), never as stale.
        QTest::newRow("max-age past any instant")
            << QByteArray("max-age=99999999999999999") << QByteArray() << kDate << true << qint64(2147483648);
        // Thirty digits don't fit a 64-bit integer, so a failed number conversion must be told
        // apart from text such as "soon", which gives 0.
        QTest::newRow("max-age past 64 bits")
            << QByteArray("max-age=123456789012345678901234567890") << QByteArray() << kDate << true << qint64(2147483648);
        QTest::newRow("no-cache: kept, stale at once") << QByteArray("no-cache") << QByteArray() << kDate << true << qint64(0);
        // The last column is only a filler here, since freshness() skips the expiry when nothing
        // may be stored.
        QTest::newRow("no-store: not kept") << QByteArray("private, no-store") << QByteArray() << kDate << false << qint64(0);
        // Expires alone would give 3600 seconds, so a result of 10 shows which header was used.
        QTest::newRow("max-age wins over Expires")
            << QByteArray("max-age=10") << QByteArray("Thu, 15 Jan 2026 10:00:00 GMT") << kDate << true << qint64(10);
        QTest::newRow("Expires counted from Date")
            << QByteArray() << QByteArray("Thu, 15 Jan 2026 09:02:00 GMT") << kDate << true << qint64(120);
        // The server's clock is a day behind the device's: still two minutes.
        QTest::newRow("Expires with a skewed server clock")
            << QByteArray() << QByteArray("Wed, 14 Jan 2026 09:02:00 GMT")
            << QByteArray("Wed, 14 Jan 2026 09:00:00 GMT") << true << qint64(120);
        // With no Date to subtract, Expires is taken as it stands: 09:05 less the 09:00 download
        // is 300 seconds.
        QTest::newRow("Expires without Date: the instant")
            << QByteArray() << QByteArray("Thu, 15 Jan 2026 09:05:00 GMT") << QByteArray() << true << qint64(300);
        // The result is not clamped to zero: 08:00 less 09:00 gives -3600, an expiry before the
        // download itself.
        QTest::newRow("Expires in the past")
            << QByteArray() << QByteArray("Thu, 15 Jan 2026 08:00:00 GMT") << kDate << true << qint64(-3600);
        QTest::newRow("invalid Expires is stale") << QByteArray() << QByteArray("0") << kDate << true << qint64(0);
    }

    void freshness()
    {
        QFETCH(QByteArray, cacheControl);
        QFETCH(QByteArray, expires);
        QFETCH(QByteArray, date);
        QFETCH(bool, storable);
        QFETCH(qint64, freshFor);

        const ImageFreshness result = imageFreshness({cacheControl, expires, date}, kFetched, 1h);
        QCOMPARE(result.storable, storable);
        // expiresAt is checked only for storable answers, as the distance in seconds from the
        // download. A wrong storable flag has already ended the row, because QCOMPARE returns on
        // failure.
        if (storable) {
            QCOMPARE(kFetched.secsTo(result.expiresAt), freshFor);
        }
    }

    // source is the part of the image to draw, in image coordinates; target is where it lands, in
    // the box's coordinates. Cover keeps target equal to the box and trims source; contain keeps
    // the whole source and shrinks target.
    void placement_data()
    {
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<ImageFit>("fit");
        QTest::addColumn<QRectF>("source");
        QTest::addColumn<QRectF>("target");

        QTest::newRow("cover: wide image in a square crops the sides")
            << QSizeF(200, 100) << QRectF(0, 0, 50, 50) << ImageFit::cover << QRectF(50, 0, 100, 100)
            << QRectF(0, 0, 50, 50);
        // The larger ratio, 160/90, sets the scale, so the visible height is 90 * 90/160 = 50.625
        // and the top crop is (160 - 50.625) / 2 = 54.6875. The box's offset of 10 shows up in
        // target only.
        QTest::newRow("cover: tall image in a 16:9 box crops top and bottom")
            << QSizeF(90, 160) << QRectF(10, 10, 160, 90) << ImageFit::cover
            << QRectF(0, 54.6875, 90, 50.625) << QRectF(10, 10, 160, 90);
        QTest::newRow("cover: same proportions, all of it")
            << QSizeF(32, 18) << QRectF(0, 0, 320, 180) << ImageFit::cover << QRectF(0, 0, 32, 18)
            << QRectF(0, 0, 320, 180);
        QTest::newRow("contain: wide image in a square, bands above and below")
            << QSizeF(200, 100) << QRectF(0, 0, 100, 100) << ImageFit::contain << QRectF(0, 0, 200, 100)
            << QRectF(0, 25, 100, 50);
        // The smaller of 100/10 and 100/20 is 5, giving 50 by 100, centred at x = (100 - 50) / 2 =
        // 25. Contain thus enlarges as well as shrinks.
        QTest::newRow("contain: small image grows to the box")
            << QSizeF(10, 20) << QRectF(0, 0, 100, 100) << ImageFit::contain << QRectF(0, 0, 10, 20)
            << QRectF(25, 0, 50, 100);
        // With a zero side there is no scale to compute, so both rectangles are expected to be
        // null; one zero side is enough, as the next row shows.
        QTest::newRow("empty image") << QSizeF(0, 0) << QRectF(0, 0, 100, 100) << ImageFit::cover << QRectF()
                                     << QRectF();
        QTest::newRow("empty box") << QSizeF(10, 10) << QRectF(0, 0, 0, 100) << ImageFit::contain << QRectF()
                                   << QRectF();
    }

    void placement()
    {
        QFETCH(QSizeF, image);
        QFETCH(QRectF, box);
        QFETCH(ImageFit, fit);
        QFETCH(QRectF, source);
        QFETCH(QRectF, target);

        const ImagePlacement placed = placeImage(image, box, fit);
        QCOMPARE(placed.source, source);
        QCOMPARE(placed.target, target);
    }
};

// No GUI application is created, so the test runs without a display; the size and rectangle types
// come from QtCore. The moc file is included below because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(ImageRulesTest)
#include "tst_image_rules.moc"
