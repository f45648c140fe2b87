#pragma once

// NotificationTile: draws one notification as a card in a list view (the Alerts page and the
// bell's panel). Unread cards are tinted with the primary colour and carry a filled dot; read ones
// are white with a ring. Dense (the panel): 12 px padding, two body lines and the contextual time;
// normal (the page): 16 × 14 px padding, four body lines, the full time and the course title.

#include "core/state/paginated_list_controller.h"
#include "features/notifications/domain/app_notification.h"

#include <QStyledItemDelegate>

#include <optional>

namespace vardek::notifications {

// What a tile shows.
struct NotificationTileContent {
    QString title;
    QString body;
    QString time;
    // Only on normal tiles, and only when the metadata names a non-empty course title.
    std::optional<QString> courseTitle;
    bool unread = false;
};
NotificationTileContent notificationTileContent(const AppNotification &notification, bool dense);

// The roles of a notifications model (PagedItemsModel<AppNotification> with notificationItemData).
enum NotificationItemRole {
    notificationTitleRole = Qt::DisplayRole,
    notificationBodyRole = Qt::UserRole + 1,
    notificationTimeRole,
    notificationCourseTitleRole, // empty when none is shown
    notificationUnreadRole,
};
QVariant notificationItemData(const AppNotification &notification, int role, bool dense);

using NotificationItemsModel = PagedItemsModel<AppNotification>;

class NotificationTile : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit NotificationTile(bool dense, QObject *parent = nullptr);

    bool isDense() const { return dense_; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The space under each card.
    static constexpr int cardGap = 10;

private:
    bool dense_;
};

} // namespace vardek::notifications
