#pragma once

// The bell's slide-down panel: a modal overlay over the bell's window (a barrier of black at 12 %
// that closes the panel when clicked) holding a white card 360 px wide under the bell, right edges
// aligned. The card lists every loaded notification densely, offers "Mark all read", a close
// button and "View all alerts" (which opens the Alerts tab). It fades in while sliding down over
// 240 ms.

#include "features/notifications/application/notification_controllers.h"
#include "features/notifications/presentation/notification_tile.h"

#include <QPointer>
#include <QWidget>

class QListView;
class QStackedWidget;
class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace vardek {
class AppButton;
template <typename T>
class AsyncValueView;
} // namespace vardek

namespace vardek::state {
class Container;
}

namespace vardek::notifications {

class NotificationSlidePanel;

class NotificationPanelHost : public QWidget {
    Q_OBJECT
public:
    // Covers the window of `anchor` and places the panel under it.
    NotificationPanelHost(QWidget *anchor, state::Container &container);

    NotificationSlidePanel *panel() const { return panel_; }
    // Plays the exit and deletes the host; only the first call counts.
    void closePanel();
    bool isClosing() const { return closing_; }
    // The panel's place in the host (and the window) once it has slid in.
    QRect panelGeometry() const;

signals:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void relayout();
    void setProgress(qreal progress);

    QPointer<QWidget> anchor_;
    NotificationSlidePanel *panel_;
    QRect place_;
    QGraphicsOpacityEffect *opacity_;
    QVariantAnimation *animation_;
    qreal progress_ = 0;
    bool closing_ = false;
};

class NotificationSlidePanel : public QWidget {
    Q_OBJECT
public:
    NotificationSlidePanel(state::Container &container, NotificationPanelHost *host);

    // The card's height for its content, before the maximum applies.
    int preferredHeight(int width) const;

    AppButton *markAllReadButton() const { return markAll_; }
    AppButton *viewAllButton() const { return viewAll_; }
    QWidget *closeButton() const { return close_; }
    QListView *listView() const { return list_; }
    NotificationItemsModel *model() const { return model_; }
    AsyncValueView<NotificationListState> *content() const { return content_; }
    // The caught-up message shown without items.
    QWidget *emptyView() const { return empty_; }

signals:
    void contentChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showList(const NotificationListState &state);
    QCoro::Task<> onTap(AppNotification notification);
    NotificationListController &controller();

    state::Container &container_;
    NotificationPanelHost *host_;
    AppButton *markAll_;
    QWidget *close_;
    AppButton *viewAll_;
    NotificationItemsModel *model_;
    QListView *list_;
    QWidget *listBox_;
    QWidget *empty_;
    QStackedWidget *dataStack_;
    AsyncValueView<NotificationListState> *content_;
};

// Marks every notification read; a failure is not reported (the buttons work again at once).
void markAllReadQuietly(NotificationListController &controller);

// Opens the panel under `anchor` (the bell). The host deletes itself once closed.
NotificationPanelHost *showNotificationSlidePanel(QWidget *anchor, state::Container &container);

} // namespace vardek::notifications
