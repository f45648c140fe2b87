/*
 * Paints two SVG images through shared renderers and wraps them in widgets. The logo widgets get
 * their drawn rectangle from brandLogoRect, a free function, so other painters can reach the same
 * fit, while the mark is a fixed square. BrandLogoHero paints like the plain logo until
 * setInFlight(true), then leaves its place blank without changing its geometry.
 */
#include "core/widgets/brand/brand_images.h"

#include "core/widgets/base/motion.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace vardek {

namespace {

enum class BrandAsset { logo, mark };

// One renderer per asset, kept with the application.
QSvgRenderer *renderer(BrandAsset asset)
{
    // The application owns the renderers and deletes them with itself, which clears these
    // pointers, so a later call under a new application loads them afresh.
    static QPointer<QSvgRenderer> logo;
    static QPointer<QSvgRenderer> mark;
    QPointer<QSvgRenderer> &slot = asset == BrandAsset::logo ? logo : mark;
    if (!slot) {
        const char *path = asset == BrandAsset::logo ? brandLogoAsset : brandMarkAsset;
        slot = new QSvgRenderer(QString::fromLatin1(path), QCoreApplication::instance());
    }
    return slot;
}

void paintAsset(QPainter &painter, BrandAsset asset, const QRectF &target)
{
    QSvgRenderer *svg = renderer(asset);
    if (svg->isValid() && !target.isEmpty()) {
        svg->render(&painter, target);
    }
}

int ceilInt(double value)
{
    // The small tolerance keeps a product that lands a hair above a whole number, such as
    // 220.0000000001, at 220 rather than 221.
    return static_cast<int>(std::ceil(value - 1e-9));
}

} // namespace

double brandLogoWidth(double height)
{
    return height * brandLogoAspect;
}

QRectF brandLogoRect(const QSizeF &box, double height)
{
    const double fullWidth = brandLogoWidth(height);
    // A logo 36 high is 220 wide; in a box of 110 by 36 the scale is 0.5 and the rectangle is (0,
    // 9, 110, 18). A box of zero width gives an empty rectangle, for which paintAsset draws
    // nothing.
    const double scale = fullWidth > box.width() ? std::max(0.0, box.width()) / fullWidth : 1.0;
    const double drawnHeight = height * scale;
    return QRectF(0, (box.height() - drawnHeight) / 2.0, fullWidth * scale, drawnHeight);
}

void paintBrandLogo(QPainter &painter, const QRectF &target)
{
    paintAsset(painter, BrandAsset::logo, target);
}

void paintBrandMark(QPainter &painter, const QRectF &target)
{
    paintAsset(painter, BrandAsset::mark, target);
}

AppBrandLogo::AppBrandLogo(double height, QWidget *parent) : QWidget(parent), height_(height)
{
    setAccessibleName(QString::fromLatin1(brandImageAccessibleName));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void AppBrandLogo::setLogoHeight(double height)
{
    if (height_ != height) {
        height_ = height;
        updateGeometry();
        update();
    }
}

QRectF AppBrandLogo::logoRect() const
{
    return brandLogoRect(size(), height_);
}

QSize AppBrandLogo::sizeHint() const
{
    return {ceilInt(brandLogoWidth(height_)), ceilInt(height_)};
}

QSize AppBrandLogo::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the logo; the height does not shrink with it, so the
    // smaller picture stays centred in the same line.
    return {0, ceilInt(height_)};
}

void AppBrandLogo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBrandLogo(painter, logoRect());
}

AppBrandMark::AppBrandMark(double size, QWidget *parent) : QWidget(parent), size_(size)
{
    setAccessibleName(QString::fromLatin1(brandImageAccessibleName));
    // The widget is rounded up to whole pixels while the picture keeps the exact size: 20.5 is
    // drawn in a widget of 21.
    setFixedSize(ceilInt(size), ceilInt(size));
}

void AppBrandMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBrandMark(painter, QRectF(0, 0, size_, size_));
}

BrandLogoHero::BrandLogoHero(double height, QWidget *parent) : AppBrandLogo(height, parent) {}

bool BrandLogoHero::canFly() const
{
    return !shouldReduceMotion();
}

void BrandLogoHero::setInFlight(bool inFlight)
{
    if (inFlight_ != inFlight) {
        inFlight_ = inFlight;
        update();
    }
}

void BrandLogoHero::paintEvent(QPaintEvent *event)
{
    if (!inFlight_) {
        AppBrandLogo::paintEvent(event);
    }
}

} // namespace vardek
