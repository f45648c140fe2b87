/*
 * Builds a row of tab buttons inside a scroll area that has no scrollbars. A click or key press on
 * a button emits tapped, which AppTabs passes on as tabSelected without changing the selection
 * itself; the owner answers with setSelectedIndex, which restyles the buttons. New tabs replace
 * the whole set of buttons, while the selected index is kept and applied to the new ones. The
 * viewport's wheel events go through eventFilter, which turns vertical notches into sideways
 * scrolling when the row is too wide.
 */
#include "core/widgets/navigation/app_tabs.h"

#include "core/theme/app_scroll_behavior.h"
#include "core/widgets/base/keyboard_access.h"
#include "core/widgets/navigation/app_tabs_style.h"
#include "core/widgets/buttons/hold_click_cursor.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace vardek {

namespace {

using Metrics = AppTabsMetrics;

constexpr int buttonHeight = Metrics::labelBoxHeight + Metrics::underlineHeight;

// The scrolled row: paints the base line along its bottom, under the tab buttons.
class TabStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Child widgets paint after their parent, so the selected tab's underline covers this
        // line. With no bottom inset the strip is 40 px high and the line is at y 39, the lower of
        // the underline's two rows.
        painter.fillRect(QRect(0, height() - 1, width(), 1), appTabsBaseLine());
    }
};

} // namespace

AppTabButton::AppTabButton(int index, const QString &label, QWidget *parent)
    : QWidget(parent), index_(index), label_(label)
{
    new HoldClickCursor(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Installed before the name is given, so that assistive technology meets it as a page tab.
    auto *access = KeyboardAccess::install(this, {.role = QAccessible::PageTab, .ringRadius = 8});
    setAccessibleName(label_);
    connect(access, &KeyboardAccess::activated, this, [this] { emit tapped(index_); });
}

void AppTabButton::setSelected(bool selected)
{
    if (selected != selected_) {
        selected_ = selected;
        // The selected weight can change the label's width and with it sizeHint; without this call
        // the layout would keep the old width.
        updateGeometry();
        update();
    }
}

double AppTabButton::labelWidth() const
{
    return QFontMetricsF(appTabLabelStyle(selected_).font).horizontalAdvance(label_);
}

QRectF AppTabButton::underlineRect() const
{
    return appTabUnderlineRect(labelWidth());
}

QSize AppTabButton::sizeHint() const
{
    // Rounded up so that a fractional label is not cut: a label of 40.3 px needs 64.3 px with its
    // insets and gets 65.
    return {int(std::ceil(appTabButtonWidth(labelWidth()))), buttonHeight};
}

void AppTabButton::paintEvent(QPaintEvent *)
{
    const AppTextStyle style = appTabLabelStyle(selected_);
    QPainter painter(this);
    painter.setFont(style.font);
    painter.setPen(style.color);
    painter.drawText(appTabLabelRect(labelWidth()), Qt::AlignCenter | Qt::TextSingleLine, label_);
    painter.fillRect(underlineRect(), appTabUnderlineColor(selected_));
}

void AppTabButton::mousePressEvent(QMouseEvent *event)
{
    // Any other button pressed while the left one is down resets the flag, so that click no longer
    // counts as a tap.
    pressInside_ = event->button() == Qt::LeftButton;
    event->accept();
}

void AppTabButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the button cancels the tap. The flag is read before it is cleared on the
    // next line.
    const bool tap = pressInside_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressInside_ = false;
    if (tap) {
        emit tapped(index_);
    }
}

AppTabs::AppTabs(QWidget *parent) : QWidget(parent), area_(new QScrollArea(this)), strip_(new TabStrip)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area_);

    // The strip scrolls sideways by wheel and trackpad; a scrollbar would take room from the tabs.
    AppScrollBehavior::setManaged(area_, false);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setWidgetResizable(true);
    area_->viewport()->setAutoFillBackground(false);
    area_->viewport()->installEventFilter(this);
    // The strip was created without a parent; the scroll area takes ownership of it here.
    area_->setWidget(strip_);
    strip_->setAutoFillBackground(false);

    auto *row = new QHBoxLayout(strip_);
    row->setSpacing(0);
    // The stretch stays the last item of the row and takes up the spare width, which keeps the
    // tabs at the left.
    row->addStretch();
    // Needs the strip's layout, so it can run only after the row has been created.
    updateHeight();
}

void AppTabs::setTabs(const QList<AppTab> &tabs)
{
    if (tabs != tabs_) {
        tabs_ = tabs;
        rebuild();
    }
}

void AppTabs::setSelectedIndex(int index)
{
    // Kept even when no button has this index, so the selection may be set before the tabs. An
    // index outside the row leaves no tab selected.
    selectedIndex_ = index;
    for (AppTabButton *button : std::as_const(buttons_)) {
        button->setSelected(button->index() == index);
    }
}

void AppTabs::setInsets(const QMargins &insets)
{
    insets_ = insets;
    updateHeight();
}

void AppTabs::rebuild()
{
    // Deleting a button also takes it out of the layout, so only the stretch is left and inserting
    // at position i puts each new button before it.
    qDeleteAll(buttons_);
    buttons_.clear();
    auto *row = static_cast<QHBoxLayout *>(strip_->layout());
    for (int i = 0; i < tabs_.size(); ++i) {
        auto *button = new AppTabButton(i, tabs_[i].label, strip_);
        button->setSelected(i == selectedIndex_);
        connect(button, &AppTabButton::tapped, this, &AppTabs::tabSelected);
        row->insertWidget(i, button);
        buttons_ << button;
    }
}

void AppTabs::updateHeight()
{
    strip_->layout()->setContentsMargins(insets_);
    // The vertical insets count in both the layout margins and the fixed height, which leaves the
    // buttons their 40 px: insets of 4 above and 8 below give 52.
    setFixedHeight(insets_.top() + buttonHeight + insets_.bottom());
}

bool AppTabs::eventFilter(QObject *watched, QEvent *event)
{
    // A plain mouse wheel turns an overflowing row sideways; otherwise the page scrolls.
    if (watched == area_->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        QScrollBar *bar = area_->horizontalScrollBar();
        // A maximum of 0 means the row fits. Events with a horizontal part, as trackpads send, are
        // left to the scroll area.
        if (bar->maximum() > 0 && wheel->angleDelta().x() == 0 && wheel->angleDelta().y() != 0) {
            const double notches = wheel->angleDelta().y() / 120.0;
            // One notch is 120 units. Turning down one notch gives -1, so with 3 lines and a
            // single step of 20 the row moves 60 px to the right.
            bar->setValue(bar->value() - qRound(notches * QApplication::wheelScrollLines() * bar->singleStep()));
            // Consumed even when the row is already at its end, so the page stays still while the
            // pointer is over an overflowing row.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vardek
