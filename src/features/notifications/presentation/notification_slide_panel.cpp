/*
 * Shows the notifications in a card over the whole window, with a host widget acting as the dimmed
 * barrier and the card as its child. List state from the container goes to the async view, which
 * fills the model or shows the empty message; the card then signals the host to measure and place
 * it again. One progress value from 0 to 1 drives fade, slide and dimming in both directions.
 * Every way of closing ends in closePanel(), and the host is deleted only after the exit has
 * finished.
 */
#include "features/notifications/presentation/notification_slide_panel.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_async.h"
#include "core/widgets/lists/keyboard_list_view.h"
#include "core/widgets/pages/page_overlays.h"
#include "features/notifications/application/notification_providers.h"
#include "features/notifications/application/notification_target.h"
#include "features/notifications/domain/notification_display_rules.h"
#include "features/notifications/presentation/notification_icon_button.h"
#include "features/notifications/presentation/notification_tap.h"
#include "features/notifications/presentation/notification_tile.h"
#include "features/shell/application/shell_tab_providers.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace vardek::notifications {

namespace {
constexpr int transitionMs = 240;
constexpr double cardRadius = 8;
constexpr int compactButtonHeight = 32;

QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    // A plain child widget does not paint its palette background unless this is set, so the line
    // would stay invisible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, AppColors::border);
    line->setPalette(palette);
    return line;
}

AppButton *compactTextButton(const QString &label, std::function<void()> onPressed, QWidget *parent)
{
    auto *button = new AppButton(label, AppButtonVariant::tertiary, std::move(onPressed), parent);
    button->setMinHeight(compactButtonHeight);
    return button;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Host

NotificationPanelHost::NotificationPanelHost(QWidget *anchor, state::Container &container)
    : QWidget(anchor->window()), anchor_(anchor)
{
    setAccessibleName(QStringLiteral("Notifications"));
    setFocusPolicy(Qt::StrongFocus);
    panel_ = new NotificationSlidePanel(container, this);
    // The panel takes ownership of the effect; the host keeps only a pointer for changing the
    // opacity.
    opacity_ = new QGraphicsOpacityEffect(panel_);
    panel_->setGraphicsEffect(opacity_);
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(transitionMs);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setProgress(v.toReal()); });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        // The same animation plays the entry and the exit, so the flag keeps a finished entry from
        // deleting the host.
        if (closing_) {
            emit closed();
            deleteLater();
        }
    });
    connect(panel_, &NotificationSlidePanel::contentChanged, this, &NotificationPanelHost::relayout);
    // The host is a plain child outside any layout, so it must watch its parent to learn about
    // resizes.
    parentWidget()->installEventFilter(this);
    // The panel belongs to the page of its bell, not to the window it covers.
    registerPageOverlay(this, anchor, [this] { closePanel(); });
    setGeometry(parentWidget()->rect());
    // Content set while the panel was being constructed came before the contentChanged connection,
    // so the first placement has to be asked for here.
    relayout();
    raise();
    QWidget::show();
    // Puts keyboard input on the host, where Escape is handled.
    setFocus();
    if (shouldReduceMotion()) {
        setProgress(1);
    } else {
        setProgress(0);
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        animation_->setEasingCurve(QEasingCurve::OutCubic);
        animation_->start();
    }
}

void NotificationPanelHost::closePanel()
{
    if (closing_) {
        return;
    }
    // Set before the exit starts, so a second click or Escape cannot restart it and the finished
    // handler knows to delete the host.
    closing_ = true;
    // During the exit, clicks already reach the window underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (shouldReduceMotion()) {
        hide();
        emit closed();
        deleteLater();
        return;
    }
    animation_->stop();
    // Begins at the progress reached so far: closing at 0.4 of the entry fades out from 0.4
    // instead of jumping to fully open first.
    animation_->setStartValue(progress_);
    animation_->setEndValue(0.0);
    animation_->setEasingCurve(QEasingCurve::InCubic);
    animation_->start();
}

QRect NotificationPanelHost::panelGeometry() const
{
    return place_;
}

void NotificationPanelHost::relayout()
{
    QWidget *window = parentWidget();
    setGeometry(window->rect());
    QRectF anchorRect;
    // A bell that was deleted, hidden or has no width yet cannot be lined up with, so the
    // placement falls back to the window's right side.
    const bool anchored = anchor_ && anchor_->isVisible() && anchor_->width() > 0;
    if (anchored) {
        // The host fills the window from its origin, so window coordinates also serve as host
        // coordinates.
        anchorRect = QRectF(anchor_->mapTo(window, QPoint(0, 0)), QSizeF(anchor_->size()));
    }
    // The window's content starts at its top: no system area above it on the desktop.
    const NotificationPanelPlacement p =
        notificationPanelPlacement(window->width(), window->height(), 0, anchored ? &anchorRect : nullptr);
    // The card is as tall as its content until the maximum applies; beyond that the list scrolls.
    const int height = std::min(panel_->preferredHeight(int(p.width)), int(p.maxHeight));
    place_ = QRect(int(p.left), int(p.top), int(p.width), height);
    panel_->setGeometry(place_);
    // setGeometry() has just put the card at its final place. Applying the current progress again
    // restores the slide offset, so a resize during the animation causes no jump.
    setProgress(progress_);
}

void NotificationPanelHost::setProgress(qreal progress)
{
    progress_ = progress;
    opacity_->setOpacity(progress);
    // Slides down from 12 % of its own height above its place.
    panel_->move(place_.x(), place_.y() + qRound(-0.12 * place_.height() * (1 - progress)));
    update();
}

bool NotificationPanelHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        relayout();
    }
    // The resize is only observed and still reaches the window.
    return QWidget::eventFilter(watched, event);
}

void NotificationPanelHost::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The barrier fades with the card, up to an alpha of 31 out of 255.
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * 0.12 * progress_)));
}

void NotificationPanelHost::mousePressEvent(QMouseEvent *event)
{
    // The panel takes its own clicks; everything else is the barrier.
    event->accept();
    closePanel();
}

void NotificationPanelHost::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        closePanel();
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {
// Takes the task by value so that it lives in this coroutine's frame until it completes. Catching
// everything keeps a failure from travelling into a task that nobody awaits.
QCoro::Task<> ignoringFailure(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}
} // namespace

void markAllReadQuietly(NotificationListController &controller)
{
    // The returned task is dropped on purpose; the coroutine carries on without it.
    ignoringFailure(controller.markAllRead());
}

NotificationPanelHost *showNotificationSlidePanel(QWidget *anchor, state::Container &container)
{
    // The window is the host's parent, so callers do not delete the pointer and should hold it in
    // a QPointer if they keep it.
    return new NotificationPanelHost(anchor, container);
}

// ---------------------------------------------------------------------------------------------
// Panel

NotificationSlidePanel::NotificationSlidePanel(state::Container &container, NotificationPanelHost *host)
    : QWidget(host), container_(container), host_(host)
{
    // Stops clicks on the card's empty areas from reaching the host, which would take them as
    // barrier clicks and close the panel.
    setAttribute(Qt::WA_NoMousePropagation);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 4, 4, 0);
    header->setSpacing(0);
    AppTextStyle titleStyle = AppTheme::textStyle(AppTextRole::titleSmall).withWeight(800);
    auto *title = styledLabel(QStringLiteral("Notifications"), titleStyle, this);
    // Lets the title give way to the two buttons when the window is narrow.
    title->setMinimumWidth(0);
    header->addWidget(title, 1);
    markAll_ = compactTextButton(
        QStringLiteral("Mark all read"),
        [this] { markAllReadQuietly(controller()); },
        this);
    header->addWidget(markAll_);
    close_ = notificationIconButton(QStringLiteral(":/notifications/close.svg"), QStringLiteral("Close"), this);
    connect(static_cast<QToolButton *>(close_), &QToolButton::clicked, host_, &NotificationPanelHost::closePanel);
    header->addWidget(close_);
    column->addLayout(header);
    column->addWidget(divider(this));

    dataStack_ = new QStackedWidget;
    model_ = new NotificationItemsModel(
        [](const AppNotification &n, int role) { return notificationItemData(n, role, true); }, this);
    auto *list = new KeyboardListView;
    // The member has the base type QListView, so the local pointer is kept for the calls that only
    // KeyboardListView has.
    list_ = list;
    list_->setModel(model_);
    list_->setItemDelegate(new NotificationTile(true, list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSpacing(2);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setMouseTracking(true);
    list_->viewport()->setAttribute(Qt::WA_Hover);
    list_->viewport()->setCursor(Qt::PointingHandCursor);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setUniformItemSizes(false);
    list_->setResizeMode(QListView::Adjust);
    list->setFocusRingRadius(12);
    // The row includes the gap below its tile; cutting it off fits the focus ring to the visible
    // card.
    list->setFocusRect([](const QModelIndex &, const QRect &row) { return row.adjusted(0, 0, 0, -NotificationTile::cardGap); });
    connect(list, &KeyboardListView::itemChosen, this,
            [this](const QModelIndex &index) { onTap(model_->item(index.row())); });
    // With the list's 2 px spacing: 8 px around the tiles, 12 below, 4 between them.
    auto *listBox = new QWidget;
    auto *listColumn = new QVBoxLayout(listBox);
    listColumn->setContentsMargins(6, 6, 6, 10);
    listColumn->addWidget(list_);
    listBox_ = listBox;
    dataStack_->addWidget(listBox);

    empty_ = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setContentsMargins(16, 24, 16, 24);
    emptyColumn->setSpacing(0);
    auto *bell = new QLabel(empty_);
    bell->setPixmap(tintedPixmap(QIcon(QStringLiteral(":/notifications/bell_none.svg")), 36,
                                 AppTheme::colorScheme().onSurfaceVariant, devicePixelRatioF()));
    bell->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(bell);
    emptyColumn->addSpacing(8);
    auto *caughtUp = styledLabel(QStringLiteral("You're all caught up"), titleStyle, empty_);
    caughtUp->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(caughtUp);
    emptyColumn->addSpacing(4);
    auto *hint = styledLabel(QStringLiteral("New alerts will show up here."),
                             AppTheme::textStyle(AppTextRole::bodySmall).withColor(AppTheme::colorScheme().onSurfaceVariant),
                             empty_);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    emptyColumn->addWidget(hint);
    dataStack_->addWidget(empty_);

    // Loading and errors are the view's own business, while data goes through showList(), which
    // picks the list or the empty page of the stack.
    content_ = new AsyncValueView<NotificationListState>(dataStack_, [this](const NotificationListState &s) { showList(s); });
    content_->setRetryEnabled(true);
    connect(content_, &AsyncValueViewBase::retryRequested, this, [this] { controller().refresh(); });
    column->addWidget(content_, 1);
    column->addWidget(divider(this));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(8, 4, 8, 8);
    viewAll_ = compactTextButton(
        QStringLiteral("View all alerts"),
        [this] {
            // Fetched before closing begins, so the tab change does not read a member of a panel
            // that is on its way out.
            state::Container &container = container_;
            host_->closePanel();
            state::setState(container, shell::studentShellTabProvider, shell::StudentTab::alerts);
        },
        this);
    footer->addWidget(viewAll_);
    footer->addStretch(1);
    column->addLayout(footer);

    // Bound last because the callback uses the widgets built above. The value is set before the
    // signal, since the host answers by calling preferredHeight(), which reads the state then
    // shown.
    state::bind(content_, container_, notificationListControllerProvider,
                [this](const state::AsyncValue<NotificationListState> &value) {
                    content_->setValue(value);
                    emit contentChanged();
                });
}

NotificationListController &NotificationSlidePanel::controller()
{
    return state::notifierOf(container_, notificationListControllerProvider);
}

void NotificationSlidePanel::showList(const NotificationListState &state)
{
    model_->setItems(state.items);
    // The stack is switched along with the model, as preferredHeight() uses the current page to
    // decide what to measure.
    dataStack_->setCurrentWidget(state.items.isEmpty() ? empty_ : listBox_);
}

int NotificationSlidePanel::preferredHeight(int width) const
{
    int content = 0;
    if (content_->shownState() == AsyncViewState::data && dataStack_->currentWidget() == listBox_) {
        QStyleOptionViewItem option;
        // The width a tile really gets: 12 for the box's side margins and 4 for the list's spacing
        // on both sides, so 360 leaves 344. Tiles that wrap text would be measured wrongly with
        // the full width.
        option.rect = QRect(0, 0, width - 12 - 4, 0);
        content = 6 + 10;
        for (int row = 0; row < model_->rowCount(); ++row) {
            // Each row adds 4 for the spacing above and below it. Three rows of 60 px make 16 + 3
            // * 64 = 208, and the chrome of 82 brings the card to 290.
            content += list_->itemDelegate()->sizeHint(option, model_->index(row)).height() + 4;
        }
    } else if (content_->shownState() == AsyncViewState::data) {
        content = empty_->sizeHint().height();
    } else {
        // Keeps the card from collapsing to a sliver while loading or showing an error.
        content = std::max(160, content_->sizeHint().height());
    }
    // Header, two dividers and footer with their margins, 82 in total; it must follow any change
    // to those margins or the button height.
    const int chrome = 4 + compactButtonHeight + 1 + 1 + 4 + compactButtonHeight + 8;
    return chrome + content;
}

void NotificationSlidePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half pixel inset centres the 1 px outline on whole pixels, keeping it sharp and inside
    // the widget.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);
    painter.setPen(QPen(AppColors::shadow, 1));
    painter.fillPath(card, AppColors::white);
    painter.drawPath(card);
}

QCoro::Task<> NotificationSlidePanel::onTap(AppNotification notification)
{
    // The container and the by-value notification stay usable across the suspension below, even if
    // the panel is deleted meanwhile.
    state::Container &container = container_;
    QPointer<QWidget> view(this);
    // On false the coroutine ends without touching a member, so `this` need not exist any more;
    // only after true is host_ used.
    if (!co_await markTappedRead(view, controller(), notification)) {
        co_return;
    }
    host_->closePanel();
    // Opened after closing has begun, using only locals.
    openNotificationTarget(container, notification);
}

} // namespace vardek::notifications
