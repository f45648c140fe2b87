/*
 * Paints the table cells that need more than text: the check box with avatar and name, the status
 * pill, and the enable switch. Every cell is painted in the same order, first the row's
 * background, then the column's content, then the line below the row. The user comes from the rows
 * model's list, while the row's state comes from the table itself.
 */
#include "features/administration/users/presentation/user_table_delegate.h"

#include "core/theme/app_theme.h"
#include "core/widgets/buttons/app_switch.h"
#include "core/widgets/lists/data_table.h"
#include "features/administration/users/presentation/user_paint.h"
#include "features/administration/users/presentation/user_rows_model.h"

#include <QPainter>

namespace vardek::admin_users {

namespace {

// Smaller than on the cards; it also sets the height of every row through dataTableRowHeight.
constexpr int avatarSize = 34;

} // namespace

// The table is the parent as well as the source of row states, so the delegate is deleted along
// with the table it points to.
UserTableDelegate::UserTableDelegate(AppDataTable *table) : QStyledItemDelegate(table), table_(table) {}

QSize UserTableDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int height = dataTableRowHeight(avatarSize);
    switch (index.column()) {
    case UserRowsModel::nameColumn:
        // Selection mode widens the column by 30 px, the check box and its gap, so the name keeps
        // its room. Columns in the default case ask for no width of their own.
        return {16 + (selecting_ ? 18 + 12 : 0) + identityWidth, height};
    case UserRowsModel::statusColumn:
        return {96, height};
    case UserRowsModel::switchColumn:
        return {AppSwitch::switchWidth + 24, height};
    default:
        return {0, height};
    }
}

void UserTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const UserRowsModel *>(index.model());
    if (!model || index.row() >= model->users().size()) {
        return;
    }
    const AdminUser &user = model->users().at(index.row());
    const QRect cell = option.rect;
    painter->save();
    // Fills the whole cell first; anything drawn before it would be covered.
    painter->fillRect(cell, dataTableRowColor(table_->rowState(index.row())));
    const QMargins padding = dataTableCellPadding(index.column(), index.model()->columnCount());
    switch (index.column()) {
    case UserRowsModel::nameColumn: {
        int x = cell.left() + 16;
        const int middle = cell.center().y();
        // With the check box the avatar starts 16 + 18 + 12 = 46 px into the cell and the name at
        // 46 + 34 + 10 = 90 px; without it, at 16 and 60 px.
        if (selecting_) {
            paintSelectionBox(painter, QRect(x, middle - 9, 18, 18), selectedIds_.contains(user.id));
            x += 18 + 12;
        }
        paintUserAvatar(painter, QRect(x, middle - avatarSize / 2, avatarSize, avatarSize), user.firstName,
                        option.font);
        x += avatarSize + 10;
        QFont nameFont = AppTheme::textStyle(AppTextRole::bodyMedium).font;
        nameFont.setWeight(QFont::ExtraBold);
        const QFontMetrics metrics(nameFont);
        // Held at 0 when the column is narrower than the avatar and its gaps, so the elided text
        // never gets a negative width.
        const QRect text(x, cell.top(), std::max(0, cell.right() - padding.right() - x), cell.height());
        painter->setFont(nameFont);
        painter->setPen(AppTheme::colorScheme().onSurface);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(user.fullName(), Qt::ElideRight, text.width()));
        break;
    }
    case UserRowsModel::statusColumn: {
        // Relies on userCardBadges returning at least one badge with the status in first place;
        // the others are left out here.
        const QList<UserBadge> status{userCardBadges(user).first()};
        paintUserBadges(painter, status, QPoint(cell.left() + padding.left(), cell.center().y() - userBadgeHeight / 2),
                        cell.right(), option.widget);
        break;
    }
    case UserRowsModel::switchColumn:
        // In selection mode the cell stays blank, as the cards leave out their switch.
        if (!selecting_) {
            AppSwitch::paintSwitch(*painter, cell.marginsRemoved(padding), user.status == AdminUserStatus::active);
        }
        break;
    default:
        break;
    }
    // The line lies on the cell's own last pixel row and is left out under the last user.
    if (index.row() < index.model()->rowCount() - 1) {
        painter->fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), AppTheme::colorScheme().outlineVariant);
    }
    painter->restore();
}

} // namespace vardek::admin_users
