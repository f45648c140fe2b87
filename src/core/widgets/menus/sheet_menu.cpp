/*
 * Shows a titled, scrollable column of rows that each run an action when clicked or chosen by key.
 * A row paints itself and turns mouse and key input into one call to run(), which emits the signal
 * and then calls the item's callback. The menu filters its rows' events, so it sees arrow keys
 * first and moves the focus, while other keys go on to the row. The reason given with a focus
 * change decides whether the row is highlighted.
 */
#include "core/widgets/menus/sheet_menu.h"

#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/dialog_fit_scroll_area.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/pages/workspace_views.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace vardek {

namespace {

constexpr int rowPaddingVertical = 14;
constexpr int rowIconSize = 20;
constexpr int rowIconGap = 14;
constexpr int rowSubtitleGap = 2;
constexpr int menuPaddingSide = 20;
constexpr int menuPaddingTop = 4;
constexpr int menuPaddingBottom = 16;
constexpr int menuTitleGap = 12;

AppTextStyle rowTitleStyle()
{
    return AppTheme::textStyle(AppTextRole::titleSmall);
}

AppTextStyle rowSubtitleStyle()
{
    return AppTheme::textStyle(AppTextRole::bodySmall).withColor(AppTheme::colorScheme().onSurfaceVariant);
}

} // namespace

AppSheetMenuRow::AppSheetMenuRow(const AppSheetMenuItem &item, QWidget *parent) : QWidget(parent), item_(item)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The fixed vertical policy holds the row at its hinted height, so spare room in the column
    // does not stretch it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(item_.title);
    setAccessibleDescription(item_.subtitle);
}

QSize AppSheetMenuRow::sizeHint() const
{
    const QFontMetrics title(rowTitleStyle().font);
    const QFontMetrics subtitle(rowSubtitleStyle().font);
    int text = title.height();
    int width = title.horizontalAdvance(item_.title);
    if (!item_.subtitle.isEmpty()) {
        text += rowSubtitleGap + subtitle.height();
        width = std::max(width, subtitle.horizontalAdvance(item_.subtitle));
    }
    // The icon column is counted even when there is no icon, matching paintEvent, so titles line
    // up. A title 20 high with a subtitle 16 high makes 38 of text and a row of 14 + 38 + 14 = 66.
    return QSize(rowIconSize + rowIconGap + width,
                 rowPaddingVertical + std::max(rowIconSize, text) + rowPaddingVertical);
}

void AppSheetMenuRow::paintEvent(QPaintEvent *)
{
    const AppColorScheme scheme = AppTheme::colorScheme();
    QPainter painter(this);
    if (keyboardFocus_) {
        painter.fillRect(rect(), accentInkOverlay(WidgetState::focused));
    }
    const int centre = height() / 2;
    if (!item_.icon.isNull()) {
        painter.drawPixmap(0, centre - rowIconSize / 2,
                           tintedPixmap(item_.icon, rowIconSize, scheme.onSurfaceVariant, devicePixelRatioF()));
    }
    const int x = rowIconSize + rowIconGap;
    // A row narrower than the icon column would give a negative text width, hence the floor of
    // zero.
    const int width = std::max(0, this->width() - x);
    const AppTextStyle titleStyle = rowTitleStyle();
    const AppTextStyle subtitleStyle = rowSubtitleStyle();
    const QFontMetrics title(titleStyle.font);
    const QFontMetrics subtitle(subtitleStyle.font);
    // Title and subtitle are centred as one block: 38 px of text in a row of 66 starts at y = 14.
    const int block = title.height() + (item_.subtitle.isEmpty() ? 0 : rowSubtitleGap + subtitle.height());
    int y = (height() - block) / 2;
    painter.setFont(titleStyle.font);
    painter.setPen(titleStyle.color);
    painter.drawText(QRect(x, y, width, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     title.elidedText(item_.title, Qt::ElideRight, width));
    if (!item_.subtitle.isEmpty()) {
        y += title.height() + rowSubtitleGap;
        painter.setFont(subtitleStyle.font);
        painter.setPen(subtitleStyle.color);
        painter.drawText(QRect(x, y, width, subtitle.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         subtitle.elidedText(item_.subtitle, Qt::ElideRight, width));
    }
}

void AppSheetMenuRow::mousePressEvent(QMouseEvent *event)
{
    // Assigned on every press, so pressing another button while the left one is held cancels the
    // tap.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void AppSheetMenuRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the row cancels the tap. The flag is read here before it is cleared below,
    // and the action runs last, once the row's own state is settled.
    const bool tap = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (tap) {
        run();
    }
}

void AppSheetMenuRow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        run();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void AppSheetMenuRow::focusInEvent(QFocusEvent *event)
{
    // Any reason except the mouse counts as keyboard focus, including the Tab reason the menu
    // passes when an arrow key moves the focus.
    keyboardFocus_ = event->reason() != Qt::MouseFocusReason;
    update();
    QWidget::focusInEvent(event);
}

void AppSheetMenuRow::focusOutEvent(QFocusEvent *event)
{
    keyboardFocus_ = false;
    update();
    QWidget::focusOutEvent(event);
}

void AppSheetMenuRow::run()
{
    // Directly connected slots finish before the callback starts, and the row must outlive them
    // because item_ is read next. An item without a callback still emits the signal.
    emit tapped();
    if (item_.onTap) {
        item_.onTap();
    }
}

// ---------------------------------------------------------------------------------------------

AppSheetMenu::AppSheetMenu(const QString &title, const QList<AppSheetMenuItem> &items, QWidget *parent)
    : QWidget(parent), title_(styledLabel(title, AppTheme::textStyle(AppTextRole::titleMedium)))
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(menuPaddingSide, menuPaddingTop, menuPaddingSide, menuPaddingBottom);
    layout->setSpacing(0);
    layout->addWidget(title_);
    layout->addSpacing(menuTitleGap);
    for (const AppSheetMenuItem &item : items) {
        // rows_ is still empty for the first item, so dividers appear only between rows.
        if (!rows_.isEmpty()) {
            layout->addWidget(new AppRowDivider);
        }
        auto *row = new AppSheetMenuRow(item);
        row->installEventFilter(this);
        // Adding the row to the layout makes the column its parent; rows_ only keeps pointers for
        // finding neighbours.
        layout->addWidget(row);
        rows_.append(row);
    }
    scroll_ = new FitScrollArea(column, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);
}

QSize AppSheetMenu::sizeHint() const
{
    // The scroll area fills the menu with no margins, so its size answers need no allowance here
    // or in heightForWidth.
    return scroll_->sizeHint();
}

int AppSheetMenu::heightForWidth(int width) const
{
    return scroll_->heightForWidth(width);
}

bool AppSheetMenu::eventFilter(QObject *watched, QEvent *event)
{
    // Up and Down move between the rows instead of scrolling.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The cast pointer is only compared with the stored rows; an object that is not a row
        // gives -1 and falls through to the base class.
        const int index = int(rows_.indexOf(static_cast<AppSheetMenuRow *>(watched)));
        if (index >= 0 && (key == Qt::Key_Down || key == Qt::Key_Up)) {
            // Adding the row count keeps the remainder from going negative. With three rows, Up
            // from row 0 gives (0 - 1 + 3) % 3 = 2, and Down from row 2 gives 6 % 3 = 0.
            const int next = (index + (key == Qt::Key_Down ? 1 : -1) + int(rows_.size())) % int(rows_.size());
            // The Tab reason makes the newly focused row draw its highlight; a mouse reason would
            // leave it unmarked.
            rows_[next]->setFocus(Qt::TabFocusReason);
            scroll_->ensureWidgetVisible(rows_[next], 0, 0);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vardek
