/*
 * Draws the parts of the avatar menu by hand and turns mouse and keyboard input on an action row
 * into one chosen() signal. The size hints and the paint code use the same constants and fonts, so
 * a menu sized by the hints shows its texts in full, and a narrower one shortens them with an
 * ellipsis. Action rows work out their colours while painting from the hover and focus state, so
 * each event that changes this state requests a repaint. The button adds the round avatar as
 * anchor and the limits of the menu's size.
 */
#include "features/shell/presentation/menu_account.h"

#include "core/theme/app_theme.h"
#include "core/widgets/brand/app_user_avatar.h"
#include "core/widgets/base/kit_glyphs.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vardek {

namespace {

// Shared by the header's size hint, avatar placement and painting; together they put the text 14 +
// 40 + 12 = 66 from the left edge.
constexpr int headerPaddingSide = 14;
constexpr int headerPaddingVertical = 12;
constexpr int headerAvatarSize = 40;
constexpr int headerGap = 12;
constexpr int headerLineGap = 2;
constexpr int headerNameWeight = 800;

constexpr int actionHeight = 44;
constexpr int actionPadding = 14;
constexpr int actionIconSize = 20;
constexpr int actionGap = 12;
constexpr int actionTextSize = 14;
constexpr int actionTextWeight = 600;

constexpr int buttonAvatarSize = 38;
constexpr int buttonMenuOffset = 8;
constexpr int buttonMenuMinWidth = 240;
constexpr int buttonMenuMaxWidth = 280;

// Used for measuring and for painting alike, so the width asked for is that of the font really
// drawn.
AppTextStyle headerNameStyle()
{
    return AppTheme::textStyle(AppTextRole::titleSmall).withWeight(headerNameWeight).withColor(AppColors::ink);
}

AppTextStyle headerSecondaryStyle()
{
    return AppTheme::textStyle(AppTextRole::bodySmall).withColor(AppColors::textMuted);
}

} // namespace

// ---------------------------------------------------------------------------------------------

AppAccountMenuHeader::AppAccountMenuHeader(const QString &fullName, const QString &secondary,
                                           const QString &avatarName, QWidget *parent)
    : AppMenuEntry(parent), fullName_(fullName), secondary_(secondary), avatar_(new AppUserAvatar(avatarName, headerAvatarSize, this))
{
    // The header only informs, so it takes no keyboard focus.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The wider of the two lines decides the width: a text of 150 gives 14 + 40 + 12 + 150 + 14 = 230.
// The height is that of the avatar or of both lines, whichever is greater, plus 12 above and
// below, so at least 64.
QSize AppAccountMenuHeader::sizeHint() const
{
    const QFontMetrics name(headerNameStyle().font);
    const QFontMetrics secondary(headerSecondaryStyle().font);
    const int text = std::max(name.horizontalAdvance(fullName_), secondary.horizontalAdvance(secondary_));
    const int textHeight = name.height() + headerLineGap + secondary.height();
    return QSize(headerPaddingSide + headerAvatarSize + headerGap + text + headerPaddingSide,
                 headerPaddingVertical + std::max(headerAvatarSize, textHeight) + headerPaddingVertical);
}

// No layout manages the avatar, so it is placed again at each resize, centred vertically: at a
// height of 64 its top is at 12.
void AppAccountMenuHeader::resizeEvent(QResizeEvent *)
{
    avatar_->setGeometry(headerPaddingSide, (height() - headerAvatarSize) / 2, headerAvatarSize, headerAvatarSize);
}

void AppAccountMenuHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::colorScheme().surface);
    const AppTextStyle nameStyle = headerNameStyle();
    const AppTextStyle secondaryStyle = headerSecondaryStyle();
    const QFontMetrics name(nameStyle.font);
    const QFontMetrics secondary(secondaryStyle.font);
    const int x = headerPaddingSide + headerAvatarSize + headerGap;
    // At a width of 280 this leaves 280 - 66 - 14 = 200 for the texts. Below 80 the difference
    // would be negative, so it stops at 0.
    const int width = std::max(0, this->width() - x - headerPaddingSide);
    // Centres the two lines and their gap as one block, which keeps them level with the avatar
    // whichever of the two is taller.
    int y = (height() - (name.height() + headerLineGap + secondary.height())) / 2;
    painter.setFont(nameStyle.font);
    painter.setPen(nameStyle.color);
    painter.drawText(QRect(x, y, width, name.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     name.elidedText(fullName_, Qt::ElideRight, width));
    y += name.height() + headerLineGap;
    painter.setFont(secondaryStyle.font);
    painter.setPen(secondaryStyle.color);
    painter.drawText(QRect(x, y, width, secondary.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     secondary.elidedText(secondary_, Qt::ElideRight, width));
}

// ---------------------------------------------------------------------------------------------

AppAccountMenuDivider::AppAccountMenuDivider(QWidget *parent) : AppMenuEntry(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void AppAccountMenuDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppColors::border);
}

// ---------------------------------------------------------------------------------------------

AppAccountMenuAction::AppAccountMenuAction(const QVariant &value, const QIcon &icon, const QString &label,
                                           bool destructive, QWidget *parent)
    : AppMenuEntry(parent), value_(value), icon_(icon), label_(label), destructive_(destructive)
{
    // The label is painted, not held by a child widget, so assistive technology learns it only
    // through this name.
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(actionHeight);
}

QColor AppAccountMenuAction::foreground() const
{
    return destructive_ ? AppTheme::colorScheme().error : AppColors::ink;
}

// Focus counts like hovering, so a row reached by keyboard looks the same as one under the
// pointer. Nothing is stored; the colour is right only if a repaint follows each change.
QColor AppAccountMenuAction::background() const
{
    return appAccountActionBackground(destructive_, hovered_ || hasFocus());
}

// A label 100 wide gives 14 + 20 + 12 + 100 + 14 = 160. The room for the icon is counted even when
// the row has none.
QSize AppAccountMenuAction::sizeHint() const
{
    const QFontMetrics metrics(AppTheme::ui(actionTextSize, actionTextWeight).font);
    return QSize(actionPadding + actionIconSize + actionGap + metrics.horizontalAdvance(label_) + actionPadding,
                 actionHeight);
}

void AppAccountMenuAction::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), background());
    const QColor color = foreground();
    const int centre = height() / 2;
    // Without an icon its space stays empty, and the label starts at 46 as in the other rows.
    if (!icon_.isNull()) {
        // The icon's top is at 22 - 10 = 12 in a row of 44. The device's pixel ratio is passed on
        // so that the tinted pixmap suits the screen.
        painter.drawPixmap(actionPadding, centre - actionIconSize / 2,
                           tintedPixmap(icon_, actionIconSize, color, devicePixelRatioF()));
    }
    const AppTextStyle style = AppTheme::ui(actionTextSize, actionTextWeight, color);
    const QFontMetrics metrics(style.font);
    const int x = actionPadding + actionIconSize + actionGap;
    const int width = std::max(0, this->width() - x - actionPadding);
    painter.setFont(style.font);
    painter.setPen(color);
    painter.drawText(QRect(x, 0, width, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(label_, Qt::ElideRight, width));
}

void AppAccountMenuAction::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    AppMenuEntry::enterEvent(event);
}

// Forgets a press as well as the hover, so no press stays armed after the pointer has left.
void AppAccountMenuAction::leaveEvent(QEvent *event)
{
    hovered_ = false;
    pressed_ = false;
    update();
    AppMenuEntry::leaveEvent(event);
}

// Only the left button arms the row. Accepting the event keeps it from going on to the parent
// widget.
void AppAccountMenuAction::mousePressEvent(QMouseEvent *event)
{
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void AppAccountMenuAction::mouseReleaseEvent(QMouseEvent *event)
{
    // A choice needs a left press and a left release, both on this row; letting go outside cancels
    // it.
    const bool tap = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    // The signal comes last, after the press is cleared and the event accepted, so nothing in the
    // row is touched once its receivers have reacted.
    if (tap) {
        emit chosen();
    }
}

// The three choosing keys end here and do not reach the base class. Other keys, the arrows among
// them, are passed on to it.
void AppAccountMenuAction::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        emit chosen();
        return;
    default:
        AppMenuEntry::keyPressEvent(event);
    }
}

// background() reads hasFocus(), so gaining focus must repaint the row; losing it does the same
// below.
void AppAccountMenuAction::focusInEvent(QFocusEvent *event)
{
    update();
    AppMenuEntry::focusInEvent(event);
}

void AppAccountMenuAction::focusOutEvent(QFocusEvent *event)
{
    update();
    AppMenuEntry::focusOutEvent(event);
}

// ---------------------------------------------------------------------------------------------

AppAccountMenuButton::AppAccountMenuButton(const QString &tooltip, const QString &avatarName, ItemBuilder itemBuilder,
                                           OnSelected onSelected, QWidget *parent)
    : AppPopupMenuButton(std::move(itemBuilder), std::move(onSelected), parent),
      avatar_(new AppUserAvatar(avatarName, buttonAvatarSize))
{
    setTooltip(tooltip);
    setChild(avatar_);
    // A round anchor.
    setBorderRadius(buttonAvatarSize / 2.0);
    setOffset(QPoint(0, buttonMenuOffset));
    // The width is held between 240 and 280, so a long name or address is shortened in the header
    // instead of widening the menu. The range from 0 to QWIDGETSIZE_MAX, Qt's largest widget size,
    // sets no limit on the height.
    setConstraints(AppMenuConstraints{buttonMenuMinWidth, buttonMenuMaxWidth, 0, QWIDGETSIZE_MAX});
}

} // namespace vardek
