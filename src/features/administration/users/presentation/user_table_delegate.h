#pragma once

// The painted cells of the users table: the identity (in selection mode a check box, a 34 px
// letter avatar and the full name in extra-bold), the status pill with its dot, and the enable
// switch outside selection mode. Rows keep the table's tint and dividers.

#include <QStringList>
#include <QStyledItemDelegate>

namespace vardek {
class AppDataTable;
}

namespace vardek::admin_users {

class UserTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int identityWidth = 220;

    explicit UserTableDelegate(AppDataTable *table);

    void setSelecting(bool selecting) { selecting_ = selecting; }
    void setSelectedIds(QStringList ids) { selectedIds_ = std::move(ids); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    AppDataTable *table_;
    bool selecting_ = false;
    QStringList selectedIds_;
};

} // namespace vardek::admin_users
