#pragma once

// SearchResultTile: one hit of the global search, drawn by a delegate (lists and grids of hits are
// model/view). A card (surface colour, corner radius 12, 1 px outline-variant border) with 8 px
// (dense) or 10 px below it; inside, padded 12 × 10 (dense) or 16 × 14: a 36 px (dense) or 40 px
// square in the primary colour at 8 % holding the hit's mark (a course or a lesson), 12 px, the
// title (title small, weight 600, one line), the status text when there is one, the snippet when
// there is one (2 lines dense, else 4), and at the end a chevron when the hit opens something or
// a broken-link mark when it does not.

#include "features/search/domain/search_result.h"

#include <QIcon>
#include <QStyledItemDelegate>

#include <functional>

namespace vardek::search {

// The mark of a hit's type (a mortarboard for a course, a page for a lesson) as an icon.
QIcon searchResultTypeIcon(SearchResultType type, const QColor &color, int size = 18);

class SearchResultTile : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The hit of a model row.
    using ItemOf = std::function<const SearchResultItem *(const QModelIndex &)>;
    // Whether a hit has a tap action, and its status text ("" for none).
    using TappableOf = std::function<bool(const SearchResultItem &)>;
    using StatusOf = std::function<QString(const SearchResultItem &)>;

    SearchResultTile(ItemOf itemOf, bool dense, QObject *parent = nullptr);

    void setTappable(TappableOf tappable) { tappable_ = std::move(tappable); }
    void setStatus(StatusOf status) { status_ = std::move(status); }
    bool isDense() const { return dense_; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    ItemOf itemOf_;
    bool dense_;
    TappableOf tappable_;
    StatusOf status_;
};

} // namespace vardek::search
