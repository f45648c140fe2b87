/*
 * Lays out placeholder boxes and fades them together in an endless loop. Each SkeletonPulse runs
 * one animation whose value goes through setValue and the easing curve to an opacity effect on its
 * whole child, so the boxes need no timers of their own. Show and hide events start, resume, pause
 * or hold that animation. SkeletonList places its pulse by hand so that it can be cut off, while
 * the page skeletons describe themselves as lists of parts that buildPage turns into a scrolling
 * column.
 */
#include "core/widgets/feedback/state_views_skeletons.h"

#include "core/theme/app_theme.h"
#include "core/widgets/base/motion.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <variant>

namespace vardek {

namespace {

// The standard ease-in-out: a cubic Bézier through (0.42, 0) and (0.58, 1).
const QEasingCurve &easeInOut()
{
    // Built on first use and then shared, as every animation frame of every pulse asks for it.
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        // The third point ends the segment; it has to be (1, 1) so that full progress gives 1.
        c.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    return curve;
}

QVBoxLayout *zeroMarginColumn(QWidget *owner)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// One entry of a page skeleton's column.
struct Box {
    // Without a value the box takes the full width.
    std::optional<int> width;
    int height;
    qreal radius = SkeletonMetrics::defaultRadius;
};
struct Gap {
    int height;
};
// Two equal boxes side by side, 16 apart.
struct Pair {
    int height;
    qreal radius;
};
using Part = std::variant<Box, Gap, Pair>;

// A scroll area with, in a pulse, the parts in a column padded 16. `stretch`: every box takes
// the full width; otherwise boxes with a width sit at the start.
void buildPage(QWidget *owner, const std::vector<Part> &parts, bool stretch)
{
    // Has no parent yet: the pulse takes the column, the scroll area the pulse, and the owner's
    // layout the scroll area.
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    for (const Part &part : parts) {
        if (const auto *box = std::get_if<Box>(&part)) {
            auto *widget = new SkeletonBox(stretch ? std::nullopt : box->width, box->height, box->radius);
            // Only boxes with a width are aligned. An aligned widget gets its size hint, and a box
            // without a width hints 0, so it would vanish.
            layout->addWidget(widget, 0, box->width && !stretch ? Qt::AlignLeft : Qt::Alignment());
        } else if (const auto *gap = std::get_if<Gap>(&part)) {
            layout->addSpacing(gap->height);
        } else if (const auto *pair = std::get_if<Pair>(&part)) {
            auto *row = new QHBoxLayout;
            row->setSpacing(16);
            // Equal stretch factors split the row evenly, since both boxes hint a width of 0.
            row->addWidget(new SkeletonBox(std::nullopt, pair->height, pair->radius), 1);
            row->addWidget(new SkeletonBox(std::nullopt, pair->height, pair->radius), 1);
            layout->addLayout(row);
        }
    }
    // Takes the spare height, so the parts stay together at the top of a tall view.
    layout->addStretch(1);

    // The pulse goes inside the scroll area: its fade then covers only boxes the column paints.
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the pulse follow the viewport's width; at its own hint the boxes without a width would
    // have little or no room.
    scroll->setWidgetResizable(true);
    scroll->setWidget(new SkeletonPulse(column));
    zeroMarginColumn(owner)->addWidget(scroll);
}

} // namespace

qreal skeletonPulseOpacity(qreal value)
{
    using namespace SkeletonMetrics;
    // 0 gives 0.45 and 1 gives 1.0. The curve is symmetric, so 0.5 stays 0.5 and gives 0.45 + 0.55
    // × 0.5 = 0.725.
    return minOpacity + (maxOpacity - minOpacity) * easeInOut().valueForProgress(value);
}

// ---------------------------------------------------------------------------------------------

SkeletonBox::SkeletonBox(std::optional<int> width, int height, qreal radius, QWidget *parent)
    : QWidget(parent), width_(width), height_(height), radius_(radius)
{
    setFixedHeight(height_);
    if (width_) {
        setFixedWidth(*width_);
    } else {
        // The width comes from this policy alone, as the hint for it is 0.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

QSize SkeletonBox::sizeHint() const
{
    return QSize(width_.value_or(0), height_);
}

void SkeletonBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::colorScheme().surfaceContainer);
    painter.drawRoundedRect(rect(), radius_, radius_);
}

// ---------------------------------------------------------------------------------------------

SkeletonPulse::SkeletonPulse(QWidget *child, QWidget *parent)
    : QWidget(parent), child_(child), effect_(new QGraphicsOpacityEffect(this)), animation_(new QVariantAnimation(this))
{
    zeroMarginColumn(this)->addWidget(child_);
    child_->setGraphicsEffect(effect_);
    // One way in 900 ms, then back, forever.
    animation_->setDuration(2 * SkeletonMetrics::pulseMs);
    // The keys rise and fall in straight lines; the easing comes later, in skeletonPulseOpacity,
    // and so shapes each half by itself. At 450 ms the value is 0.5, at 900 ms 1 and at 1350 ms
    // 0.5 again. Ending at the starting value keeps the loop free of a jump.
    animation_->setKeyValueAt(0.0, 0.0);
    animation_->setKeyValueAt(0.5, 1.0);
    animation_->setKeyValueAt(1.0, 0.0);
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setValue(v.toReal()); });
    // Gives the effect a defined opacity before the first show.
    setValue(SkeletonMetrics::heldValue);
}

bool SkeletonPulse::isAnimating() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

qreal SkeletonPulse::currentOpacity() const
{
    return effect_->opacity();
}

void SkeletonPulse::setValue(qreal value)
{
    // The value and the effect's opacity change together here, so value() and currentOpacity()
    // agree.
    value_ = value;
    effect_->setOpacity(skeletonPulseOpacity(value));
}

void SkeletonPulse::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Asked at each show, so a changed motion setting takes effect the next time the pulse
    // appears. The animation stops first, so no later frame overwrites the held value.
    if (shouldReduceMotion()) {
        animation_->stop();
        setValue(SkeletonMetrics::heldValue);
    } else if (animation_->state() == QAbstractAnimation::Paused) {
        // Goes on from the point where hideEvent paused it.
        animation_->resume();
    } else if (!isAnimating()) {
        // Nothing is paused on the first show or after a show with reduced motion, so the loop
        // begins at value 0, opacity 0.45.
        animation_->start();
    }
}

void SkeletonPulse::hideEvent(QHideEvent *event)
{
    // Pausing keeps the position for the next show, and a hidden pulse costs no frames.
    animation_->pause();
    QWidget::hideEvent(event);
}

// ---------------------------------------------------------------------------------------------

SkeletonList::SkeletonList(int count, int itemHeight, QWidget *parent)
    : QWidget(parent), count_(count), itemHeight_(itemHeight)
{
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(12);
    for (int i = 0; i < count_; ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        // An item height of 76 gives a box 60 high; below 16 the clamp gives 0 instead of a
        // negative height.
        row->addWidget(new SkeletonBox(88, std::max(0, itemHeight_ - 16)));
        // The bars are centred beside the box.
        auto *bars = new QVBoxLayout;
        bars->setSpacing(0);
        bars->addStretch(1);
        bars->addWidget(new SkeletonBox(std::nullopt, 14));
        bars->addSpacing(8);
        auto *shortBar = new QHBoxLayout;
        shortBar->setSpacing(0);
        // The stretch factors 55 and 45 share the bar column. In a view 360 wide it gets 360 − 32
        // − 88 − 12 = 228, so this bar is about 125 wide.
        shortBar->addWidget(new SkeletonBox(std::nullopt, 12), 55);
        shortBar->addStretch(45);
        bars->addLayout(shortBar);
        bars->addStretch(1);
        row->addLayout(bars, 1);
        rows->addLayout(row);
    }
    // The rows keep their height; a shorter view cuts them off at the bottom.
    pulse_ = new SkeletonPulse(list, this);
}

QSize SkeletonList::sizeHint() const
{
    // For 6 rows of item height 76 the height is 2 × 16 + 6 × 60 + 5 × 12 = 452.
    return pulse_->sizeHint();
}

QSize SkeletonList::minimumSizeHint() const
{
    // Lets a parent make the list shorter than its rows.
    return QSize(0, 0);
}

void SkeletonList::resizeEvent(QResizeEvent *)
{
    // The pulse is in no layout, so it is placed here: as wide as the view but always at its full
    // height. A layout would squeeze it into the view instead of letting the view clip it.
    pulse_->setGeometry(0, 0, width(), pulse_->sizeHint().height());
}

SkeletonCatalog::SkeletonCatalog(QWidget *parent) : QWidget(parent)
{
    buildPage(this, {Box{180, 36}, Gap{24}, Box{std::nullopt, 48, 10}, Gap{32}, Pair{160, 12}}, false);
}

SkeletonHome::SkeletonHome(QWidget *parent) : QWidget(parent)
{
    // The 280 box has a fixed width, so with the padding the column needs 312; a narrower viewport
    // scrolls sideways.
    buildPage(this,
              {Box{280, 36}, Gap{8}, Box{180, 14}, Gap{48}, Box{std::nullopt, 220, 12}, Gap{48}, Box{120, 18}, Gap{16},
               Pair{140, 12}},
              false);
}

SkeletonPage::SkeletonPage(QWidget *parent) : QWidget(parent)
{
    // With stretch on, the 160 of the second box is ignored and it fills the row like the others.
    buildPage(this,
              {Box{std::nullopt, 120, 10}, Gap{24}, Box{160, 18}, Gap{12}, Box{std::nullopt, 72, 8}, Gap{12},
               Box{std::nullopt, 72, 8}, Gap{12}, Box{std::nullopt, 72, 8}},
              true);
}

} // namespace vardek
