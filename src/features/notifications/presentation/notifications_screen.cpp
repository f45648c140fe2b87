/*
 * Builds the Alerts page and connects its widgets to the notification list's controller. State
 * flows one way: the bound async view receives each list state and hands it to the list and its
 * model, while loading, retrying, refreshing and tapping go back as calls on the controller. Width
 * is handled in two places, since the app bar action picks its form from the window's width and
 * the list's padding is recomputed from the list's own size. The model and list are created before
 * the binding because its callback dereferences both.
 */
#include "features/notifications/presentation/notifications_screen.h"

#include "core/widgets/buttons/app_button.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/pages/page_header.h"
#include "core/widgets/pages/page_padding.h"
#include "core/widgets/lists/paginated_list_view.h"
#include "core/widgets/feedback/state_views_async.h"
#include "features/notifications/application/notification_providers.h"
#include "features/notifications/application/notification_target.h"
#include "features/notifications/presentation/notification_icon_button.h"
#include "features/notifications/presentation/notification_slide_panel.h"
#include "features/notifications/presentation/notification_tap.h"
#include "features/shell/presentation/student_page_app_bar.h"

#include <QEvent>
#include <QListView>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace vardek::notifications {

namespace {
constexpr int textActionMinWindowWidth = 600;
} // namespace

// Both buttons exist from the start and run the same callback; later layouts only switch which one
// is visible.
MarkAllReadAction::MarkAllReadAction(std::function<void()> onPressed, QWidget *parent) : QWidget(parent)
{
    text_ = new AppButton(QStringLiteral("Mark all read"), AppButtonVariant::tertiary, onPressed, this);
    icon_ = notificationIconButton(QStringLiteral(":/notifications/done_all.svg"), QStringLiteral("Mark all read"), this);
    connect(icon_, &QToolButton::clicked, this, [onPressed] { onPressed(); });
    icon_->hide();
}

bool MarkAllReadAction::showsText() const
{
    // The window's width decides, not this widget's own: 600 shows the text, 599 the icon.
    return window()->width() >= textActionMinWindowWidth;
}

QSize MarkAllReadAction::sizeHint() const
{
    return showsText() ? text_->sizeHint() : icon_->size();
}

// Shows one form and centres it in the space given.
void MarkAllReadAction::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool text = showsText();
    text_->setVisible(text);
    icon_->setVisible(!text);
    QWidget *shown = text ? static_cast<QWidget *>(text_) : icon_;
    // Bounding by the available size keeps the centring offsets from going negative. A 100 px
    // button in a 120 px slot sits at x = 10; in an 80 px slot it shrinks to 80 and sits at 0.
    const QSize size = shown->sizeHint().boundedTo(this->size());
    shown->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
}

NotificationsScreen::NotificationsScreen(state::Container &container, QWidget *parent)
    : QWidget(parent), container_(container)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The controller is looked up when the button is pressed, not captured here.
    markAllRead_ = new MarkAllReadAction([this] { markAllReadQuietly(controller()); });
    appBar_ = new shell::StudentPageAppBar(container_, {markAllRead_}, this);
    column->addWidget(appBar_);

    // The false here and in the delegate below must agree: the model then supplies the full time
    // and course title that the normal layout has room for.
    model_ = new NotificationItemsModel(
        [](const AppNotification &n, int role) { return notificationItemData(n, role, false); }, this);
    list_ = new PaginatedListView;
    list_->setModel(model_);
    list_->setItemDelegate(new NotificationTile(false, list_));
    // Each card keeps its own space below it.
    list_->setSeparatorBuilder([](int) { return std::optional<ListSeparator>(ListSeparator{.height = 0}); });
    list_->listView()->viewport()->setCursor(Qt::PointingHandCursor);
    list_->setEmptyState(QStringLiteral("You're all caught up"),
                         QStringLiteral("No notifications yet. Important updates will show up here."),
                         QStringLiteral("assets/illustrations/empty_alerts.svg"));
    auto *header = new AppPageHeader(QStringLiteral("Alerts"));
    header->setSubtitle(QStringLiteral("Course updates, grading, and account notices."));
    header->setInsets(QMargins(0, 8, 0, 24));
    auto *headerBox = new QWidget;
    auto *headerColumn = new QVBoxLayout(headerBox);
    headerColumn->setContentsMargins(0, 0, 0, 16);
    headerColumn->addWidget(header);
    auto *entrance = new FadeSlideIn(headerBox);
    entrance->setDelay(0);
    entrance->setDuration(220);
    list_->setHeader(entrance);
    // These two concern further pages of a list already on screen; the retry of the surrounding
    // async view, connected below, refreshes the whole list instead.
    connect(list_, &PaginatedListView::loadMoreRequested, this, [this] { controller().loadMore(); });
    connect(list_, &PaginatedListView::retryRequested, this, [this] { controller().retryLoadMore(); });
    // The row is turned into a notification at once, so a later change of the model cannot make
    // the tap act on another row.
    connect(list_, &PaginatedListView::itemActivated, this, [this](int row) { onTap(model_->item(row)); });

    content_ = new AsyncValueView<NotificationListState>(list_, [this](const NotificationListState &s) {
        showPagedState(*list_, *model_, s);
    });
    content_->setRetryEnabled(true);
    connect(content_, &AsyncValueViewBase::retryRequested, this, [this] { controller().refresh(); });
    content_->bindTo(container_, notificationListControllerProvider);
    column->addWidget(content_, 1);
    // The filter catches later size changes; the direct call after it sets a first padding before
    // any event arrives.
    list_->installEventFilter(this);
    updateForWidth();

    // The desktop's pull-to-refresh.
    auto *reload = new QShortcut(QKeySequence::Refresh, this);
    connect(reload, &QShortcut::activated, this, [this] { controller().refresh(); });
}

// Resolved through the container on each call, so the screen stores no controller reference that
// could go stale.
NotificationListController &NotificationsScreen::controller()
{
    return state::notifierOf(container_, notificationListControllerProvider);
}

void NotificationsScreen::updateForWidth()
{
    const QWidget *window = list_->window();
    const QMargins padding =
        pageScrollPadding(list_->width(), window ? window->width() : list_->width()).toMargins();
    // Setting the padding only when it differs spares the list a needless layout on resizes that
    // leave the margins alone.
    if (padding != list_->padding()) {
        list_->setPadding(padding);
    }
}

bool NotificationsScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The list is laid out inside the body's stack after the screen itself: its own size counts.
    if (watched == list_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        updateForWidth();
    }
    // The event is only observed, and still goes on to the list.
    return QWidget::eventFilter(watched, event);
}

// The notification is taken by value because the coroutine outlives the signal that started it.
QCoro::Task<> NotificationsScreen::onTap(AppNotification notification)
{
    // Taken before the wait: the screen may be destroyed during it, and after resuming the code
    // uses only locals and parameters, not members. A false answer means the screen is gone, so
    // nothing is opened.
    state::Container &container = container_;
    QPointer<QWidget> view(this);
    if (co_await markTappedRead(view, controller(), notification)) {
        openNotificationTarget(container, notification);
    }
}

} // namespace vardek::notifications
