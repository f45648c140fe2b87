/*
 * Holds the shared list of users and serves it to the views as text cells and headings. New lists
 * come in through setUsers, which compares them with the held one and chooses between appending
 * rows, doing nothing and resetting. The delegates read the users directly through users(), so the
 * roles answered here are the plain text ones. Sorting is not done here: the model only records
 * which heading to mark.
 */
#include "features/administration/users/presentation/user_rows_model.h"

#include "core/utils/app_date_format.h"
#include "core/widgets/base/kit_glyphs.h"

namespace vardek::admin_users {

namespace {

// The order must match the Column enum and the cases in data, and the length is the model's column
// count. The empty last entry is the switch column.
const QStringList kColumns{QStringLiteral("Name"),    QStringLiteral("Email"),      QStringLiteral("Status"),
                           QStringLiteral("Roles"),   QStringLiteral("Created"),    QStringLiteral("Last login"),
                           QString()};

} // namespace

UserRowsModel::UserRowsModel(QObject *parent) : QAbstractTableModel(parent) {}

void UserRowsModel::setUsers(const SharedList<AdminUser> &users)
{
    // Three outcomes: a longer list that begins with the held users is appended, an equal one is
    // ignored, and anything else resets. The first list to arrive in an empty model takes the
    // reset path.
    const qsizetype old = users_.size();
    // A list grown from the held one needs no comparing.
    const bool continues = users.size() > old && old > 0
                           && (users.continues(users_) || std::equal(users_.begin(), users_.end(), users.begin()));
    if (continues) {
        // Qt takes the last row inclusively: growing from 20 to 40 users announces rows 20 to 39.
        // The list may be replaced only between the begin and end calls, so that views never see a
        // row count that was not announced.
        beginInsertRows({}, int(old), int(users.size() - 1));
        users_ = users;
        endInsertRows();
        return;
    }
    // Returning without a signal lets views keep their scroll position and selection when a reload
    // brings the same users.
    if (users == users_) {
        return;
    }
    beginResetModel();
    users_ = users;
    endResetModel();
}

void UserRowsModel::setSortColumn(int column, bool ascending)
{
    if (column == sortColumn_ && ascending == ascending_) {
        return;
    }
    sortColumn_ = column;
    ascending_ = ascending;
    // Announces all headings, because the column that was sorted before has to lose its arrow as
    // well.
    emit headerDataChanged(Qt::Horizontal, 0, int(kColumns.size()) - 1);
}

int UserRowsModel::rowCount(const QModelIndex &parent) const
{
    // Rows of a table have no children, so a valid parent gets 0 here and in columnCount.
    return parent.isValid() ? 0 : int(users_.size());
}

int UserRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(kColumns.size());
}

QVariant UserRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= users_.size()) {
        return {};
    }
    const AdminUser &user = users_.at(index.row());
    if (role == Qt::ToolTipRole && index.column() == emailColumn) {
        return user.email;
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
    case 0:
        return user.fullName();
    case 1:
        return user.email;
    case 2:
        return user.status == AdminUserStatus::active ? QStringLiteral("Active") : QStringLiteral("Disabled");
    case 3:
        return user.roleNames();
    case 4:
        return AppDateFormat::date(user.createdAt);
    case 5:
        // A user who has never logged in has no value here and gets a dash.
        return user.lastLoginAt ? AppDateFormat::full(*user.lastLoginAt) : QStringLiteral("—");
    // The switch column has no text; the table's delegate paints it.
    default:
        return {};
    }
}

QVariant UserRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns.size()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return kColumns.at(section);
    case Qt::DecorationRole:
        // The sort arrow of the sorted column, pointing up while ascending.
        if (section == sortColumn_) {
            return kitGlyph(ascending_ ? KitGlyph::arrowUpward : KitGlyph::arrowDownward);
        }
        return {};
    case Qt::AccessibleTextRole:
        // The sorted heading reads, for example, "Name, sorted ascending", so the order is not
        // told by the arrow alone. The initial sort column of -1 matches no section.
        if (section == sortColumn_) {
            return kColumns.at(section) + (ascending_ ? QStringLiteral(", sorted ascending") : QStringLiteral(", sorted descending"));
        }
        return kColumns.at(section);
    default:
        return {};
    }
}

} // namespace vardek::admin_users
