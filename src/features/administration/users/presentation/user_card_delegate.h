#pragma once

// The user cards of the users screen below 900 px, painted by one delegate over the rows model
// (no widget per card): a rounded card with the letter avatar, the full name and e-mail, the
// badges, and outside selection mode the enable switch and a chevron, or in selection mode a check
// box. Cards 340 px or wider lay out on one row; narrower ones put the badges and the switch on a
// second row.

#include <QStringList>
#include <QStyledItemDelegate>

namespace vardek::admin_users {

class AdminUserTile : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The height of a card in the grid; list cards size to their layout.
    static constexpr int gridCardHeight = 132;
    static constexpr int maxGridCardWidth = 360;
    static constexpr int wideCardWidth = 340;

    explicit AdminUserTile(QObject *parent = nullptr);

    void setSelection(bool selecting, QStringList selectedIds);
    void setGrid(bool grid) { grid_ = grid; }

    // Where a card in `cardRect` draws its enable switch (outside selection mode).
    QRect switchRect(const QRect &cardRect) const;
    bool isSelecting() const { return selecting_; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    bool selecting_ = false;
    bool grid_ = false;
    QStringList selectedIds_;
};

} // namespace vardek::admin_users
