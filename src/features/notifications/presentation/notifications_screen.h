#pragma once

// NotificationsScreen: the Alerts tab of the student shell. Under the student app bar (with "Mark
// all read": a text button from a 600 px window, an icon button below) the paged list of
// notifications, headed by "Alerts"; a tap marks an unread notification read and opens what it
// names.

#include "features/notifications/application/notification_controllers.h"
#include "features/notifications/presentation/notification_tile.h"

#include <QWidget>

#include <functional>

class QToolButton;

namespace vardek {
class AppButton;
class PaginatedListView;
template <typename T>
class AsyncValueView;
} // namespace vardek

namespace vardek::state {
class Container;
}

namespace vardek::shell {
class StudentPageAppBar;
}

namespace vardek::notifications {

// "Mark all read" in the app bar: the text button in a window 600 px wide or more, the done-all
// icon button in a narrower one. The form follows the window's width each time the bar lays it out.
class MarkAllReadAction : public QWidget {
    Q_OBJECT
public:
    MarkAllReadAction(std::function<void()> onPressed, QWidget *parent = nullptr);

    AppButton *textButton() const { return text_; }
    QToolButton *iconButton() const { return icon_; }
    bool showsText() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    AppButton *text_;
    QToolButton *icon_;
};

class NotificationsScreen : public QWidget {
    Q_OBJECT
public:
    explicit NotificationsScreen(state::Container &container, QWidget *parent = nullptr);

    shell::StudentPageAppBar *appBar() const { return appBar_; }
    MarkAllReadAction *markAllRead() const { return markAllRead_; }
    AsyncValueView<NotificationListState> *content() const { return content_; }
    PaginatedListView *list() const { return list_; }
    NotificationItemsModel *model() const { return model_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateForWidth();
    QCoro::Task<> onTap(AppNotification notification);
    NotificationListController &controller();

    state::Container &container_;
    shell::StudentPageAppBar *appBar_;
    MarkAllReadAction *markAllRead_;
    NotificationItemsModel *model_;
    PaginatedListView *list_;
    AsyncValueView<NotificationListState> *content_;
};

} // namespace vardek::notifications
