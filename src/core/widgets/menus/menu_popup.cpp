/*
 * Builds the popup menu's window and the rows inside it. A row turns a tap or a choosing key into
 * chosen(); the menu passes that on as entryChosen() and closes, and hiding without a choice
 * becomes dismissed(). One flag, finished_, ensures that a menu reports a single outcome, so a
 * menu object serves one opening. The limits, initial value and focus choice must be set before
 * popupAt(), because sizing and showing read them. Movement keys pressed on a row are filtered to
 * the menu, which moves the focus among the choosable rows.
 */
#include "core/widgets/menus/menu_popup.h"

#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/dialog_fit_scroll_area.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/pages/page_overlays.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace vardek {

namespace {

// Key_Return is the main key and Key_Enter the one on the keypad, so both are tested.
bool isChooseKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// AppPopupMenuItem

AppPopupMenuItem::AppPopupMenuItem(const QVariant &value, QWidget *child, QWidget *parent)
    : AppMenuEntry(parent), value_(value), child_(child)
{
    child_->setParent(this);
    // The child covers the item, so without this it would take the presses that the item turns
    // into a tap.
    child_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Needed for the keyboard too: the menu skips entries whose policy is NoFocus when it moves
    // the focus.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    const AppColorScheme scheme = AppTheme::colorScheme();
    QPalette palette = this->palette();
    // The child inherits this palette, so its text follows the item's enabled state without
    // further code: full ink in the first two groups, faded ink in the disabled one.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text}) {
        palette.setColor(QPalette::Active, role, scheme.onSurface);
        palette.setColor(QPalette::Inactive, role, scheme.onSurface);
        palette.setColor(QPalette::Disabled, role, AppColorMath::withOpacity(scheme.onSurface, AppMenuMetrics::disabledAlpha));
    }
    setPalette(palette);
    applyState();
}

// Delegates with a new QLabel as the child, which is what makes the static_cast below valid.
AppPopupMenuItem::AppPopupMenuItem(const QVariant &value, const QString &text, QWidget *parent)
    : AppPopupMenuItem(value, new QLabel(text), parent)
{
    // Entries often name outside records (a course, a user): shown as they are, never as markup.
    static_cast<QLabel *>(child_)->setTextFormat(Qt::PlainText);
    child_->setFont(AppTheme::textStyle(AppTextRole::labelLarge).font);
    setAccessibleName(text);
}

// A lower bound, not a fixed height: sizeHint() grows past it for a tall child. With a height of
// 40, a child of 36 and padding of 4 above and below, the row becomes 44.
void AppPopupMenuItem::setItemHeight(int height)
{
    height_ = height;
    updateGeometry();
}

void AppPopupMenuItem::setPadding(const QMargins &padding)
{
    padding_ = padding;
    updateGeometry();
    // Moves the child to the new padding even if the item keeps its size; the handler does not
    // read its event.
    resizeEvent(nullptr);
}

QColor AppPopupMenuItem::overlay() const
{
    if (!isEnabled()) {
        return AppColors::transparent;
    }
    // Keyboard focus looks the same as hover, so the current row is visible without a mouse.
    return itemOverlay(pressed_, hovered_ || hasFocus());
}

QSize AppPopupMenuItem::sizeHint() const
{
    const QSize child = child_->sizeHint();
    return QSize(padding_.left() + child.width() + padding_.right(),
                 std::max(height_, padding_.top() + child.height() + padding_.bottom()));
}

QSize AppPopupMenuItem::minimumSizeHint() const
{
    // The width may shrink to the padding alone, leaving the child to cope with less room, but the
    // height is never given up.
    return QSize(padding_.left() + padding_.right(), sizeHint().height());
}

void AppPopupMenuItem::paintEvent(QPaintEvent *)
{
    const QColor color = overlay();
    if (color.alpha() > 0) {
        QPainter painter(this);
        painter.fillRect(rect(), color);
    }
}

void AppPopupMenuItem::resizeEvent(QResizeEvent *)
{
    const QRect area = rect().marginsRemoved(padding_);
    // The child gets the full width but no more than its preferred height, centred. In an area 40
    // high, a child of 18 starts 11 below the top.
    const int height = std::min(child_->sizeHint().height(), area.height());
    child_->setGeometry(area.left(), area.top() + (area.height() - height) / 2, area.width(), height);
}

void AppPopupMenuItem::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    AppMenuEntry::enterEvent(event);
}

void AppPopupMenuItem::leaveEvent(QEvent *event)
{
    hovered_ = false;
    // Leaving cancels the press, so a later release does not count as a tap.
    pressed_ = false;
    update();
    AppMenuEntry::leaveEvent(event);
}

void AppPopupMenuItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        update();
    }
    event->accept();
}

void AppPopupMenuItem::mouseReleaseEvent(QMouseEvent *event)
{
    // Taken before pressed_ is cleared; the release must also fall inside the row.
    const bool tap = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    update();
    event->accept();
    if (tap && isEnabled()) {
        // Emitted last, because the menu reacts by closing itself.
        emit chosen();
    }
}

void AppPopupMenuItem::keyPressEvent(QKeyEvent *event)
{
    if (isChooseKey(event->key()) && isEnabled()) {
        emit chosen();
        // Other keys, and choosing keys on a disabled item, go on to the base class.
        return;
    }
    AppMenuEntry::keyPressEvent(event);
}

void AppPopupMenuItem::focusInEvent(QFocusEvent *event)
{
    // overlay() depends on hasFocus(), so gaining or losing the focus needs a repaint.
    update();
    AppMenuEntry::focusInEvent(event);
}

void AppPopupMenuItem::focusOutEvent(QFocusEvent *event)
{
    update();
    AppMenuEntry::focusOutEvent(event);
}

void AppPopupMenuItem::changeEvent(QEvent *event)
{
    // Also arrives when an ancestor is enabled or disabled, so the cursor and look follow that as
    // well.
    if (event->type() == QEvent::EnabledChange) {
        applyState();
    }
    AppMenuEntry::changeEvent(event);
}

void AppPopupMenuItem::applyState()
{
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!isEnabled()) {
        // Dropped here so that a press begun before the item was disabled cannot finish as a tap
        // once it is enabled again.
        hovered_ = false;
        pressed_ = false;
    }
    update();
}

// ---------------------------------------------------------------------------------------------
// AppPopupMenuCheckRow

namespace {
// sizeHint() and paintEvent() both build on these measures and must add them up alike, or a row at
// its preferred width would cut off its label.
constexpr int checkRowPadding = 14;
constexpr int checkRowHeight = 40;
constexpr int checkRowHeightWithSubtitle = 58;
constexpr int checkRowIndent = 12;
constexpr int checkRowIconSize = 18;
constexpr int checkRowIconGap = 10;
constexpr int checkRowCheckGap = 8;
constexpr double checkRowDividerAlpha = 0.7;
} // namespace

AppPopupMenuCheckRow::AppPopupMenuCheckRow(const QString &label, QWidget *parent) : QWidget(parent), label_(label)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void AppPopupMenuCheckRow::setLabel(const QString &label)
{
    label_ = label;
    updateGeometry();
    update();
}

void AppPopupMenuCheckRow::setSubtitle(const QString &subtitle)
{
    subtitle_ = subtitle;
    updateGeometry();
    update();
}

void AppPopupMenuCheckRow::setIcon(const QIcon &icon)
{
    icon_ = icon;
    updateGeometry();
    update();
}

void AppPopupMenuCheckRow::setSelected(bool selected)
{
    selected_ = selected;
    // Selection changes the width, not just the colours: the label gets heavier and the check mark
    // needs room.
    updateGeometry();
    update();
}

void AppPopupMenuCheckRow::setMuted(bool muted)
{
    muted_ = muted;
    update();
}

void AppPopupMenuCheckRow::setDepth(int depth)
{
    // A negative depth counts as 0, so the content never starts left of the padding.
    depth_ = std::max(0, depth);
    updateGeometry();
    update();
}

void AppPopupMenuCheckRow::setShowDivider(bool show)
{
    showDivider_ = show;
    update();
}

// Where the text starts. At depth 2 with an icon that is 14 + 2 * 12 + 18 + 10 = 66; at depth 0
// without one it is 14. paintEvent() repeats this sum while it draws, so the two have to change
// together.
int AppPopupMenuCheckRow::labelLeft() const
{
    int x = checkRowPadding + depth_ * checkRowIndent;
    if (!icon_.isNull()) {
        x += checkRowIconSize + checkRowIconGap;
    }
    return x;
}

QSize AppPopupMenuCheckRow::sizeHint() const
{
    const AppTextStyle labelStyle =
        AppTheme::textStyle(AppTextRole::bodyMedium).withWeight(selected_ ? 600 : 500);
    int text = QFontMetrics(labelStyle.font).horizontalAdvance(label_);
    if (!subtitle_.isEmpty()) {
        text = std::max(text, QFontMetrics(AppTheme::textStyle(AppTextRole::bodySmall).font).horizontalAdvance(subtitle_));
    }
    // A text 100 wide at depth 0 without an icon needs 14 + 100 + 14 = 128, and 154 once selected,
    // as the gap of 8 and the check mark of 18 are added.
    int width = labelLeft() + text + checkRowPadding;
    if (selected_) {
        width += checkRowCheckGap + checkRowIconSize;
    }
    return QSize(width, subtitle_.isEmpty() ? checkRowHeight : checkRowHeightWithSubtitle);
}

// Wraps the row in a menu item, which becomes its parent. The label and subtitle are read here
// once, so they should be set before the call.
AppPopupMenuItem *AppPopupMenuCheckRow::item(const QVariant &value, AppPopupMenuCheckRow *row)
{
    auto *item = new AppPopupMenuItem(value, row);
    item->setAccessibleName(row->label());
    // Without a subtitle the item is 41 high while the row keeps its 40. Centring rounds down to
    // an offset of 0, so the spare pixel lies below the row.
    item->setItemHeight(row->subtitle().isEmpty() ? checkRowHeight + 1 : checkRowHeightWithSubtitle);
    // No padding, so the selected fill and the divider reach both edges of the item.
    item->setPadding(QMargins());
    return item;
}

void AppPopupMenuCheckRow::paintEvent(QPaintEvent *)
{
    const AppColorScheme scheme = AppTheme::colorScheme();
    const bool enabled = isEnabled();
    const auto dim = [enabled](QColor color) {
        // Multiplies the colour's own alpha instead of replacing it, so a translucent colour
        // becomes fainter still.
        return enabled ? color : AppColorMath::withOpacity(color, color.alphaF() * AppMenuMetrics::disabledAlpha);
    };
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted first, because everything else in the row lies on top of this fill.
    if (selected_) {
        painter.fillRect(rect(), scheme.primaryContainer);
    }
    if (showDivider_) {
        painter.fillRect(QRect(0, height() - 1, width(), 1),
                         AppColorMath::withOpacity(scheme.outlineVariant, checkRowDividerAlpha));
    }

    int x = checkRowPadding + depth_ * checkRowIndent;
    int right = width() - checkRowPadding;
    const int centreY = height() / 2;
    if (!icon_.isNull()) {
        const QColor color = dim(selected_ ? scheme.primary : scheme.onSurfaceVariant);
        painter.drawPixmap(x, centreY - checkRowIconSize / 2,
                           tintedPixmap(icon_, checkRowIconSize, color, devicePixelRatioF()));
        x += checkRowIconSize + checkRowIconGap;
    }
    if (selected_) {
        // Works inwards from the right edge. In a row 200 wide, right starts at 186, the check
        // mark is drawn at 168 and the text has to end at 160.
        right -= checkRowIconSize;
        painter.drawPixmap(right, centreY - checkRowIconSize / 2,
                           tintedPixmap(kitGlyph(KitGlyph::check), checkRowIconSize, dim(scheme.primary),
                                        devicePixelRatioF()));
        right -= checkRowCheckGap;
    }
    // A row too narrow for its icons would give a negative width.
    const int textWidth = std::max(0, right - x);

    const AppTextStyle labelStyle = AppTheme::textStyle(AppTextRole::bodyMedium).withWeight(selected_ ? 600 : 500);
    const QFontMetrics labelMetrics(labelStyle.font);
    const AppTextStyle subtitleStyle = AppTheme::textStyle(AppTextRole::bodySmall);
    const QFontMetrics subtitleMetrics(subtitleStyle.font);
    const int subtitleGap = 2;
    // Label and subtitle are centred as one block. With line heights of 20 and 16 the block is 38,
    // so in a row of 58 the label starts at 10 and the subtitle at 32.
    const int block = labelMetrics.height() + (subtitle_.isEmpty() ? 0 : subtitleGap + subtitleMetrics.height());
    int y = (height() - block) / 2;

    painter.setFont(labelStyle.font);
    painter.setPen(dim(muted_ ? scheme.onSurfaceVariant : scheme.onSurface));
    painter.drawText(QRect(x, y, textWidth, labelMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     labelMetrics.elidedText(label_, Qt::ElideRight, textWidth));
    if (!subtitle_.isEmpty()) {
        y += labelMetrics.height() + subtitleGap;
        painter.setFont(subtitleStyle.font);
        painter.setPen(dim(scheme.onSurfaceVariant));
        painter.drawText(QRect(x, y, textWidth, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         subtitleMetrics.elidedText(subtitle_, Qt::ElideRight, textWidth));
    }
}

// ---------------------------------------------------------------------------------------------
// AppPopupMenu

AppPopupMenu::AppPopupMenu(const QList<AppMenuEntry *> &entries, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      entries_(entries),
      column_(new QWidget),
      constraints_(appMenuConstraints(std::nullopt, false, 0))
{
    // The window is larger than the visible surface; the shadow margin and the rounded corners
    // have to let what lies behind show through.
    setAttribute(Qt::WA_TranslucentBackground);
    // Keeps the click that closes the popup from being replayed to the widget below, so clicking
    // the anchor of an open menu does not open it again at once.
    setAttribute(Qt::WA_NoMouseReplay);
    setFocusPolicy(Qt::StrongFocus);

    auto *layout = new QVBoxLayout(column_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (AppMenuEntry *entry : entries_) {
        // The layout makes column_ the parent of each entry, so entries live and die with the
        // column.
        layout->addWidget(entry);
        // Lets the menu see an entry's keys before the entry does (see eventFilter).
        entry->installEventFilter(this);
        connect(entry, &AppMenuEntry::chosen, this, [this, entry] {
            // Ignores a second choice made while the menu is closing, and entries that cannot be
            // chosen.
            if (finished_ || !entry->isChoosable()) {
                return;
            }
            // Set before the signal and before close(), because hideEvent() would otherwise report
            // the same menu as dismissed too.
            finished_ = true;
            emit entryChosen(entry);
            close();
        });
    }
    scroll_ = new FitScrollArea(column_, this);
    // Keeps the entries clear of the shadow and of the border line, both of which the menu paints
    // itself.
    const int inset = AppMenuMetrics::shadowMargin + AppMenuMetrics::borderWidth;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(inset, inset, inset, inset);
    outer->addWidget(scroll_);
    // A window of its own: it closes with the page of the button that opened it.
    registerPageOverlay(this, parent, [this] { close(); });
}

void AppPopupMenu::setConstraints(const AppMenuConstraints &constraints)
{
    constraints_ = constraints;
}

void AppPopupMenu::setInitialValue(const QVariant &value)
{
    initialValue_ = value;
}

// The size of the visible surface, border included and shadow excluded. A widest entry of 180 with
// limits of 200 to 300 gives 200.
QSize AppPopupMenu::surfaceSize() const
{
    int width = 0;
    for (const AppMenuEntry *entry : entries_) {
        width = std::max(width, entry->sizeHint().width());
    }
    // std::clamp needs ordered bounds, so a maximum below the minimum is raised to it: limits of
    // 320 and 280 give 320.
    width = std::clamp(width, constraints_.minWidth, std::max(constraints_.minWidth, constraints_.maxWidth));
    const int border = 2 * AppMenuMetrics::borderWidth;
    const int inner = width - border;
    // The width has to be settled first, as the content's height is asked for at the width left
    // inside the border.
    int height = scroll_->heightForWidth(std::max(0, inner));
    height = std::clamp(height + border, constraints_.minHeight, std::max(constraints_.minHeight, constraints_.maxHeight));
    return QSize(width, height);
}

// Takes the corner of the visible surface, not of the window, which begins one shadow margin
// further up and left.
void AppPopupMenu::popupAt(QPoint topLeft)
{
    const int margin = AppMenuMetrics::shadowMargin;
    setGeometry(QRect(topLeft - QPoint(margin, margin), surfaceSize() + QSize(2 * margin, 2 * margin)));
    show();
}

QRect AppPopupMenu::surfaceGeometry() const
{
    const int margin = AppMenuMetrics::shadowMargin;
    return geometry().marginsRemoved(QMargins(margin, margin, margin, margin));
}

// The entries the keyboard can reach, in menu order. It is worked out on each call, so an entry
// disabled while the menu is open drops out.
QList<AppMenuEntry *> AppPopupMenu::focusable() const
{
    QList<AppMenuEntry *> result;
    for (AppMenuEntry *entry : entries_) {
        if (entry->isChoosable() && entry->focusPolicy() != Qt::NoFocus) {
            result.append(entry);
        }
    }
    return result;
}

void AppPopupMenu::moveFocus(int step)
{
    const QList<AppMenuEntry *> targets = focusable();
    if (targets.isEmpty()) {
        return;
    }
    // Gives -1 when the menu itself has the focus or none of its widgets does.
    const int current = targets.indexOf(qobject_cast<AppMenuEntry *>(focusWidget()));
    int next;
    if (current < 0) {
        // With no current entry, moving down starts at the first one and moving up at the last.
        next = step > 0 ? 0 : int(targets.size()) - 1;
    } else {
        // Wraps at both ends. With 5 entries, 4 + 1 gives 0, and 0 - 1 gives 4; adding the size
        // first matters because % of a negative number is negative in C++.
        next = (current + step + int(targets.size())) % int(targets.size());
    }
    targets[next]->setFocus(Qt::TabFocusReason);
    scroll_->ensureWidgetVisible(targets[next], 0, 0);
}

void AppPopupMenu::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    AppMenuEntry *initial = nullptr;
    for (AppMenuEntry *entry : focusable()) {
        // If several entries represent the value, the first one wins. A match also takes
        // precedence over focusFirst_.
        if (entry->represents(initialValue_)) {
            initial = entry;
            break;
        }
    }
    if (!initial && focusFirst_ && !focusable().isEmpty()) {
        initial = focusable().first();
    }
    if (initial) {
        initial->setFocus(Qt::PopupFocusReason);
        scroll_->ensureWidgetVisible(initial, 0, 0);
    } else {
        // The menu takes the focus itself, so that arrow keys and Escape work before any entry is
        // current.
        setFocus(Qt::PopupFocusReason);
    }
}

void AppPopupMenu::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Tab:
        moveFocus(1);
        break;
    case Qt::Key_Up:
    case Qt::Key_Backtab:
        moveFocus(-1);
        break;
    case Qt::Key_Home:
        if (!focusable().isEmpty()) {
            focusable().first()->setFocus(Qt::TabFocusReason);
        }
        break;
    case Qt::Key_End:
        if (!focusable().isEmpty()) {
            focusable().last()->setFocus(Qt::TabFocusReason);
        }
        break;
    case Qt::Key_Escape:
        // Reports nothing directly: closing leads to hideEvent(), which emits dismissed().
        close();
        break;
    default:
        QWidget::keyPressEvent(event);
        // Returns without accepting, so the base class decides what happens to a key the menu does
        // not use.
        return;
    }
    event->accept();
}

void AppPopupMenu::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Every way of closing without a choice ends here, whether by Escape, a click outside or the
    // page going away, so the dismissal is reported in this one place.
    if (!finished_) {
        finished_ = true;
        emit dismissed();
    }
}

void AppPopupMenu::paintEvent(QPaintEvent *)
{
    const AppColorScheme scheme = AppTheme::colorScheme();
    const QRectF surface = QRectF(rect()).marginsRemoved(QMarginsF(AppMenuMetrics::shadowMargin, AppMenuMetrics::shadowMargin,
                                                                   AppMenuMetrics::shadowMargin, AppMenuMetrics::shadowMargin));
    const qreal radius = AppMenuMetrics::cornerRadius;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Elevation: the shadow colour in soft layers, a little below the surface.
    const QColor shadow = AppColors::shadow;
    constexpr int layers = 6;
    // Runs from the widest, faintest layer to the narrowest, so the overlaps darken towards the
    // surface. Layer 6 has a spread of 12 and 1/7 of the shadow's alpha; layer 1 has a spread of 2
    // and 6/7 of it.
    for (int i = layers; i >= 1; --i) {
        const qreal spread = i * 2.0;
        painter.setBrush(AppColorMath::withOpacity(shadow, shadow.alphaF() * (layers - i + 1) / (layers + 1.0)));
        // The layers grow unevenly, which makes the light seem to come from above: a spread of 12
        // adds 6 at each side, 3 at the top and 12 at the bottom.
        painter.drawRoundedRect(surface.adjusted(-spread / 2, -spread / 4, spread / 2, spread), radius + spread / 2,
                                radius + spread / 2);
    }
    painter.setBrush(scheme.surface);
    painter.setPen(QPen(scheme.outlineVariant, AppMenuMetrics::borderWidth));
    // The half-pixel inset puts the middle of a one-pixel line on pixel centres, so it stays sharp
    // under antialiasing.
    painter.drawRoundedRect(surface.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

bool AppPopupMenu::eventFilter(QObject *watched, QEvent *event)
{
    // Arrow keys on an entry move between entries instead of scrolling the column.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
            keyPressEvent(key);
            // The entry never sees these keys. Choosing keys are not listed, so they still reach
            // the entry's own handler.
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vardek
