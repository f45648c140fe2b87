#pragma once

// NotificationBellButton: the bell of every student tab's app bar. It shows the unread count in a
// badge (the number below 10, "9+" from 10 on, nothing at 0), says the count in its tooltip, and
// opens the notification panel under itself after starting a refresh of the list.

#include "features/notifications/presentation/notification_slide_panel.h"

#include <QAbstractButton>
#include <QPointer>

namespace vardek::state {
class Container;
}

namespace vardek::notifications {

class NotificationBellButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit NotificationBellButton(state::Container &container, QWidget *parent = nullptr);

    int unreadCount() const { return count_; }
    // The badge's text; empty when no badge shows.
    QString badgeLabel() const;
    // The panel opened last, while it is open.
    NotificationPanelHost *openPanel() const { return panel_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setCount(int count);
    void open();

    state::Container &container_;
    int count_ = 0;
    bool hovered_ = false;
    QPointer<NotificationPanelHost> panel_;
};

} // namespace vardek::notifications
