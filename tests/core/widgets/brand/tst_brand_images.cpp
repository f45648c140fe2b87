// The brand assets and the logo and mark widgets: resources, proportions, scaling down in a
// narrow column, accessibility, and the shared logo under reduced motion.

#include "core/widgets/brand/brand_images.h"
#include "core/widgets/base/motion.h"

#include <QImage>
#include <QSvgRenderer>
#include <QTest>
#include <QVBoxLayout>

using namespace vardek;

namespace {

// The columns of `image` that hold any visible pixel: [first, last], or (-1, -1).
std::pair<int, int> inkedColumns(const QImage &image)
{
    // Both stay -1 when no column qualifies, so callers can test `first` alone for an empty
    // picture.
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            // An alpha of 40 or less counts as blank, so the faint edge of a smoothed shape does
            // not widen the range. One such pixel settles the column, hence the break.
            if (qAlpha(image.pixel(x, y)) > 40) {
                if (first < 0) {
                    first = x;
                }
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// Draws the widget without its window background, so what it does not paint keeps alpha 0 and
// inkedColumns sees the artwork alone. It also works for a widget that was never shown.
QImage render(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

// Geometry is checked twice: as numbers from brandLogoRect and logoRect, and as pixels through
// inkedColumns, which would notice artwork drawn elsewhere than the numbers say.
class TestBrandImages : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test, also a failed one, so a motion setting forced by one test does not
    // reach the next.
    void cleanup() { setShouldReduceMotion(std::nullopt); }

    void assetsLoadFromTheResources_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSizeF>("proportion");
        // This proportion is behind the widths expected further down: a logo 36 high is 36 × 2200
        // / 360 = 220 wide.
        QTest::newRow("logo") << QString::fromLatin1(brandLogoAsset) << QSizeF(2200, 360);
        QTest::newRow("mark") << QString::fromLatin1(brandMarkAsset) << QSizeF(360, 360);
    }

    void assetsLoadFromTheResources()
    {
        QFETCH(QString, path);
        QFETCH(QSizeF, proportion);
        QVERIFY(path.startsWith(QStringLiteral(":/assets/branding/")));
        QSvgRenderer renderer(path);
        // A missing or broken resource gives an invalid renderer, so it fails here and not as a
        // puzzling size below.
        QVERIFY(renderer.isValid());
        QCOMPARE(renderer.viewBoxF().size(), proportion);
    }

    void logoRectInABox_data()
    {
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<double>("height");
        QTest::addColumn<QRectF>("expected");
        // A height of 30 needs 183.3 of the 400 available, so the height decides and the spare
        // width stays on the right.
        QTest::newRow("room to spare: full size, left") << QSizeF(400, 30) << 30.0
                                                        << QRectF(0, 0, 30 * 2200.0 / 360, 30);
        QTest::newRow("exactly wide enough") << QSizeF(220, 36) << 36.0 << QRectF(0, 0, 220, 36);
        // Here the width decides: 120 wide makes the logo 120 × 360 / 2200 = 19.6 high, which
        // leaves 5.2 above and below it in the box of 30.
        QTest::newRow("a 120 px column: scaled down, left, centred")
            << QSizeF(120, 30) << 30.0 << QRectF(0, (30 - 120 * 360.0 / 2200) / 2, 120, 120 * 360.0 / 2200);
        QTest::newRow("a taller box centres the logo") << QSizeF(400, 50) << 30.0
                                                       << QRectF(0, 10, 30 * 2200.0 / 360, 30);
        // Both sides shrink to 0, and centring still applies: the empty rectangle sits at half the
        // height, 15.
        QTest::newRow("no width at all") << QSizeF(0, 30) << 30.0 << QRectF(0, 15, 0, 0);
    }

    void logoRectInABox()
    {
        QFETCH(QSizeF, box);
        QFETCH(double, height);
        QFETCH(QRectF, expected);
        QCOMPARE(brandLogoRect(box, height), expected);
    }

    void logoTakesItsFullSizeWhenFree()
    {
        AppBrandLogo logo(36);
        QCOMPARE(logo.sizeHint(), QSize(220, 36));
        QCOMPARE(brandLogoWidth(360), 2200.0);
    }

    void logoInANarrowColumnIsScaledDownLeftAligned()
    {
        QWidget column;
        column.setFixedWidth(120);
        auto *layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *logo = new AppBrandLogo(30);
        layout->addWidget(logo);
        // Showing the column makes its layout run; until then the logo does not have the column's
        // 120 px.
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));

        QCOMPARE(logo->width(), 120);
        QCOMPARE(logo->logoRect().width(), 120.0);
        const auto [first, last] = inkedColumns(render(*logo));
        // Ranges, not exact columns, since the scaled artwork has soft edges. The last of 120
        // columns is 119, so the upper bound also catches a logo that is cut off or runs over.
        QVERIFY2(first >= 0 && first <= 2, qPrintable(QString::number(first)));
        QVERIFY2(last >= 110 && last < 120, qPrintable(QString::number(last)));
    }

    void logoGivenMoreRoomStaysFullSizeOnTheLeft()
    {
        AppBrandLogo logo(30);
        logo.resize(400, 30);
        const auto [first, last] = inkedColumns(render(logo));
        QVERIFY(first <= 2);
        QVERIFY2(last > 170 && last < 184, qPrintable(QString::number(last))); // 183.3 px wide
    }

    void markIsASquareThatNeverScales()
    {
        QWidget column;
        // Narrower than the mark's 32 px: where the logo would shrink, the mark keeps its size and
        // runs over the column.
        column.setFixedWidth(20);
        auto *layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *mark = new AppBrandMark(32);
        layout->addWidget(mark);
        column.show();
        QCOMPARE(mark->size(), QSize(32, 32));
        const QImage image = render(*mark);
        QCOMPARE(qAlpha(image.pixel(16, 3)), 255); // the disc's fill reaches the top edge
    }

    void imagesAreOneAccessibleImageNamedVardek()
    {
        QCOMPARE(AppBrandLogo(30).accessibleName(), QStringLiteral("Vardek"));
        QCOMPARE(AppBrandMark(28).accessibleName(), QStringLiteral("Vardek"));
        QCOMPARE(BrandLogoHero(40).accessibleName(), QStringLiteral("Vardek"));
    }

    void sharedLogoIsAPlainLogoUnderReducedMotion()
    {
        BrandLogoHero logo(40);
        // Motion is allowed explicitly first, so the result does not depend on the system's
        // setting. The same widget then changes its answer, which shows that the setting is read
        // at each call.
        setShouldReduceMotion(false);
        QVERIFY(logo.canFly());
        setShouldReduceMotion(true);
        QVERIFY(!logo.canFly());
    }

    void sharedLogoInFlightKeepsItsPlaceButShowsNothing()
    {
        BrandLogoHero logo(40);
        // A widget without a layout that was never shown does not have its hint's size yet.
        logo.resize(logo.sizeHint());
        logo.setInFlight(true);
        QCOMPARE(inkedColumns(render(logo)).first, -1);
        // An unchanged hint means that a layout around the logo does not move while the logo is
        // away.
        QCOMPARE(logo.sizeHint(), AppBrandLogo(40).sizeHint());
        logo.setInFlight(false);
        QVERIFY(inkedColumns(render(logo)).first >= 0);
    }
};

QTEST_MAIN(TestBrandImages)
#include "tst_brand_images.moc"
