/*
 * Sizes and paints one user card straight from the rows model's user list, without going through
 * the model's data roles. The view asks sizeHint for the space and paint then draws into the
 * rectangle it gets; both switch between the wide and the compact layout at the same card width.
 * The switch is only a picture, and its place comes from switchRect, which paint uses too, so a
 * press can be tested against exactly what was drawn. Selection and grid mode are plain state set
 * from outside.
 */
#include "features/administration/users/presentation/user_card_delegate.h"

#include "core/theme/app_colors.h"
#include "core/widgets/buttons/app_switch.h"
#include "features/administration/users/domain/user_list_rules.h"
#include "features/administration/users/presentation/user_paint.h"
#include "features/administration/users/presentation/user_rows_model.h"

#include <QListView>
#include <QPainter>
#include <QPainterPath>

namespace vardek::admin_users {

namespace {

// Also the height of the card's first row: the check box, the chevron and the wide card's switch
// are centred against it.
constexpr int avatarSize = 44;
constexpr int badgeHeight = userBadgeHeight;

} // namespace

AdminUserTile::AdminUserTile(QObject *parent) : QStyledItemDelegate(parent) {}

// Only stores the state and asks for no repaint, so the caller has to update the view for the
// change to show.
void AdminUserTile::setSelection(bool selecting, QStringList selectedIds)
{
    selecting_ = selecting;
    selectedIds_ = std::move(selectedIds);
}

QSize AdminUserTile::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // A list card is as wide as the view; a grid card at most 360 px.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // Leaves 12 px of the viewport free beside the card. Without a view to measure, the widest
    // grid card is assumed.
    const int width = view ? view->viewport()->width() - 12 : maxGridCardWidth;
    if (grid_) {
        const auto *list = qobject_cast<const QListView *>(view);
        // The cell size set on the list decides the card's width when there is one: a cell of 300
        // px gives a card of 288 px. Otherwise the card takes the view's width up to the maximum.
        const QSize cell = list ? list->gridSize() : QSize();
        return {cell.isValid() ? cell.width() - 12 : std::min(width, maxGridCardWidth), gridCardHeight};
    }
    // One row of 44 px plus 12 px above and below; the compact card adds the badge row.
    return {width, width >= wideCardWidth ? 12 + avatarSize + badgeHeight + 12 : 12 + avatarSize + 10 + badgeHeight + 12};
}

QRect AdminUserTile::switchRect(const QRect &cardRect) const
{
    const QRect content = cardRect.adjusted(16, 12, -12, -12);
    // Adding 28 undoes the insets of 16 and 12 px, so the whole card's width is compared. The test
    // must stay the same as in paint, or the switch would be placed for the other layout.
    const bool wide = content.width() + 28 >= wideCardWidth;
    // For a card at x 0 and 360 px wide, content.right() is 347, the chevron starts at 325 and the
    // switch ends 8 px before it, at 317.
    if (wide) {
        // Before the chevron, on the avatar's row.
        const int chevronLeft = content.right() - 22;
        return QRect(chevronLeft - 8 - AppSwitch::switchWidth, content.top() + (avatarSize - AppSwitch::switchHeight) / 2,
                     AppSwitch::switchWidth, AppSwitch::switchHeight);
    }
    // At the end of the badge row.
    return QRect(content.right() + 1 - AppSwitch::switchWidth,
                 content.top() + avatarSize + 10 + (badgeHeight - AppSwitch::switchHeight) / 2, AppSwitch::switchWidth,
                 AppSwitch::switchHeight);
}

void AdminUserTile::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const UserRowsModel *>(index.model());
    // Another kind of model, or a row beyond the list, paints nothing instead of reading past the
    // end.
    if (!model || index.row() >= model->users().size()) {
        return;
    }
    const AdminUser &user = model->users().at(index.row());
    const AppColorScheme &scheme = appColorScheme();
    // Selection goes by user id, not by row, so it stays with the user when the rows change
    // places.
    const bool selected = selecting_ && selectedIds_.contains(user.id);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The half pixel puts the 1 px border on pixel centres, which keeps it sharp under
    // antialiasing.
    const QRectF card = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor border = selected ? scheme.primary : scheme.outline;
    QColor fill = scheme.surface;
    if (selected) {
        border.setAlphaF(0.35);
        fill = scheme.primary;
        fill.setAlphaF(0.06);
    }
    painter->setPen(QPen(border, 1));
    painter->setBrush(fill);
    painter->drawRoundedRect(card, 12, 12);
    // The pressed tint is a second translucent layer, so it shows over both the plain and the
    // selected fill.
    if (option.state & QStyle::State_Sunken) {
        QColor pressed = scheme.primary;
        pressed.setAlphaF(0.05);
        painter->setPen(Qt::NoPen);
        painter->setBrush(pressed);
        painter->drawRoundedRect(card, 12, 12);
    }

    const QRect content = option.rect.adjusted(16, 12, -12, -12);
    const bool wide = content.width() + 28 >= wideCardWidth;
    int x = content.left();
    if (selecting_) {
        paintSelectionBox(painter, QRect(x, content.top() + (avatarSize - 18) / 2, 18, 18), selected);
        x += 18 + (wide ? 6 : 4);
    }
    const QRect avatar(x, content.top(), avatarSize, avatarSize);
    paintUserAvatar(painter, avatar, user.firstName, option.font);
    x = avatar.right() + 1 + 12;

    // The limit for name and e-mail. In selection mode they may run to the content's edge;
    // otherwise they stop 8 px before the switch on a wide card, or before the chevron on a
    // compact one, whose switch sits a row lower.
    int right = content.right();
    const QRect toggle = switchRect(option.rect);
    if (!selecting_) {
        // The chevron of 22 px at the end; on a wide card the enable switch before it.
        const QRect chevron(right - 22, content.top() + (avatarSize - 22) / 2, 22, 22);
        painter->setPen(QPen(scheme.onSurfaceVariant, 2));
        painter->drawPolyline(QPolygon({chevron.center() + QPoint(-3, -6), chevron.center() + QPoint(3, 0),
                                        chevron.center() + QPoint(-3, 6)}));
        right = (wide ? toggle.left() : chevron.left()) - 8;
        AppSwitch::paintSwitch(*painter, toggle, user.status == AdminUserStatus::active);
    }

    QFont nameFont = option.font;
    nameFont.setPixelSize(15);
    nameFont.setWeight(QFont::ExtraBold);
    QFont emailFont = option.font;
    emailFont.setPixelSize(12);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics emailMetrics(emailFont);
    // Never negative, even when a very narrow card leaves no room between avatar and limit.
    const int textWidth = std::max(0, right - x);
    painter->setFont(nameFont);
    painter->setPen(scheme.onSurface);
    painter->drawText(QRect(x, content.top(), textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(user.fullName(), Qt::ElideRight, textWidth));
    painter->setFont(emailFont);
    painter->setPen(scheme.onSurfaceVariant);
    const int emailTop = content.top() + nameMetrics.height();
    painter->drawText(QRect(x, emailTop, textWidth, emailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      emailMetrics.elidedText(user.email, Qt::ElideRight, textWidth));

    const QList<UserBadge> badges = userCardBadges(user);
    // Wide cards put the badges below the e-mail in the text column. Compact ones start them at
    // the content's left edge under the avatar and stop 8 px before the switch, or use the full
    // width when selection mode leaves the switch out.
    if (wide) {
        paintUserBadges(painter, badges, QPoint(x, emailTop + emailMetrics.height() + 8), right, option.widget);
    } else {
        paintUserBadges(painter, badges, QPoint(content.left(), content.top() + avatarSize + 10),
                        selecting_ ? content.right() : toggle.left() - 8, option.widget);
    }
    painter->restore();
}

} // namespace vardek::admin_users
