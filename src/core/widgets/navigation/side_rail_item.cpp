/*
 * Draws and drives the parts of the side rail: the destination rows, the round collapse tab and
 * the brand header. Pointer presses and releases are paired into taps that leave as signals; a tap
 * changes neither the selection nor the expanded state here, so the owner has to answer it through
 * the setters. Hover arrives from a HoverReset child and leads to new colours or a fill animation.
 * The label opacity also comes from outside and sets how far item labels, tooltips and header
 * images have faded.
 */
#include "core/widgets/navigation/side_rail_item.h"

#include "core/theme/app_theme.h"
#include "core/widgets/brand/brand_images.h"
#include "core/widgets/buttons/hover_reset.h"
#include "core/widgets/base/keyboard_access.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/navigation/nav_icon.h"
#include "core/widgets/navigation/side_rail_count_badge.h"
#include "core/widgets/navigation/side_rail_dimens.h"
#include "core/widgets/navigation/side_rail_glyphs.h"
#include "core/widgets/navigation/side_rail_style.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace vardek {

namespace {

// With 20 px the icon starts at x = 8 + (32 − 20) / 2 = 14 and y = 6 + 6 = 12, which puts the
// badge at (26, 8).
constexpr int iconSize = 20;
// The icon is centred in a 32 × 32 box placed 8 px from the item's left and 6 px from its top.
constexpr QRect iconRect{8 + (32 - iconSize) / 2, 6 + (32 - iconSize) / 2, iconSize, iconSize};
// The count badge stands on the icon's top end: 12 px from the icon's left, 4 px above it.
constexpr QPoint badgeOffset{12, -4};
constexpr double itemRadius = 8;
constexpr double markerInset = 10;
constexpr double markerWidth = 2;

// The brand images of the rail's header.
constexpr double markSize = 32;
constexpr double logoHeight = 30;
constexpr int headerInset = 8;

// The widget that took the press also receives the release, even when the pointer has left it. The
// position test therefore lets a user cancel a tap by dragging off before letting go.
bool isTapRelease(const QMouseEvent *event, bool pressInside, const QWidget *widget)
{
    return pressInside && event->button() == Qt::LeftButton && widget->rect().contains(event->position().toPoint());
}

} // namespace

RailItem::RailItem(int index, const AppSideRailDestination &destination, QWidget *parent)
    : QWidget(parent),
      index_(index),
      destination_(destination),
      icon_(new AnimatedRailPieceIcon(destination.kind, iconSize, this)),
      badge_(new CountBadge(this)),
      hover_(new HoverReset(this)),
      tapAnimation_(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    icon_->setGeometry(iconRect);
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge_->move(iconRect.topLeft() + badgeOffset);
    badge_->setCount(destination.badgeCount);
    // The badge overlaps the icon's box, so it has to stay above it in the stacking order.
    badge_->raise();

    tapAnimation_->setStartValue(0.0);
    tapAnimation_->setEndValue(1.0);
    tapAnimation_->setDuration(AppSideRailDimens::itemTapDurationMs);
    connect(tapAnimation_, &QVariantAnimation::valueChanged, icon_,
            [this](const QVariant &value) { icon_->setProgress(value.toDouble()); });
    // Hover goes through applyLook() and not just update(), because the icon is a separate widget
    // that must be handed its new colour.
    connect(hover_, &HoverReset::changed, this, &RailItem::applyLook);
    auto *access = KeyboardAccess::install(this, {.role = QAccessible::PageTab, .ringRadius = 8, .ringInset = 1});
    setAccessibleName(destination.label);
    // Keyboard activation enters the same tap() as the mouse, so both play the animation and send
    // the index.
    connect(access, &KeyboardAccess::activated, this, &RailItem::tap);

    // The setters return early when the value is unchanged, so a new item would get no first look
    // or tooltip from setSelected(false) or setLabelOpacity(0).
    applyLook();
    updateToolTip();
}

bool RailItem::isHovered() const
{
    return hover_->hovered();
}

double RailItem::tapProgress() const
{
    return icon_->progress();
}

// Replaces what the row shows but keeps its index, selection and label opacity. The colours depend
// on selection and hover alone, so applyLook() is not needed here.
void RailItem::setDestination(const AppSideRailDestination &destination)
{
    if (destination == destination_) {
        return;
    }
    destination_ = destination;
    icon_->setKind(destination.kind);
    badge_->setCount(destination.badgeCount);
    setAccessibleName(destination.label);
    updateToolTip();
    update();
}

void RailItem::setSelected(bool selected)
{
    if (selected != selected_) {
        selected_ = selected;
        applyLook();
    }
}

void RailItem::setLabelOpacity(double opacity)
{
    if (opacity != labelOpacity_) {
        labelOpacity_ = opacity;
        // The tooltip depends on the opacity, so it is decided again at each step of a fade.
        updateToolTip();
        update();
    }
}

QSize RailItem::sizeHint() const
{
    return {int(AppSideRailDimens::expandedWidth) - 2 * 8, itemHeight};
}

// The zero width lets a layout squeeze the row below its preferred width while the height stays
// fixed.
QSize RailItem::minimumSizeHint() const
{
    return {0, itemHeight};
}

// Hands the icon its colour and selection. paintEvent() works out the same look again for the
// background and label, so both must use the same selection and hover state.
void RailItem::applyLook()
{
    const RailItemLook look = railItemLook(selected_, isHovered());
    icon_->setColor(look.content);
    icon_->setSelected(selected_);
    update();
}

void RailItem::updateToolTip()
{
    setToolTip(AppSideRailDimens::showsTooltip(labelOpacity_) ? destination_.label : QString());
}

void RailItem::paintEvent(QPaintEvent *)
{
    const RailItemLook look = railItemLook(selected_, isHovered());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), itemRadius, itemRadius);
    painter.setClipPath(shape);
    painter.fillPath(shape, look.background);

    if (selected_) {
        // The marker is 40 − 2 · 10 = 20 px tall, from y 10 to y 30, and its 1 px radius rounds
        // both ends of the 2 px bar fully.
        const QRectF marker(0, markerInset, markerWidth, itemHeight - 2 * markerInset);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::colorScheme().primary);
        painter.drawRoundedRect(marker, markerWidth / 2, markerWidth / 2);
    }

    if (labelOpacity_ > 0) {
        const AppTextStyle style = railItemLabelStyle(selected_, look.content);
        // A 184 px wide row leaves 184 − 50 − 10 = 124 px for the label. At 48 px the result would
        // be −12, so it is held at 0.
        const QRectF labelBox(labelLeft, 0, std::max(0, width() - labelLeft - labelRightInset), itemHeight);
        // Intersecting keeps the rounded clip set above in force; the default operation would
        // replace it.
        painter.setClipRect(labelBox, Qt::IntersectClip);
        painter.setOpacity(labelOpacity_);
        painter.setFont(style.font);
        painter.setPen(style.color);
        // One line, cut off at the box's end without an ellipsis.
        painter.drawText(QRectF(labelBox.left(), 0, 10000, itemHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         destination_.label);
    }
}

void RailItem::mousePressEvent(QMouseEvent *event)
{
    // A press of another button clears the flag, so left down, right down, left up does not count
    // as a tap.
    pressInside_ = event->button() == Qt::LeftButton;
    event->accept();
}

void RailItem::mouseReleaseEvent(QMouseEvent *event)
{
    const bool isTap = isTapRelease(event, pressInside_, this);
    // The flag is cleared before tap() so that code reached through the signal finds the gesture
    // finished.
    pressInside_ = false;
    if (isTap) {
        tap();
    }
}

void RailItem::tap()
{
    if (!shouldReduceMotion()) {
        // Starting an animation that is already running does nothing, so it is stopped first and a
        // quick second tap replays it from 0.
        tapAnimation_->stop();
        tapAnimation_->start();
    }
    emit tapped(index_);
}

EdgeCollapseTab::EdgeCollapseTab(QWidget *parent)
    : QWidget(parent), hover_(new HoverReset(this)), fillAnimation_(new QVariantAnimation(this))
{
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
    fillAnimation_->setDuration(fillDurationMs);
    // Start and end values are not set here, since followHover() chooses them for each run.
    connect(fillAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        hoverFill_ = value.toDouble();
        update();
    });
    connect(hover_, &HoverReset::changed, this, &EdgeCollapseTab::followHover);
    setExpanded(true);
}

void EdgeCollapseTab::setExpanded(bool expanded)
{
    // There is no early return for an equal value: the constructor relies on this call to set the
    // first tooltip although expanded_ is already true.
    expanded_ = expanded;
    setToolTip(expanded ? tr("Collapse sidebar") : tr("Expand sidebar"));
    update();
}

bool EdgeCollapseTab::isHovered() const
{
    return hover_->hovered();
}

// Moves the fill towards the current hover state from wherever it stands. If the pointer leaves at
// 0.4, the fill runs from 0.4 to 0 over the full duration instead of jumping to 1 first.
void EdgeCollapseTab::followHover()
{
    const double target = isHovered() ? 1.0 : 0.0;
    fillAnimation_->stop();
    if (shouldReduceMotion()) {
        hoverFill_ = target;
        update();
        return;
    }
    fillAnimation_->setStartValue(hoverFill_);
    fillAnimation_->setEndValue(target);
    fillAnimation_->start();
}

void EdgeCollapseTab::paintEvent(QPaintEvent *)
{
    const AppColorScheme scheme = AppTheme::colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.setBrush(AppColorMath::lerp(railCollapseTabFill(false), railCollapseTabFill(true), hoverFill_));
    // The 1 px outline is centred on the ellipse's path, so the half-pixel inset keeps it inside
    // the widget; the path spans 0.5 to 27.5.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    const double glyph = 18;
    // The 18 px glyph in the 28 px tab starts at (28 − 18) / 2 = 5 on both axes.
    const QRectF glyphBox((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph);
    paintChromeGlyph(painter, expanded_ ? ChromeGlyph::chevronLeft : ChromeGlyph::chevronRight, glyphBox,
                     scheme.onSurfaceVariant);
}

void EdgeCollapseTab::mousePressEvent(QMouseEvent *event)
{
    pressInside_ = event->button() == Qt::LeftButton;
    event->accept();
}

void EdgeCollapseTab::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tap = isTapRelease(event, pressInside_, this);
    pressInside_ = false;
    if (tap) {
        emit tapped();
    }
}

RailBrandHeader::RailBrandHeader(QWidget *parent)
    : QWidget(parent),
      mark_(new AppBrandMark(markSize, this)),
      logo_(new AppBrandLogo(logoHeight, this)),
      markEffect_(new QGraphicsOpacityEffect(this)),
      logoEffect_(new QGraphicsOpacityEffect(this))
{
    setFixedHeight(headerHeight);
    // Each widget takes ownership of the effect set on it.
    mark_->setGraphicsEffect(markEffect_);
    logo_->setGraphicsEffect(logoEffect_);
    setLabelOpacity(1);
}

void RailBrandHeader::setLabelOpacity(double opacity)
{
    const double mark = AppSideRailDimens::markOpacity(opacity);
    markEffect_->setOpacity(mark);
    // At full opacity there is nothing to blend, so the effect is switched off and the widget
    // paints directly. The effect still holds its opacity, which the getters read.
    markEffect_->setEnabled(mark < 1);
    logoEffect_->setOpacity(opacity);
    logoEffect_->setEnabled(opacity < 1);
    // The logo's box overlaps the mark's, so a faded logo has to let the pointer through to what
    // lies beneath.
    logo_->setAttribute(Qt::WA_TransparentForMouseEvents, !AppSideRailDimens::logoTakesPointer(opacity));
}

double RailBrandHeader::markOpacity() const
{
    return markEffect_->opacity();
}

double RailBrandHeader::logoOpacity() const
{
    return logoEffect_->opacity();
}

void RailBrandHeader::resizeEvent(QResizeEvent *)
{
    // The mark 8 px from the left and 6 px from the top; the logo left-aligned, vertically
    // centred, inset 4 px left and right; both inside the header's 8 px side insets.
    mark_->setGeometry(headerInset + 8, 6, int(markSize), int(markSize));
    // The logo starts at x = 8 + 4 = 12 and y = (44 − 30) / 2 = 7. A 200 px header gives it 176
    // px; below 24 px its width is held at 0.
    const int logoLeft = headerInset + 4;
    logo_->setGeometry(logoLeft, (headerHeight - int(logoHeight)) / 2, std::max(0, width() - 2 * logoLeft),
                       int(logoHeight));
}

} // namespace vardek
