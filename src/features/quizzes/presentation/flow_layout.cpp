/*
 * Arranges items in wrapping rows. One routine, place, does the walk both for measuring the height
 * at a given width and for setting geometry, so the two follow the same wrapping rule. Added items
 * belong to the layout until takeAt hands them out.
 */
#include "features/quizzes/presentation/flow_layout.h"

#include <QWidget>

namespace vardek::quizzes {

FlowLayout::FlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), horizontal_(horizontalSpacing), vertical_(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem *item)
{
    items_.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size()) {
        return nullptr;
    }
    return items_.takeAt(index);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // Takes the widest and the tallest item, not a sum, because rows can wrap down to one item
    // each.
    for (const QLayoutItem *item : items_) {
        size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

int FlowLayout::place(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem *item : items_) {
        if (item->widget() && item->widget()->isHidden()) {
            continue;
        }
        const QSize hint = item->sizeHint().boundedTo(QSize(std::max(1, area.width()), QWIDGETSIZE_MAX));
        // An item that starts a row never wraps, whatever its width. right() is x + width - 1,
        // hence the + 1. At width 100, spacing 8 and items 40, 40 and 30 wide, the third would end
        // at 96 + 30 = 126, so it starts a new row.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + vertical_;
            lineHeight = 0;
        }
        if (apply) {
            item->setGeometry(QRect(QPoint(x, y), hint));
        }
        x += hint.width() + horizontal_;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y() + m.bottom();
}

} // namespace vardek::quizzes
