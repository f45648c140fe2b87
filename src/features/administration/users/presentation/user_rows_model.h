#pragma once

// The users table's rows as a table model: a list that continues the one shown (a next page)
// is appended as new rows, so a page costs the same at row 10,000 as at row 20; any other list
// resets the model. The heading of the sorted column carries an arrow. The e-mail cell's tooltip
// is the whole address.

#include "core/state/shared_list.h"
#include "features/administration/users/domain/admin_user.h"

#include <QAbstractTableModel>

namespace vardek::admin_users {

class UserRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Name, Email, Status, Roles, Created, Last login, and the enable switch (no heading).
    enum Column { nameColumn, emailColumn, statusColumn, rolesColumn, createdColumn, lastLoginColumn, switchColumn };

    explicit UserRowsModel(QObject *parent = nullptr);

    void setUsers(const SharedList<AdminUser> &users);
    const SharedList<AdminUser> &users() const { return users_; }
    // The column whose heading carries the sort arrow (its decoration: up ascending, down
    // descending; its accessible text says which).
    void setSortColumn(int column, bool ascending);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    SharedList<AdminUser> users_;
    int sortColumn_ = -1;
    bool ascending_ = false;
};

} // namespace vardek::admin_users
