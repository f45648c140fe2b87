/*
 * Lays items out from left to right and starts a new row when the next one would not fit. One
 * routine, arrange, does the placing and the measuring, so the height reported for a width matches
 * the geometry applied later at that width.
 */
#include "core/widgets/base/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace vardek {

FlowLayout::FlowLayout(QWidget *parent, int spacing, int runSpacing)
    : QLayout(parent), spacing_(spacing), runSpacing_(runSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items; takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem *item)
{
    items_.append(item);
}

int FlowLayout::count() const
{
    return int(items_.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    // Null past the end is the signal by which Qt's layout code stops iterating.
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // A dry run: the rectangle's height is not used in placing, so 0 will do.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const
{
    if (!oneRowSizeHint_) {
        return minimumSize();
    }
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem *item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++shown;
    }
    const QMargins m = contentsMargins();
    // Gaps lie only between shown items: widths 40, 40 and 30 with spacing 10 give 130 plus
    // margins.
    return {width + std::max(0, shown - 1) * spacing_ + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : items_) {
        if (!item->isEmpty()) {
            // The widest and the tallest minimum, since every item may end up on a row of its own.
            size = size.expandedTo(item->minimumSize());
        }
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    // The base class stores the rectangle that geometry() returns.
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::rowsAt(int width) const
{
    int rows = 0;
    arrange(QRect(0, 0, width, 0), false, &rows);
    return rows;
}

int FlowLayout::arrange(const QRect &rect, bool apply, int *rowCount) const
{
    struct Placed {
        QLayoutItem *item;
        QSize size;
        int x;
    };
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    QList<Placed> row;
    int y = area.y();
    int rows = 0;
    int x = area.x();
    int rowHeight = 0;
    // Items are placed only when their row closes, because centring needs the final row height: in
    // a row 30 high, an item 20 high moves down 5.
    const auto finishRow = [&] {
        if (row.isEmpty()) {
            return;
        }
        if (apply) {
            for (const Placed &placed : row) {
                const int top = rowsCentred_ ? y + (rowHeight - placed.size.height()) / 2 : y;
                placed.item->setGeometry(QRect(QPoint(placed.x, top), placed.size));
            }
        }
        y += rowHeight + runSpacing_;
        ++rows;
        row.clear();
        x = area.x();
        rowHeight = 0;
    };
    for (QLayoutItem *item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        // The minimum is applied last, so it wins over a smaller maximum.
        QSize size = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
        // An item wider than the area is cut to its width, and to 1 when the margins leave none.
        size.setWidth(std::min(size.width(), std::max(area.width(), 1)));
        // The first item of a row never wraps, which avoids empty rows. In a width of 100 with
        // spacing 10, items of 40 and 40 end at 90; a third of 30 would start at 100 and wraps.
        if (!row.isEmpty() && x + size.width() > area.x() + area.width()) {
            finishRow();
        }
        row.append({item, size, x});
        x += size.width() + spacing_;
        rowHeight = std::max(rowHeight, size.height());
    }
    finishRow();
    if (rowCount) {
        *rowCount = rows;
    }
    // Each finished row added runSpacing_, so the last one is taken off: rows of 20 and 30 with a
    // gap of 8 bring y to 66, and 58 is used.
    const int used = rows == 0 ? 0 : y - runSpacing_ - area.y();
    return used + m.top() + m.bottom();
}

} // namespace vardek
