/*
 * Flows items into rows from left to right, so that the height follows from the width. One
 * routine, arrange(), does both the measuring and the placing: heightForWidth() and rowsAt() run
 * it without touching the items, and setGeometry() runs it again to move them. Sharing it keeps
 * the measured height and the placed rows in agreement for the same width. The layout owns its
 * items and deletes those still held when it is destroyed.
 */
#include "features/administration/reports/presentation/wrap_layout.h"

#include <QWidget>

#include <algorithm>

namespace vardek::admin_reports {

WrapLayout::WrapLayout(int spacing, int runSpacing, QWidget *parent)
    : QLayout(parent), spacing_(spacing), runSpacing_(runSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout()
{
    while (QLayoutItem *item = takeAt(0)) {
        delete item;
    }
}

void WrapLayout::addItem(QLayoutItem *item)
{
    items_.append(item);
}

int WrapLayout::count() const
{
    return int(items_.size());
}

QLayoutItem *WrapLayout::itemAt(int index) const
{
    // Qt walks a layout by raising the index until it gets null, so an index out of range must
    // answer null.
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem *WrapLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations WrapLayout::expandingDirections() const
{
    return {};
}

bool WrapLayout::hasHeightForWidth() const
{
    return true;
}

int WrapLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrapLayout::sizeHint() const
{
    // One row of everything.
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
    // Gaps count only between shown items: three of 50 px with a spacing of 8 give 166. The max
    // keeps an empty layout from a negative width.
    return {width + std::max(0, shown - 1) * spacing_, height};
}

QSize WrapLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : items_) {
        if (!item->isEmpty()) {
            size = size.expandedTo(item->minimumSize());
        }
    }
    return size;
}

void WrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapLayout::rowsAt(int width) const
{
    int rows = 0;
    arrange(QRect(0, 0, width, 0), false, &rows);
    return rows;
}

int WrapLayout::arrange(const QRect &rect, bool apply, int *rowCount) const
{
    struct Placed {
        QLayoutItem *item;
        QSize size;
        int x;
    };
    QList<Placed> row;
    int y = rect.y();
    int rows = 0;
    int x = rect.x();
    int rowHeight = 0;
    // Placing waits until the row is complete, because centring needs the height of its tallest
    // item.
    const auto finishRow = [&] {
        if (row.isEmpty()) {
            return;
        }
        if (apply) {
            for (const Placed &placed : row) {
                const int top = y + (rowHeight - placed.size.height()) / 2;
                placed.item->setGeometry(QRect(QPoint(placed.x, top), placed.size));
            }
        }
        y += rowHeight + runSpacing_;
        ++rows;
        row.clear();
        x = rect.x();
        rowHeight = 0;
    };
    for (QLayoutItem *item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        QSize size = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
        size.setWidth(std::min(size.width(), std::max(rect.width(), 0)));
        // At width 200 with spacing 8, items of 90 px start at 0 and 98; a third would end at 286
        // and wraps. The first item of a row never wraps.
        if (!row.isEmpty() && x + size.width() > rect.x() + rect.width()) {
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
    // Each finished row adds runSpacing_, so the last one is taken off again.
    return rows == 0 ? 0 : y - runSpacing_ - rect.y();
}

} // namespace vardek::admin_reports
