/*
 * Paints a surface-coloured page with one centred logo and drives that logo's entrance. A single
 * progress value from 0 to 1 links the parts: the animation sends it to setProgress, which turns
 * it into an opacity and scale pose, and the graphics effect on the logo draws with that pose.
 * Show, resize and style events lead to syncEntrance, which starts the run or jumps to its end.
 * Resizing also lays the logo out again, independently of the entrance.
 */
#include "core/widgets/brand/splash_screen.h"

#include "core/theme/app_theme.h"
#include "core/widgets/brand/brand_images.h"
#include "core/widgets/base/motion.h"

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace vardek {

// Draws the logo faded and scaled about its centre.
class SplashScreen::LogoEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setPose(const SplashLogoPose &pose)
    {
        pose_ = pose;
        update();
    }

protected:
    void draw(QPainter *painter) override
    {
        // At rest the source is drawn directly, which spares the detour through a pixmap and keeps
        // the logo free of resampling.
        if (pose_.opacity >= 1.0 && pose_.scale == 1.0) {
            drawSource(painter);
            return;
        }
        if (pose_.opacity <= 0.0) {
            return;
        }
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
        // The centre is computed in logical units; the pixmap's raw pixel size would put it off
        // centre at a device pixel ratio above 1.
        const QPointF centre = QRectF(offset, pixmap.deviceIndependentSize()).center();
        painter->save();
        painter->setOpacity(painter->opacity() * pose_.opacity);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(centre);
        painter->scale(pose_.scale, pose_.scale);
        painter->translate(-centre);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    SplashLogoPose pose_;
};

double splashLogoWidth(double pageWidth)
{
    // A page 500 wide gives 350; 300 wide would give 210 and is raised to 260; 800 wide would give
    // 560 and is cut to 480.
    return std::clamp(pageWidth * 0.7, 260.0, 480.0);
}

SplashLogoPose splashLogoPose(double progress)
{
    // Halfway through, the eased value is 1 - 0.5³ = 0.875, so the logo is 87.5 % opaque at scale
    // 0.995.
    const double eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(std::clamp(progress, 0.0, 1.0));
    return {eased, 0.96 + 0.04 * eased};
}

SplashScreen::SplashScreen(QWidget *parent)
    : QWidget(parent), logo_(new BrandLogoHero(0, this)), effect_(new LogoEffect(logo_)),
      entrance_(new QVariantAnimation(this))
{
    logo_->setGraphicsEffect(effect_);
    entrance_->setStartValue(0.0);
    entrance_->setEndValue(1.0);
    entrance_->setDuration(splashEntranceMs);
    connect(entrance_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setProgress(value.toDouble()); });
    // The effect's default pose is fully opaque, so the starting pose must be set here to keep the
    // finished logo from showing before the entrance begins.
    setProgress(0.0);
    placeLogo();
}

SplashScreen::~SplashScreen() = default;

void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::colorScheme().surface);
}

void SplashScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLogo();
    // A resize before the page is visible only places the logo; the entrance waits for the show
    // event so that it is not spent unseen.
    if (isVisible()) {
        syncEntrance();
    }
}

void SplashScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    syncEntrance();
}

void SplashScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
        if (isVisible()) {
            syncEntrance();
        }
        break;
    default:
        break;
    }
}

void SplashScreen::placeLogo()
{
    const double logoWidth = splashLogoWidth(width());
    const double logoHeight = logoWidth / brandLogoAspect;
    // Within the side insets the logo may have less room than its width; it then scales down.
    const double boxWidth = std::min(logoWidth, std::max(0.0, width() - 2.0 * splashSideInset));
    // The height follows the uncapped width even when the insets narrow the box: a page 300 wide
    // asks for a 260 wide logo but leaves a box of 300 - 80 = 220.
    logo_->setLogoHeight(logoHeight);
    const QSize box(static_cast<int>(std::ceil(boxWidth)), static_cast<int>(std::ceil(logoHeight)));
    logo_->setGeometry(QRect(QPoint((width() - box.width()) / 2, (height() - box.height()) / 2), box));
}

void SplashScreen::syncEntrance()
{
    if (shouldReduceMotion()) {
        // Marking the skipped entrance as started keeps it from playing later if reduced motion is
        // switched off while the page is up.
        started_ = true;
        entrance_->stop();
        setProgress(1.0);
        return;
    }
    if (!started_) {
        started_ = true;
        entrance_->start();
    }
}

void SplashScreen::setProgress(double progress)
{
    progress_ = progress;
    effect_->setPose(splashLogoPose(progress));
}

} // namespace vardek
