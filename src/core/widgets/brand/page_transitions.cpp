/*
 * Animates the change from one page of a stacked widget to another. push and pop end a running
 * transition, then start grabs a picture of the old page, makes the new one current and lays the
 * overlays over the stack. The animation drives step with linear progress from 0 to 1, and
 * PageTransition turns that into an opacity by its curves. cleanUp removes the overlays and shows
 * the logos again, whether the run ends by itself, through finish or with the switcher.
 */
#include "core/widgets/brand/page_transitions.h"

#include "core/widgets/brand/brand_images.h"
#include "core/widgets/base/motion.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QStackedWidget>
#include <QVariantAnimation>

#include <algorithm>

namespace vardek {

// The entering page, drawn on its own background at the transition's opacity.
class PageSwitcher::PageFade : public QGraphicsEffect {
public:
    PageFade(const QColor &background, QObject *parent) : QGraphicsEffect(parent), background_(background) {}

    void setOpacity(double opacity)
    {
        opacity_ = opacity;
        update();
    }

protected:
    void draw(QPainter *painter) override
    {
        if (opacity_ <= 0.0) {
            return;
        }
        QPoint offset;
        const QPixmap page = sourcePixmap(Qt::LogicalCoordinates, &offset);
        // The page over its background first, so that the opacity applies once to both.
        QPixmap opaque(page.size());
        // page.size() counts device pixels, so the copy needs the same ratio for the page to fill
        // it exactly on a scaled screen.
        opaque.setDevicePixelRatio(page.devicePixelRatio());
        opaque.fill(background_);
        QPainter(&opaque).drawPixmap(0, 0, page);
        painter->save();
        painter->setOpacity(painter->opacity() * opacity_);
        painter->drawPixmap(offset, opaque);
        painter->restore();
    }

private:
    QColor background_;
    double opacity_ = 0.0;
};

// A picture of a page taken when the transition started.
class PageSwitcher::Snapshot : public QWidget {
public:
    Snapshot(const QPixmap &picture, QPoint at, QWidget *parent) : QWidget(parent), picture_(picture), at_(at)
    {
        // The picture covers the stack and on a pop lies on top, where it would otherwise swallow
        // clicks meant for the page under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
    }

    void setOpacity(double opacity)
    {
        if (opacity_ != opacity) {
            opacity_ = opacity;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(opacity_);
        painter.drawPixmap(at_, picture_);
    }

private:
    QPixmap picture_;
    QPoint at_;
    double opacity_ = 1.0;
};

// The brand logo between its two places, above both pages.
class PageSwitcher::LogoFlight : public QWidget {
public:
    explicit LogoFlight(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
    }

    void place(const QRectF &rect, double height)
    {
        rect_ = rect;
        height_ = height;
        update();
    }

    // Uses the same fit as AppBrandLogo, so the flying logo coincides with the page's own at both
    // ends of the flight.
    QRectF logoRect() const { return brandLogoRect(rect_.size(), height_).translated(rect_.topLeft()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBrandLogo(painter, logoRect());
    }

private:
    QRectF rect_;
    double height_ = 0.0;
};

namespace {

double eased(QEasingCurve::Type type, double t)
{
    return QEasingCurve(type).valueForProgress(std::clamp(t, 0.0, 1.0));
}

// The first brand logo of `page` that shows when the page does.
BrandLogoHero *flyingLogoOf(QWidget *page)
{
    if (!page) {
        return nullptr;
    }
    const auto logos = page->findChildren<BrandLogoHero *>();
    for (BrandLogoHero *logo : logos) {
        // isVisibleTo is asked because a page that is not current is hidden, which makes isVisible
        // false for its logos.
        if (logo->isVisibleTo(page) && logo->canFly()) {
            return logo;
        }
    }
    return nullptr;
}

QRectF rectIn(QWidget *ancestor, QWidget *widget)
{
    return QRectF(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

} // namespace

PageTransition PageTransition::fade()
{
    PageTransition transition;
    transition.pushMs_ = 280;
    transition.popMs_ = 220;
    transition.fadeInCurve_ = QEasingCurve::OutCubic;
    return transition;
}

PageTransition PageTransition::brandLogoFlight(bool instant)
{
    PageTransition transition;
    transition.pushMs_ = instant ? 0 : 760;
    transition.popMs_ = instant ? 0 : 420;
    transition.fades_ = !instant;
    // On a push the entering page stays invisible for 0.12 of 760 ms, about 91 ms; a pop does not
    // use this value.
    transition.fadeInStart_ = 0.12;
    transition.fadeInCurve_ = QEasingCurve::InOutCubic;
    transition.fliesLogo_ = !instant;
    return transition;
}

int PageTransition::durationMs(PageDirection direction) const
{
    return direction == PageDirection::push ? pushMs_ : popMs_;
}

// For a push this is the opacity of the entering page, for a pop that of the leaving page's
// picture. With a fade-in start of 0.12, a push at 0.56 has run (0.56 - 0.12) / 0.88 = 0.5 of its
// fade, which InOutCubic maps to 0.5. A fading pop at 0.5 gives 0.5 cubed, 0.125.
double PageTransition::opacity(PageDirection direction, double elapsed) const
{
    const double t = std::clamp(elapsed, 0.0, 1.0);
    if (direction == PageDirection::pop) {
        if (!fades_) {
            return t < 1.0 ? 1.0 : 0.0;
        }
        return eased(QEasingCurve::InCubic, 1.0 - t);
    }
    if (!fades_) {
        return 1.0;
    }
    if (t <= fadeInStart_) {
        return 0.0;
    }
    return eased(fadeInCurve_, (t - fadeInStart_) / (1.0 - fadeInStart_));
}

TransitionPage fadeSlidePage(const QString &key, QWidget *child)
{
    return {key, child, PageTransition::fade()};
}

TransitionPage brandLogoFlightPage(const QString &key, QWidget *child, bool instant)
{
    return {key, child, PageTransition::brandLogoFlight(instant)};
}

QRectF brandLogoFlightRect(const QRectF &from, const QRectF &to, double elapsed)
{
    // The path is linear in time, unlike the fades: a quarter of the way from x 100 to x 300 is
    // 150.
    const double t = std::clamp(elapsed, 0.0, 1.0);
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return QRectF(mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
                  mix(from.height(), to.height()));
}

double brandLogoFlightHeight(double fromHeight, double toHeight, double elapsed)
{
    return fromHeight + (toHeight - fromHeight) * std::clamp(elapsed, 0.0, 1.0);
}

PageSwitcher::PageSwitcher(QStackedWidget *stack)
    : QObject(stack), stack_(stack), animation_(new QVariantAnimation(this))
{
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { step(value.toDouble()); });
    // Cleaning up before the signal lets a receiver start another transition at once.
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        cleanUp();
        emit finished();
    });
}

PageSwitcher::~PageSwitcher()
{
    animation_->stop();
    cleanUp();
}

void PageSwitcher::push(QWidget *page, const PageTransition &transition)
{
    // The earlier transition must end first, since its overlays and logos are held in the same
    // members that start fills.
    finish();
    QWidget *from = stack_->currentWidget();
    if (stack_->indexOf(page) < 0) {
        stack_->addWidget(page);
    }
    start(from, page, PageDirection::push, transition);
}

void PageSwitcher::pop(QWidget *below, const PageTransition &transition)
{
    // The page below must already be in the stack; the page being left is not removed from it
    // here.
    finish();
    start(stack_->currentWidget(), below, PageDirection::pop, transition);
}

bool PageSwitcher::isRunning() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

void PageSwitcher::finish()
{
    if (isRunning()) {
        // An animation stopped before its end does not emit its own finished signal, so the
        // cleanup and the switcher's signal follow here by hand.
        animation_->stop();
        cleanUp();
        emit finished();
    }
}

QRectF PageSwitcher::flyingLogoRect() const
{
    return flight_ ? flight_->logoRect() : QRectF();
}

void PageSwitcher::start(QWidget *from, QWidget *to, PageDirection direction, const PageTransition &transition)
{
    const bool animate = from && from != to && !shouldReduceMotion() && transition.durationMs(direction) > 0;
    if (!animate) {
        stack_->setCurrentWidget(to);
        // Without animation the signal goes out before push or pop returns.
        emit finished();
        return;
    }
    direction_ = direction;
    transition_ = transition;

    if (transition.fliesBrandLogo()) {
        fromLogo_ = flyingLogoOf(from);
        toLogo_ = flyingLogoOf(to);
        // A flight needs a logo at both ends; with one missing, neither is hidden and each is
        // drawn with its page.
        if (fromLogo_ && toLogo_) {
            // Measured while the old page is still current, and kept fixed for the whole flight.
            fromLogoRect_ = rectIn(stack_, fromLogo_);
            fromLogoHeight_ = fromLogo_->logoHeight();
            fromLogo_->setInFlight(true);
            toLogo_->setInFlight(true);
        } else {
            fromLogo_ = nullptr;
            toLogo_ = nullptr;
        }
    }

    // Taken after the logo left it: the flight draws the logo.
    const QPixmap picture = from->grab();
    const QPoint pictureAt = from->geometry().topLeft();
    stack_->setCurrentWidget(to);

    snapshot_ = new Snapshot(picture, pictureAt, stack_);
    // On a push the old picture lies under the new page, which fades in over it; on a pop it lies
    // on top and fades out.
    if (direction == PageDirection::push) {
        snapshot_->lower();
        entering_ = to;
        fade_ = new PageFade(to->palette().color(QPalette::Window), to);
        // The page takes ownership of the effect, and an effect it had before is deleted.
        to->setGraphicsEffect(fade_);
    } else {
        snapshot_->raise();
    }
    snapshot_->show();

    if (toLogo_) {
        flight_ = new LogoFlight(stack_);
        flight_->raise();
        flight_->show();
    }

    // Gives the flying logo its first place before anything is painted; until then its rectangle
    // is empty.
    step(0.0);
    animation_->setDuration(transition.durationMs(direction));
    animation_->start();
}

void PageSwitcher::step(double elapsed)
{
    pageOpacity_ = transition_.opacity(direction_, elapsed);
    if (direction_ == PageDirection::push) {
        if (fade_) {
            fade_->setOpacity(pageOpacity_);
        }
    } else if (snapshot_) {
        snapshot_->setOpacity(pageOpacity_);
    }
    if (flight_ && toLogo_) {
        // Measured again at each step, so the logo still lands in its place when a layout moves
        // the target during the flight.
        const QRectF to = rectIn(stack_, toLogo_);
        flight_->place(brandLogoFlightRect(fromLogoRect_, to, elapsed),
                       brandLogoFlightHeight(fromLogoHeight_, toLogo_->logoHeight(), elapsed));
    }
}

void PageSwitcher::cleanUp()
{
    // Only the effect set by start is removed, which also deletes it; one put on the page since
    // then stays.
    if (entering_ && fade_ && entering_->graphicsEffect() == fade_) {
        entering_->setGraphicsEffect(nullptr);
    }
    delete snapshot_;
    delete flight_;
    for (BrandLogoHero *logo : {fromLogo_.data(), toLogo_.data()}) {
        if (logo) {
            logo->setInFlight(false);
        }
    }
    entering_ = nullptr;
    fromLogo_ = nullptr;
    toLogo_ = nullptr;
    pageOpacity_ = 1.0;
}

} // namespace vardek
