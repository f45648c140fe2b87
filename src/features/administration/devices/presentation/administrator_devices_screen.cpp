/*
 * Runs a two-stage screen: searching for a user, then managing that user's devices. Typed text
 * becomes a query after a pause, the query's lookup fills the result cards, and a tapped card
 * stores the user and switches to a device list built for that user. Each list the provider
 * delivers passes through showDevices, which keeps it in devices_ for the row rendering and for
 * later sorting. Log out and reset ask first, call the repository, then invalidate the provider so
 * that the list is read again. The selection must be set before the device list is built, and the
 * widget pointers must be cleared when it is left.
 */
#include "features/administration/devices/presentation/administrator_devices_screen.h"

#include "core/async/clock.h"
#include "core/async/clock_provider.h"
#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/brand/app_user_avatar.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/buttons/app_pressable.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_async.h"
#include "core/widgets/fields/search_field.h"
#include "core/widgets/menus/menu_button.h"
#include "core/widgets/menus/menu_popup.h"
#include "core/widgets/pages/page_app_bar.h"
#include "core/widgets/pages/page_header.h"
#include "core/widgets/panels/panel.h"
#include "features/administration/devices/application/admin_devices_providers.h"
#include "features/administration/devices/presentation/admin_device_tile.h"
#include "features/administration/shared/presentation/admin_app_bar_actions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vardek::admin_devices {

using namespace std::chrono_literals;

namespace {

// A small rounded badge with a number.
class CountBadge : public QLabel {
public:
    CountBadge(qsizetype count, QWidget *parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("devices-count-badge"));
        setAlignment(Qt::AlignCenter);
        setFont(AppTheme::ui(12, 700).font);
        setCount(count);
    }

    // The width is the text plus 14 px, but at least 22: a text 6 px wide gives 22, one 20 px wide
    // gives 34. The font must be set before this runs, since the measure depends on it.
    void setCount(qsizetype count)
    {
        setText(QString::number(count));
        setMinimumWidth(std::max(22, fontMetrics().horizontalAdvance(text()) + 14));
        setFixedHeight(22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::colorScheme().primaryContainer);
        // Half the height as radius makes a circle at the minimum width of 22 and a pill when the
        // number is wider.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.setPen(AppTheme::colorScheme().onPrimaryContainer);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The kit's 40 px user avatar with the first character of a first name ("?" when empty).
AppUserAvatar *initialAvatar(const admin_users::AdminUser &user, QWidget *parent)
{
    auto *avatar = new AppUserAvatar(user.firstName, 40, parent);
    avatar->setFixedSize(40, 40);
    return avatar;
}

// The text's own width is ignored by the layout, so a long name or e-mail takes the room that is
// left and does not force the row wider.
QLabel *oneLine(const QString &text, const AppTextStyle &style, QWidget *parent)
{
    QLabel *label = styledLabel(text, style, parent);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// One user found: avatar, full name, e-mail and "Manage"; the whole card opens the user.
QWidget *userResultCard(const admin_users::AdminUser &user, std::function<void()> onTap, QWidget *parent)
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(initialAvatar(user, content));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(oneLine(user.fullName(), AppTheme::ui(15, 700), content));
    texts->addWidget(oneLine(user.email, AppTheme::ui(13, 400, AppTheme::colorScheme().onSurfaceVariant), content));
    row->addLayout(texts, 1);
    row->addWidget(styledLabel(QStringLiteral("Manage"), AppTheme::ui(14, 600, AppTheme::colorScheme().primary), content));
    auto *card = new AppPressable(new AppPanel(content), std::move(onTap), parent);
    card->setObjectName(QStringLiteral("devices-user-") + user.id);
    return card;
}

// Callers pass 0, 40 or 80 ms by position, so the blocks of a page come in one after another from
// the top.
FadeSlideIn *entering(QWidget *child, int delayMs, QWidget *parent)
{
    auto *motion = new FadeSlideIn(child, parent);
    motion->setDelay(delayMs);
    return motion;
}

AppTextStyle usageStyle()
{
    return AppTheme::ui(13, 500, AppTheme::colorScheme().onSurfaceVariant);
}

AppTextStyle sortLabelStyle()
{
    return AppTheme::ui(13, 600, AppTheme::colorScheme().onSurfaceVariant);
}

// The content is resized with the viewport, which lets it follow the window's width; with the
// horizontal bar off, anything wider would be out of reach. The scroll area takes ownership of the
// content.
QScrollArea *stageScroll(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

// Hidden at once and deleted from the event loop: the press that asked for it (a card, "Load
// more", the back button) may still be running inside it.
void discard(QWidget *widget)
{
    if (widget) {
        widget->hide();
        widget->deleteLater();
    }
}

// Taking an item out of a layout hands it to the caller, and deleting it does not delete its
// widget, so the two are released separately. Widgets inside a nested layout would not be reached;
// the layouts cleared here hold their widgets directly.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        discard(item->widget());
        delete item;
    }
}

} // namespace

AdministratorDevicesScreen::AdministratorDevicesScreen(state::Container &container, QWidget *parent)
    : QWidget(parent), container_(container)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    appBar_ = new AppPageAppBar(this);
    appBar_->setAutomaticallyImplyLeading(false);
    appBar_->setActions({new admin_shared::LogoutAction(container, appBar_)});
    page->addWidget(appBar_);
    stages_ = new QStackedWidget(this);
    page->addWidget(stages_, 1);

    // The order of the two addWidget calls fixes the stage numbers: 0 is the search and 1 is the
    // devices, as selectUser and clearSelection use them.
    stages_->addWidget(stageScroll(buildSearch(), stages_));

    // The device stage: rebuilt for each selected user.
    auto *deviceContent = new QWidget;
    deviceHost_ = new QVBoxLayout(deviceContent);
    deviceHost_->setContentsMargins(24, 8, 24, 24);
    stages_->addWidget(stageScroll(deviceContent, stages_));

    // Comes last because it needs findUser_ and resultsHost_, which buildSearch creates.
    buildResults();
}

QWidget *AdministratorDevicesScreen::buildSearch()
{
    // The search stage: the header, the search field, then the state of the query.
    auto *searchContent = new QWidget;
    auto *searchColumn = new QVBoxLayout(searchContent);
    searchColumn->setContentsMargins(24, 8, 24, 24);
    searchColumn->setSpacing(16);
    auto *header = new AppPageHeader(QStringLiteral("Devices"));
    header->setSubtitle(QStringLiteral("Find a user to view, sign out, or reset their registered devices."));
    searchColumn->addWidget(entering(header, 0, searchContent));
    search_ = new AppSearchField(QStringLiteral("Search by name or email…"), false);
    search_->setMaximumWidth(440);
    search_->setObjectName(QStringLiteral("devices-search"));
    connect(search_, &AppSearchField::textChanged, this, [this](const QString &text) { onSearchChanged(text); });
    auto *searchRow = new QWidget;
    auto *searchLine = new QHBoxLayout(searchRow);
    searchLine->setContentsMargins(0, 0, 0, 0);
    searchLine->addWidget(search_, 1);
    searchLine->addStretch(0);
    searchColumn->addWidget(entering(searchRow, 40, searchContent));
    auto *results = new QWidget;
    resultsHost_ = new QVBoxLayout(results);
    resultsHost_->setContentsMargins(0, 0, 0, 0);
    auto *findUser = new EmptyStateView(QStringLiteral("Find a user"),
                                        QStringLiteral("Search for a user to view and manage their registered devices."));
    findUser->setIllustration(QStringLiteral("assets/illustrations/empty_devices.svg"));
    findUser->setObjectName(QStringLiteral("devices-find-user"));
    findUser_ = findUser;
    resultsHost_->addWidget(findUser_);
    searchColumn->addWidget(entering(results, 80, searchContent));
    searchColumn->addStretch(1);
    return searchContent;
}

QString AdministratorDevicesScreen::deviceSortLabel() const
{
    return sort_.label();
}

AdministratorDevicesScreen::~AdministratorDevicesScreen() = default;

// Depends on selected_ alone, so callers change the selection first and then set the bar's title
// from here.
QString AdministratorDevicesScreen::appBarTitle() const
{
    return selected_ ? QStringLiteral("User devices") : QString();
}

// Gives the tiles in their displayed order. The rows also hold dividers, three devices making five
// items, and the cast skips those. Tiles already discarded are not returned, because clearLayout
// takes them out of the layout at once even though their deletion waits.
QList<AdminDeviceTile *> AdministratorDevicesScreen::deviceTiles() const
{
    QList<AdminDeviceTile *> tiles;
    if (deviceRows_) {
        for (int i = 0; i < deviceRows_->count(); ++i) {
            if (auto *tile = qobject_cast<AdminDeviceTile *>(deviceRows_->itemAt(i)->widget())) {
                tiles.append(tile);
            }
        }
    }
    return tiles;
}

// Waits 400 ms before the text becomes the query, and stores the scheduled call in debounce_,
// replacing the one held before. Outer spaces are dropped, so " anna " searches for "anna" and
// spaces alone bring back the "Find a user" prompt.
void AdministratorDevicesScreen::onSearchChanged(const QString &text)
{
    Clock *clock = container_.read(clockProvider);
    // The scheduled call can come after the screen is gone, so it holds a guarded pointer that
    // turns null then.
    QPointer<AdministratorDevicesScreen> self(this);
    debounce_ = clock->schedule(400ms, [self, text] {
        if (self) {
            self->query_ = text.trimmed();
            self->buildResults();
        }
    });
}

// Replaces the view of the search results to match query_. An empty query shows only the prompt.
// With a user selected no lookup is started: a delayed search may still arrive after a card was
// tapped, and its text then waits in query_ until clearSelection calls this again.
void AdministratorDevicesScreen::buildResults()
{
    // The lookup of the earlier query is released with its view.
    discard(resultsView_);
    resultsView_ = nullptr;
    findUser_->setVisible(query_.isEmpty());
    if (query_.isEmpty() || selected_) {
        return;
    }
    auto *data = new QWidget;
    auto *column = new QVBoxLayout(data);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The handlers below capture this copy, so retry and "Load more" address the lookup this view
    // shows, even after query_ has changed.
    const QString query = query_;
    auto *view = new AsyncValueView<UserLookupState>(data, [this, column, query](const UserLookupState &lookup) {
        // The builder can run again for the same view, for example when more users have been
        // loaded, so it empties the column before filling it.
        clearLayout(column);
        if (lookup.items.isEmpty()) {
            auto *none = new EmptyStateView(QStringLiteral("No users found"), QStringLiteral("No users match this search."));
            none->setIllustration(QStringLiteral("assets/illustrations/empty_users.svg"));
            none->setObjectName(QStringLiteral("devices-no-users"));
            column->addWidget(none);
            return;
        }
        auto *heading = new QWidget;
        heading->setObjectName(QStringLiteral("devices-results-heading"));
        auto *headingRow = new QHBoxLayout(heading);
        headingRow->setContentsMargins(0, 0, 0, 0);
        headingRow->setSpacing(8);
        headingRow->addWidget(styledLabel(QStringLiteral("Results"), AppTheme::ui(16, 700), heading));
        // Counts the users loaded so far; while "Load more" is offered, there are further matches
        // beyond this number.
        headingRow->addWidget(new CountBadge(lookup.items.size(), heading));
        headingRow->addStretch(1);
        column->addWidget(heading);
        QPointer<AdministratorDevicesScreen> self(this);
        for (const admin_users::AdminUser &user : lookup.items) {
            // Each card's handler owns a copy of its user, since the lookup state passed to the
            // builder is only borrowed for the call.
            column->addWidget(userResultCard(user, [self, user] {
                if (self) {
                    self->selectUser(user);
                }
            }, nullptr));
        }
        if (lookup.hasMore()) {
            auto *more = new admin_shared::LoadMoreButton(
                [self, query] {
                    if (self) {
                        state::notifierOf(self->container_, adminUserLookupProvider(query)).loadMore();
                    }
                },
                lookup.loadingMore);
            more->setObjectName(QStringLiteral("devices-load-more"));
            column->addWidget(more, 0, Qt::AlignHCenter);
        }
    });
    view->setObjectName(QStringLiteral("devices-results"));
    view->setRetryEnabled(true);
    connect(view, &AsyncValueViewBase::retryRequested, this, [this, query] {
        container_.invalidate(adminUserLookupProvider(query));
    });
    resultsView_ = view;
    resultsHost_->addWidget(view);
    // Bound last, so that a value delivered at once finds the view already in the layout and its
    // retry handler connected.
    view->bindTo(container_, adminUserLookupProvider(query));
}

// Stores the user first, because the title and buildDeviceList both read selected_. The argument
// may belong to the handler of a card inside the results view; deferred deletion in discard keeps
// it valid until this call has returned.
void AdministratorDevicesScreen::selectUser(const admin_users::AdminUser &user)
{
    selected_ = user;
    // Leaving the search stage releases the lookup; returning reads it again.
    discard(resultsView_);
    resultsView_ = nullptr;
    appBar_->setTitleText(appBarTitle());
    stages_->setCurrentIndex(1);
    buildDeviceList();
}

// Returns to the search stage. The widgets are deleted later by the event loop, so the pointers to
// them are cleared here; showDevices and renderDeviceRows test such pointers and do nothing when
// they are null. The selection is reset before buildResults, which would otherwise return early.
// query_ is kept, so the earlier search comes back, and so is sort_, which then applies to the
// next user as well.
void AdministratorDevicesScreen::clearSelection()
{
    selected_.reset();
    devices_.reset();
    clearLayout(deviceHost_);
    devicesView_ = nullptr;
    usage_ = nullptr;
    resetAll_ = nullptr;
    noDevices_ = nullptr;
    devicePanel_ = nullptr;
    deviceCount_ = nullptr;
    sortLabel_ = nullptr;
    deviceRows_ = nullptr;
    appBar_->setTitleText(appBarTitle());
    stages_->setCurrentIndex(0);
    buildResults();
}

// Sorts the list already held in devices_ without asking the service again. Without a device stage
// or a delivered list, only sort_ changes and the next rendering uses it.
void AdministratorDevicesScreen::toggleSort(DeviceSortField field)
{
    sort_ = sort_.toggled(field);
    if (sortLabel_) {
        setStyledText(sortLabel_, deviceSortLabel(), sortLabelStyle());
    }
    renderDeviceRows();
}

// Builds the whole device stage for the selected user, which must be set. The usage line, count
// and rows start empty and are filled by showDevices. Dropping devices_ first keeps a sort change
// from drawing the previous user's devices into the new rows before the new list arrives.
void AdministratorDevicesScreen::buildDeviceList()
{
    clearLayout(deviceHost_);
    devices_.reset();
    const admin_users::AdminUser user = *selected_;

    auto *data = new QWidget;
    auto *column = new QVBoxLayout(data);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // The user's header: back, avatar, name, e-mail, usage line and "Reset all".
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("devices-user-header"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    auto *back = new AppButton(QString(), AppButtonVariant::tertiary, [this] { clearSelection(); }, header);
    back->setObjectName(QStringLiteral("devices-back"));
    back->setIcon(QIcon(QStringLiteral(":/admin_devices/arrow_back.svg")));
    back->setToolTip(QStringLiteral("Back to search"));
    back->setAccessibleName(QStringLiteral("Back to search"));
    headerRow->addWidget(back);
    headerRow->addWidget(initialAvatar(user, header));
    auto *who = new QVBoxLayout;
    who->setSpacing(2);
    QLabel *name = oneLine(user.fullName(), AppTheme::ui(18, 700), header);
    name->setObjectName(QStringLiteral("devices-user"));
    who->addWidget(name);
    who->addWidget(oneLine(user.email, AppTheme::ui(13, 400, AppTheme::colorScheme().onSurfaceVariant), header));
    usage_ = oneLine(QString(), usageStyle(), header);
    usage_->setObjectName(QStringLiteral("devices-usage"));
    who->addWidget(usage_);
    headerRow->addLayout(who, 1);
    resetAll_ = new AppButton(QStringLiteral("Reset all"), AppButtonVariant::secondary, [this] { confirmReset(); }, header);
    resetAll_->setObjectName(QStringLiteral("devices-reset-all"));
    resetAll_->setIcon(QIcon(QStringLiteral(":/admin_devices/restart.svg")));
    headerRow->addWidget(resetAll_, 0, Qt::AlignVCenter);
    column->addWidget(entering(header, 0, data));

    // The body: "No devices", or the panel of devices with its count and sort menu.
    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    auto *none = new EmptyStateView(QStringLiteral("No devices"), QStringLiteral("This user has no registered devices."), body);
    none->setIllustration(QStringLiteral("assets/illustrations/empty_devices.svg"));
    none->setObjectName(QStringLiteral("devices-none"));
    noDevices_ = none;
    bodyColumn->addWidget(none);
    auto *panelHeader = new QWidget;
    auto *panelHeaderRow = new QHBoxLayout(panelHeader);
    panelHeaderRow->setContentsMargins(0, 0, 0, 0);
    panelHeaderRow->setSpacing(8);
    panelHeaderRow->addWidget(styledLabel(QStringLiteral("Registered devices"), AppTheme::ui(15, 700), panelHeader));
    auto *count = new CountBadge(0, panelHeader);
    deviceCount_ = count;
    panelHeaderRow->addWidget(count);
    panelHeaderRow->addStretch(1);
    auto *sortFace = new QWidget;
    auto *sortRow = new QHBoxLayout(sortFace);
    sortRow->setContentsMargins(8, 4, 8, 4);
    sortRow->setSpacing(6);
    auto *sortIcon = new QLabel(sortFace);
    sortIcon->setPixmap(tintedPixmap(QIcon(QStringLiteral(":/admin_devices/sort.svg")), 18,
                                     AppTheme::colorScheme().onSurfaceVariant, devicePixelRatioF()));
    sortRow->addWidget(sortIcon);
    sortLabel_ = styledLabel(deviceSortLabel(), sortLabelStyle(), sortFace);
    sortLabel_->setObjectName(QStringLiteral("devices-sort-label"));
    sortRow->addWidget(sortLabel_);
    QPointer<AdministratorDevicesScreen> self(this);
    auto *sortMenu = new AppPopupMenuButton(
        [] {
            QList<AppMenuEntry *> entries;
            for (DeviceSortField field : {DeviceSortField::lastSeen, DeviceSortField::registered, DeviceSortField::name,
                                          DeviceSortField::platform}) {
                // The entry carries the field as a number, and the handler below casts it back:
                // "Last seen" is 3, the last member of the enum, though it stands first in the
                // menu. The menu order can therefore change freely, while the number must match a
                // member.
                entries.append(new AppPopupMenuItem(int(field), label(field)));
            }
            return entries;
        },
        [self](const QVariant &value) {
            if (self) {
                // Picking the field that is already active is meaningful: toggled then flips the
                // order.
                self->toggleSort(DeviceSortField(value.toInt()));
            }
        },
        panelHeader);
    sortMenu->setObjectName(QStringLiteral("devices-sort"));
    sortMenu->setTooltip(QStringLiteral("Sort devices"));
    sortMenu->setChild(sortFace);
    panelHeaderRow->addWidget(sortMenu);
    auto *rows = new QWidget;
    deviceRows_ = new QVBoxLayout(rows);
    deviceRows_->setContentsMargins(0, 0, 0, 0);
    deviceRows_->setSpacing(0);
    auto *panel = new AppPanel(rows, body);
    panel->setObjectName(QStringLiteral("devices-panel"));
    panel->setHeader(panelHeader);
    devicePanel_ = panel;
    bodyColumn->addWidget(panel);
    column->addWidget(entering(body, 40, data));
    column->addStretch(1);

    auto *view = new AsyncValueView<QList<AdminDevice>>(data, [this](const QList<AdminDevice> &devices) { showDevices(devices); });
    view->setObjectName(QStringLiteral("devices-of-user"));
    view->setRetryEnabled(true);
    const QString userId = user.id;
    // Retry invalidates the provider of the user this view was built for, whose id the handler
    // holds as its own copy.
    connect(view, &AsyncValueViewBase::retryRequested, this,
            [this, userId] { container_.invalidate(adminUserDevicesProvider(userId)); });
    devicesView_ = view;
    deviceHost_->addWidget(view);
    view->bindTo(container_, adminUserDevicesProvider(userId));
}

// Takes each delivered list, including the one read after a log out or reset, and updates the
// existing widgets in place. A list that arrives after clearSelection is ignored, because the
// widgets it would fill are on their way out.
void AdministratorDevicesScreen::showDevices(const QList<AdminDevice> &devices)
{
    if (!selected_ || !usage_) {
        return;
    }
    devices_ = devices;
    // The user found by the search gives the limit; it is not read again.
    setStyledText(usage_, deviceUsageLine(devices.size(), selected_->isSubjectToDeviceCap(), selected_->maxDevices),
                  usageStyle());
    // An empty list disables "Reset all" and shows the "No devices" view in place of the panel;
    // exactly one of the two is visible.
    resetAll_->setEnabled(!devices.isEmpty());
    noDevices_->setVisible(devices.isEmpty());
    devicePanel_->setVisible(!devices.isEmpty());
    // The cast is unchecked and holds because buildDeviceList assigns nothing but a CountBadge to
    // deviceCount_.
    static_cast<CountBadge *>(deviceCount_)->setCount(devices.size());
    renderDeviceRows();
}

// Draws all rows afresh from devices_ and sort_, for a new list as well as for a new order. Before
// the first list has arrived there is nothing to draw.
void AdministratorDevicesScreen::renderDeviceRows()
{
    if (!deviceRows_ || !devices_) {
        return;
    }
    clearLayout(deviceRows_);
    // Sorts a copy and leaves devices_ in the order delivered, so devices that compare equal fall
    // back to that order whichever sorts were used before.
    const QList<AdminDevice> sorted = sortedDevices(*devices_, sort_);
    QPointer<AdministratorDevicesScreen> self(this);
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const AdminDevice device = sorted.at(i);
        // The divider goes before every row but the first, so no line ends the list.
        if (i > 0) {
            auto *divider = new QFrame;
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::colorScheme().outlineVariant.name()));
            deviceRows_->addWidget(divider);
        }
        // The task returned by confirmLogout is dropped. A QCoro task starts at once and runs on
        // without its Task object, so the coroutine has to guard itself against the screen
        // closing.
        auto *tile = new AdminDeviceTile(device, [self, device] {
            if (self) {
                self->confirmLogout(device);
            }
        });
        tile->setObjectName(QStringLiteral("device-") + device.id);
        deviceRows_->addWidget(tile);
    }
}

// Asks, signs out one device and refreshes the list. The device is taken by value because the tile
// that started this may be deleted while the dialog or request is awaited. Nothing happens while
// another action runs or when no user is selected.
QCoro::Task<> AdministratorDevicesScreen::confirmLogout(AdminDevice device)
{
    if (busy_ || !selected_) {
        co_return;
    }
    QPointer<AdministratorDevicesScreen> self(this);
    // A reference to the container itself, because container_ is a member and cannot be read once
    // the screen is gone. The container must outlive the request.
    state::Container &container = container_;
    // Copied before the first wait, so the message and the request concern the same user even if
    // the selection changes meanwhile.
    const admin_users::AdminUser user = *selected_;
    // An unnamed device is named by its platform's wire value here.
    const QString name = device.label();
    const bool confirmed = co_await showAppConfirmDialog(
        this, QStringLiteral("Log out device?"),
        QStringLiteral("This signs out \"") + name + QStringLiteral("\" for ") + user.fullName()
            + QStringLiteral(". Other devices stay signed in."),
        QStringLiteral("Log out"), QStringLiteral("Cancel"), true);
    // The screen can be closed while the dialog is open, so self is tested before busy_ or any
    // other member is touched.
    if (!confirmed || !self) {
        co_return;
    }
    busy_ = true;
    auto repository = container.read(adminDevicesRepositoryProvider);
    try {
        const QString deviceId = device.id;
        const QString userId = user.id;
        co_await repository->logoutDevice(deviceId, userId);
        // Runs only after the request succeeded, and without testing self: the cached list is out
        // of date even when the screen has closed.
        container.invalidate(adminUserDevicesProvider(userId));
        if (self) {
            AppFeedback::showSuccess(self, QStringLiteral("Logged out ") + name + QLatin1Char('.'));
        }
    } catch (...) {
        // A failure is shown only while the screen exists and ends here, since no one awaits the
        // task. The list is not invalidated in that case when the request itself failed.
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
    }
    // Reached after success and failure alike; otherwise one failed request would block later log
    // outs and resets.
    if (self) {
        self->busy_ = false;
    }
}

// Follows the same steps as confirmLogout for all devices of the user, and shares busy_ with it,
// so neither starts while the other's request is running.
QCoro::Task<> AdministratorDevicesScreen::confirmReset()
{
    if (busy_ || !selected_) {
        co_return;
    }
    QPointer<AdministratorDevicesScreen> self(this);
    state::Container &container = container_;
    const admin_users::AdminUser user = *selected_;
    const bool confirmed = co_await showAppConfirmDialog(
        this, QStringLiteral("Reset devices?"),
        QStringLiteral("This releases every device registered to ") + user.fullName()
            + QStringLiteral(", letting them sign in from new devices up to the account limit."),
        QStringLiteral("Reset"), QStringLiteral("Cancel"), true);
    if (!confirmed || !self) {
        co_return;
    }
    busy_ = true;
    auto repository = container.read(adminDevicesRepositoryProvider);
    try {
        const QString userId = user.id;
        // The number in the message comes from the service's answer and not from the rows on
        // screen, so the two can differ if devices changed since the list was read.
        const qint64 released = co_await repository->resetForUser(userId);
        container.invalidate(adminUserDevicesProvider(userId));
        if (self) {
            AppFeedback::showSuccess(self, QStringLiteral("Released ") + QString::number(released)
                                               + QStringLiteral(" device(s)."));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
    }
    if (self) {
        self->busy_ = false;
    }
}

} // namespace vardek::admin_devices
