/*
 * Places a search field with filters, a sort menu and a summary beneath it by hand, without a
 * layout for the bar itself. Changes to the controls, the mode or the width lead to arrange(),
 * which picks the arrangement through layoutFor(), positions the children and fixes the bar's
 * height. heightForWidth() goes through the same layoutFor() and heightFor(), so the height
 * promised to a parent layout matches the one applied. The filters sit in a strip inside a scroll
 * area; when the strip changes size, an event filter runs arrange() again.
 */
#include "core/widgets/fields/filter_bar.h"

#include "core/theme/app_scroll_behavior.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/fields/search_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace vardek {

namespace {

constexpr int belowSearch = 8;
constexpr int controlsGap = 12;
constexpr int rowGap = 8;

// A row of filters that scrolls sideways; the wheel scrolls it too.
class FilterScrollArea : public QScrollArea {
public:
    FilterScrollArea()
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The strip sizes itself to its filters through its layout's SetFixedSize, so the area
        // leaves its size alone.
        setWidgetResizable(false);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        // A bar would cover the chips: the row scrolls by wheel and touch only.
        AppScrollBehavior::setManaged(this, false);
    }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        const QPoint delta = event->angleDelta();
        // A sideways delta wins; a plain wheel's vertical one stands in for it. A notch of -120
        // moves the row 60 px towards its end, as far as the bar's maximum.
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        QScrollBar *bar = horizontalScrollBar();
        // With nothing to scroll the event is passed on, so a page around the bar can still scroll
        // under the pointer.
        if (bar->maximum() == 0 || step == 0) {
            event->ignore();
            return;
        }
        bar->setValue(bar->value() - step / 2);
        event->accept();
    }
};

} // namespace

// filterStripLayout_ is built on filterStrip_, so the strip must stay declared before its layout
// in the class. The final arrange() gives the bar its first height.
AppFilterBar::AppFilterBar(const QString &hint, QWidget *parent)
    : QWidget(parent), search_(new AppSearchField(hint, false, this)), filterScroll_(new FilterScrollArea),
      filterStrip_(new QWidget), filterStripLayout_(new QHBoxLayout(filterStrip_)), summary_(new QLabel(this))
{
    filterScroll_->setParent(this);
    search_->setFixedHeight(filterBarSearchHeight);
    connect(search_, &QLineEdit::textChanged, this, &AppFilterBar::searchChanged);
    filterStripLayout_->setContentsMargins(0, 0, 0, 0);
    filterStripLayout_->setSpacing(0);
    filterStripLayout_->setSizeConstraint(QLayout::SetFixedSize);
    filterStrip_->setAutoFillBackground(false);
    filterScroll_->setWidget(filterStrip_);
    // Filters added before they were polished measure again once shown: the row follows them.
    filterStrip_->installEventFilter(this);
    summary_->hide();
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    arrange(width());
}

bool AppFilterBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == filterStrip_ && event->type() == QEvent::Resize) {
        arrange(width());
    }
    return QWidget::eventFilter(watched, event);
}

void AppFilterBar::setHint(const QString &hint)
{
    search_->setHint(hint);
}

void AppFilterBar::setFilters(const QList<QWidget *> &filters)
{
    // Filters that stay (passed again) are kept; the others go.
    for (const auto &filter : std::as_const(filters_)) {
        // Entries are null when a filter was destroyed elsewhere. A kept filter is only taken out
        // of the layout, so that adding it again below puts it at its new position.
        if (filter && !filters.contains(filter.data())) {
            delete filter;
        } else if (filter) {
            filterStripLayout_->removeWidget(filter);
        }
    }
    filters_.clear();
    for (QWidget *filter : filters) {
        filterStripLayout_->addWidget(filter);
        filters_.append(filter);
    }
    filterStrip_->adjustSize();
    updateGeometry();
    arrange(width());
}

QList<QWidget *> AppFilterBar::filters() const
{
    QList<QWidget *> result;
    for (const auto &filter : filters_) {
        if (filter) {
            result.append(filter);
        }
    }
    return result;
}

void AppFilterBar::setSortMenu(QWidget *sortMenu)
{
    // Without this check, passing the current menu again would delete it and then store the
    // dangling pointer.
    if (sortMenu == sortMenu_) {
        return;
    }
    delete sortMenu_;
    sortMenu_ = sortMenu;
    if (sortMenu_) {
        sortMenu_->setParent(this);
        sortMenu_->show();
    }
    updateGeometry();
    arrange(width());
}

void AppFilterBar::setSummary(const QString &summary)
{
    summaryText_ = summary;
    setStyledText(summary_, summary,
                  AppTheme::textStyle(AppTextRole::labelMedium).withWeight(600).withColor(
                      AppTheme::colorScheme().onSurfaceVariant));
    summary_->adjustSize();
    updateGeometry();
    arrange(width());
}

void AppFilterBar::setCompact(bool compact)
{
    compact_ = compact;
    search_->setCompact(compact);
    // The field's own setCompact() may set another fixed height, so the bar's is put back.
    search_->setFixedHeight(filterBarSearchHeight);
    arrange(width());
}

FilterBarLayout AppFilterBar::layoutFor(int width) const
{
    return filterBarLayout(width, !filters().isEmpty(), sortMenu_ != nullptr, !summaryText_.isEmpty());
}

int AppFilterBar::heightFor(const FilterBarLayout &layout) const
{
    int total = filterBarSearchHeight;
    if (!layout.controlsBelowSearch) {
        return total;
    }
    total += belowSearch;
    const int filterHeight = filterStrip_->sizeHint().height();
    const int sortHeight = sortMenu_ ? sortMenu_->sizeHint().height() : 0;
    const int summaryHeight = summaryText_.isEmpty() ? 0 : summary_->sizeHint().height();
    if (layout.singleRow) {
        // Filters 30, sort menu 36 and summary 16 high give 44 + 8 + 36 = 88 here; stacked, as
        // below, they give 44 + 8 + 30 + 8 + 36 = 126.
        return total + std::max({filterHeight, sortHeight, summaryHeight});
    }
    if (layout.filterRow) {
        total += filterHeight;
    }
    if (layout.controlsRow) {
        total += rowGap + std::max(sortHeight, summaryHeight);
    }
    return total;
}

int AppFilterBar::heightForWidth(int width) const
{
    return heightFor(layoutFor(width));
}

QSize AppFilterBar::sizeHint() const
{
    return {filterBarSearchMaxWidth, heightForWidth(filterBarSearchMaxWidth)};
}

QSize AppFilterBar::minimumSizeHint() const
{
    // A width of 0 lets a parent squeeze the bar freely; the height is that of the arrangement at
    // 520, which is below 600 and so the narrow one.
    return {0, heightForWidth(filterBarSearchMaxWidth)};
}

void AppFilterBar::resizeEvent(QResizeEvent *)
{
    arrange(width());
}

void AppFilterBar::arrange(int width)
{
    layout_ = layoutFor(width);
    search_->setGeometry(0, 0, int(filterBarSearchWidth(width, compact_)), filterBarSearchHeight);

    const bool hasSummary = !summaryText_.isEmpty();
    filterScroll_->setVisible(layout_.filterRow);
    summary_->setVisible(layout_.controlsBelowSearch && hasSummary);
    if (sortMenu_) {
        sortMenu_->setVisible(layout_.controlsBelowSearch);
    }
    if (!layout_.controlsBelowSearch) {
        setFixedHeight(heightFor(layout_));
        return;
    }

    const QSize filterSize = filterStrip_->sizeHint();
    // An absent part has the size -1 by -1, which loses each std::max() below to a part that is
    // there.
    const QSize sortSize = sortMenu_ ? sortMenu_->sizeHint() : QSize();
    const QSize summarySize = hasSummary ? summary_->sizeHint() : QSize();
    int y = filterBarSearchHeight + belowSearch;

    if (layout_.singleRow) {
        const int rowHeight = std::max({filterSize.height(), sortSize.height(), summarySize.height()});
        // Placed from the right edge inwards. At 800 wide, a 60 wide summary starts at 740 and a
        // 120 wide sort menu at 608, which leaves the filters 596.
        int right = width;
        if (hasSummary) {
            right -= summarySize.width();
            summary_->setGeometry(right, y + (rowHeight - summarySize.height()) / 2, summarySize.width(),
                                  summarySize.height());
            right -= controlsGap;
        }
        if (sortMenu_) {
            right -= sortSize.width();
            sortMenu_->setGeometry(right, y + (rowHeight - sortSize.height()) / 2, sortSize.width(),
                                   sortSize.height());
            right -= controlsGap;
        }
        if (!hasSummary && !sortMenu_) {
            right = width;
        }
        filterScroll_->setGeometry(0, y + (rowHeight - filterSize.height()) / 2, std::max(0, right),
                                   filterSize.height());
    } else {
        if (layout_.filterRow) {
            filterScroll_->setGeometry(0, y, width, filterSize.height());
            y += filterSize.height();
        }
        if (layout_.controlsRow) {
            y += rowGap;
            const int rowHeight = std::max(sortSize.height(), summarySize.height());
            int x = 0;
            if (sortMenu_) {
                // The sort menu may shrink to leave room for the summary.
                const int room = width - (hasSummary ? controlsGap + summarySize.width() : 0);
                // At 300 wide with a summary of 100, room is 188: a menu of 220 shrinks to 188 and
                // the summary starts at 200. A negative room gives width 0.
                const int sortWidth = std::clamp(room, 0, sortSize.width());
                sortMenu_->setGeometry(0, y + (rowHeight - sortSize.height()) / 2, sortWidth, sortSize.height());
                x = sortWidth + controlsGap;
            }
            if (hasSummary) {
                summary_->setGeometry(x, y + (rowHeight - summarySize.height()) / 2, summarySize.width(),
                                      summarySize.height());
            }
        }
    }
    // This also runs from resizeEvent(): a new height causes another resize, but for the same
    // content the height depends on the width alone, so the second pass sets the same value and it
    // ends there.
    setFixedHeight(heightFor(layout_));
}

} // namespace vardek
