#pragma once

// The two brand images: the wide logo (word mark with the mark, proportion 2200 : 360) and the
// square mark, drawn from the vector assets shipped in the resources. Each image is one
// accessible image named "Vardek".

#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace vardek {

inline constexpr double brandLogoAspect = 2200.0 / 360.0;
inline constexpr char brandLogoAsset[] = ":/assets/branding/halvora_logo.svg";
inline constexpr char brandMarkAsset[] = ":/assets/branding/halvora_mark.svg";
inline constexpr char brandImageAccessibleName[] = "Vardek";

// The full width of a logo of `height`: height × 2200 / 360.
double brandLogoWidth(double height);

// Where a logo of `height` is drawn in a box of `box`: left-aligned and vertically centred, at
// full size, or scaled down (never up) when the box is narrower than the logo.
QRectF brandLogoRect(const QSizeF &box, double height);

// Draw the assets into `target`; nothing when an asset cannot be read.
void paintBrandLogo(QPainter &painter, const QRectF &target);
void paintBrandMark(QPainter &painter, const QRectF &target);

// The logo `height` pixels high and 6.11 × height wide. In a layout it may be narrowed, which
// scales the picture down; given more room it stays at full size, left-aligned.
class AppBrandLogo : public QWidget {
    Q_OBJECT

public:
    explicit AppBrandLogo(double height, QWidget *parent = nullptr);

    double logoHeight() const { return height_; }
    void setLogoHeight(double height);
    // Where the picture is drawn inside the widget.
    QRectF logoRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double height_;
};

// The square mark, `size` × `size`; never scaled.
class AppBrandMark : public QWidget {
    Q_OBJECT

public:
    explicit AppBrandMark(double size, QWidget *parent = nullptr);

    double markSize() const { return size_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double size_;
};

// The logo as the shared element of the splash and sign-in pages: when a page change shows one
// on both pages, the logo flies from the old page's place to the new one's (see PageSwitcher).
// Under reduced motion it is a plain logo that never flies.
class BrandLogoHero : public AppBrandLogo {
    Q_OBJECT

public:
    explicit BrandLogoHero(double height, QWidget *parent = nullptr);

    // Whether this logo takes part in flights now (false under reduced motion).
    bool canFly() const;

    // While a flight draws the logo, the two ends keep their place but show nothing.
    void setInFlight(bool inFlight);
    bool isInFlight() const { return inFlight_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool inFlight_ = false;
};

} // namespace vardek
