/*
 * Lays out and paints the bottom bar, its items and their animated icons. AppBottomNav holds the
 * destinations and the selected index, and each change goes through syncItems, which updates the
 * existing items by position and then places them. An item hands kind, selection, badge and play
 * count to its icon, which decides whether to play. Taps travel the other way, from item to bar to
 * owner, and leave the selection as it is until the owner sets it.
 */
#include "core/widgets/navigation/bottom_nav.h"

#include "core/widgets/navigation/bottom_nav_style.h"
#include "core/widgets/base/keyboard_access.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/navigation/nav_icon.h"
#include "core/widgets/navigation/side_rail_count_badge.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace vardek {

namespace {

using Metrics = AppBottomNavMetrics;

const QRect iconBoxInIcon{PressAnimatedRailIcon::badgeRoomSide, PressAnimatedRailIcon::badgeRoomTop,
                          int(Metrics::iconBoxWidth), int(Metrics::iconBoxHeight)};

double labelLineHeight()
{
    // The unselected style serves both states, so selecting an item does not shift its column. The
    // colour has no bearing on the height and is left empty.
    return bottomNavLabelStyle(false, {}).lineHeightPx();
}

// The item's column (icon box, gap, label), centred vertically in the content height.
double columnTop()
{
    const double column = Metrics::iconBoxHeight + Metrics::iconLabelGap + labelLineHeight();
    // With an 11 px label line the column is 24 + 3 + 11 = 38 px high and starts at (60 - 38) / 2
    // = 11.
    return (Metrics::contentHeight - column) / 2;
}

} // namespace

PressAnimatedRailIcon::PressAnimatedRailIcon(RailIconKind kind, double size, QWidget *parent)
    : QWidget(parent),
      kind_(kind),
      icon_(new AnimatedRailPieceIcon(kind, size, this)),
      badge_(new CountBadge(this)),
      animation_(new QVariantAnimation(this))
{
    // Presses must reach the item underneath, which handles the taps.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
    const QRect box = iconBox();
    // A 22 px icon in the 28 × 24 box, which starts at 16, 5, lands at 19, 6.
    icon_->setGeometry(int(box.left() + (box.width() - size) / 2), int(box.top() + (box.height() - size) / 2),
                       int(size), int(size));
    icon_->setColor(bottomNavContentColor(false));
    badge_->raise();

    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(Metrics::iconPlayDurationMs);
    connect(animation_, &QVariantAnimation::valueChanged, icon_,
            [this](const QVariant &value) { icon_->setProgress(value.toDouble()); });
}

int PressAnimatedRailIcon::badgeCount() const
{
    return badge_->count();
}

double PressAnimatedRailIcon::progress() const
{
    return icon_->progress();
}

bool PressAnimatedRailIcon::isPlaying() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

void PressAnimatedRailIcon::setKind(RailIconKind kind)
{
    kind_ = kind;
    icon_->setKind(kind);
}

void PressAnimatedRailIcon::setSelected(bool selected)
{
    selected_ = selected;
    icon_->setSelected(selected);
    icon_->setColor(bottomNavContentColor(selected));
}

void PressAnimatedRailIcon::setPlayCount(int playCount)
{
    const int previous = playCount_;
    playCount_ = playCount;
    // Going from 0 to 3 plays, while 3 to 3 and 3 to 0 do not. During the item's construction the
    // widget is not yet visible, so play() returns at once and paintEvent takes care of the first
    // play.
    if (railIconPlaysOnUpdate(previous, playCount)) {
        play();
    }
}

void PressAnimatedRailIcon::setBadgeCount(int badgeCount)
{
    badge_->setCount(badgeCount);
    // Comes after the count is set, because the position depends on the badge's current size.
    placeBadge();
}

QRect PressAnimatedRailIcon::iconBox() const
{
    return iconBoxInIcon;
}

QSize PressAnimatedRailIcon::sizeHint() const
{
    // QRect::bottom() is the last row inside the box, hence the + 1: the widget is 28 + 2 × 16 =
    // 60 px wide and 5 + 24 = 29 px high.
    return {iconBoxInIcon.width() + 2 * badgeRoomSide, iconBoxInIcon.bottom() + 1};
}

void PressAnimatedRailIcon::paintEvent(QPaintEvent *)
{
    if (firstFrameSeen_) {
        return;
    }
    firstFrameSeen_ = true;
    // An icon that comes into view already selected (for example when the window narrows from
    // the rail to the bar) plays once after its first frame.
    if (railIconPlaysOnCreation(selected_, playCount_)) {
        // Posted to the event loop so that the current paint finishes first. The call is dropped
        // if the icon is destroyed before then.
        QTimer::singleShot(0, this, &PressAnimatedRailIcon::play);
    }
}

void PressAnimatedRailIcon::play()
{
    // A play skipped here is not made up for later; the icon keeps its present pose.
    if (!isVisible() || shouldReduceMotion()) {
        return;
    }
    // start() does nothing on a running animation, so it is stopped first to begin again from 0.
    animation_->stop();
    animation_->start();
}

void PressAnimatedRailIcon::placeBadge()
{
    badge_->setGeometry(bottomNavBadgeRect(iconBox(), badge_->size()).toRect());
}

BottomNavItem::BottomNavItem(int index, const AppBottomNavDestination &destination, bool selected, QWidget *parent)
    : QWidget(parent),
      index_(index),
      destination_(destination),
      selected_(selected),
      icon_(new PressAnimatedRailIcon(destination.kind, Metrics::iconSize, this))
{
    setCursor(Qt::PointingHandCursor);
    setToolTip(destination.label);
    auto *access = KeyboardAccess::install(this, {.role = QAccessible::PageTab, .ringRadius = 12, .ringInset = 2});
    setAccessibleName(destination.label);
    connect(access, &KeyboardAccess::activated, this, [this] { emit tapped(index_); });
    icon_->setSelected(selected);
    icon_->setBadgeCount(destination.badgeCount);
    // The play count goes last, so a play it triggers already shows the right kind and selection.
    // setDestination keeps the same order.
    icon_->setPlayCount(destination.playCount);
}

void BottomNavItem::setDestination(const AppBottomNavDestination &destination, bool selected)
{
    // The bar calls this for each kept item on every sync; unchanged ones stop here and are not
    // repainted.
    if (destination == destination_ && selected == selected_) {
        return;
    }
    destination_ = destination;
    selected_ = selected;
    setToolTip(destination.label);
    setAccessibleName(destination.label);
    icon_->setKind(destination.kind);
    icon_->setSelected(selected);
    icon_->setBadgeCount(destination.badgeCount);
    icon_->setPlayCount(destination.playCount);
    update();
}

QRectF BottomNavItem::labelRect() const
{
    const double top = columnTop() + Metrics::iconBoxHeight + Metrics::iconLabelGap;
    // An item narrower than the two insets gets an empty label area instead of a negative width.
    return {Metrics::labelInset, top, std::max(0.0, width() - 2 * Metrics::labelInset), labelLineHeight()};
}

QString BottomNavItem::shownLabel() const
{
    const AppTextStyle style = bottomNavLabelStyle(selected_, {});
    return QFontMetricsF(style.font).elidedText(destination_.label, Qt::ElideRight, labelRect().width());
}

void BottomNavItem::resizeEvent(QResizeEvent *)
{
    const QRect box = icon_->iconBox();
    // Centres the icon box, not the wider widget around it: in a 90 px item the box belongs at x
    // 31, so the widget moves to 31 - 16 = 15. Its lower edge is the box's, so it does not reach
    // into the label.
    icon_->move(int(std::round((width() - box.width()) / 2.0)) - box.left(), int(std::round(columnTop())) - box.top());
}

void BottomNavItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (pressed_) {
        painter.fillRect(rect(), bottomNavPressOverlay());
    }
    const AppTextStyle style = bottomNavLabelStyle(selected_, bottomNavContentColor(selected_));
    painter.setFont(style.font);
    painter.setPen(style.color);
    painter.drawText(labelRect(), Qt::AlignCenter | Qt::TextSingleLine, shownLabel());
}

void BottomNavItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        setPressed(true);
    }
    event->accept();
}

void BottomNavItem::mouseReleaseEvent(QMouseEvent *event)
{
    // Worked out before setPressed(false) clears the flag it depends on. Releasing outside the
    // item emits nothing.
    const bool tap = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    setPressed(false);
    if (tap) {
        emit tapped(index_);
    }
}

void BottomNavItem::leaveEvent(QEvent *event)
{
    // Drops the pending tap along with the overlay.
    setPressed(false);
    QWidget::leaveEvent(event);
}

void BottomNavItem::setPressed(bool pressed)
{
    if (pressed != pressed_) {
        pressed_ = pressed;
        QWidget::update();
    }
}

AppBottomNav::AppBottomNav(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AppBottomNav::setDestinations(const QList<AppBottomNavDestination> &destinations)
{
    // The selected index is left alone; if it lies outside the new list, no item is selected.
    destinations_ = destinations;
    syncItems();
}

void AppBottomNav::setSelectedIndex(int index)
{
    if (index != selectedIndex_) {
        selectedIndex_ = index;
        syncItems();
    }
}

QSize AppBottomNav::sizeHint() const
{
    return {360, Metrics::topLineHeight + Metrics::contentHeight};
}

QSize AppBottomNav::minimumSizeHint() const
{
    // A minimum width of 0 lets the window shrink freely; the labels are elided to fit.
    return {0, Metrics::topLineHeight + Metrics::contentHeight};
}

void AppBottomNav::syncItems()
{
    while (items_.size() > destinations_.size()) {
        // An item's index is fixed at construction, so items are removed and added only at the
        // end, which keeps index and position equal.
        delete items_.takeLast();
    }
    for (int i = 0; i < destinations_.size(); ++i) {
        const bool selected = i == selectedIndex_;
        if (i < items_.size()) {
            items_[i]->setDestination(destinations_[i], selected);
            continue;
        }
        auto *item = new BottomNavItem(i, destinations_[i], selected, this);
        connect(item, &BottomNavItem::tapped, this, &AppBottomNav::destinationSelected);
        // A child added to a parent that is already visible stays hidden until it is shown.
        item->show();
        items_ << item;
    }
    placeItems();
}

void AppBottomNav::placeItems()
{
    const int count = int(items_.size());
    for (int i = 0; i < count; ++i) {
        // Both edges come from the same formula, so neighbours meet without gaps: three items in
        // 100 px have edges at 0, 33, 67 and 100. With no items the loop does not run and nothing
        // is divided by 0.
        const int left = int(std::round(double(width()) * i / count));
        const int right = int(std::round(double(width()) * (i + 1) / count));
        items_[i]->setGeometry(left, Metrics::topLineHeight, right - left, Metrics::contentHeight);
    }
}

void AppBottomNav::resizeEvent(QResizeEvent *)
{
    placeItems();
}

void AppBottomNav::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), bottomNavBackground());
    painter.fillRect(QRect(0, 0, width(), Metrics::topLineHeight), bottomNavTopLine());
}

} // namespace vardek
