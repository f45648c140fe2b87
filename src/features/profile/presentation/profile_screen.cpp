/*
 * Builds the account page and keeps it in step with two sources. The constructor lays out the
 * fixed skeleton, then binds the session to showUser and the device list to buildDeviceSection.
 * showUser replaces the parts that depend on the user, while buildDeviceSection replaces the list
 * and its texts. The two meet in limit_ and shownDevices_: each stores its own half and draws with
 * the other's latest value, so user and devices may arrive in either order.
 */
#include "features/profile/presentation/profile_screen.h"

#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/state/bind.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_date_format.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/brand/app_user_avatar.h"
#include "core/widgets/feedback/progress_ring.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_async.h"
#include "core/widgets/pages/page_app_bar.h"
#include "core/widgets/pages/page_header.h"
#include "core/widgets/pages/page_padding_scroll_area.h"
#include "core/widgets/pages/workspace_views.h"
#include "core/widgets/panels/panel.h"
#include "features/auth/application/auth_controller.h"
#include "features/profile/application/profile_providers.h"
#include "features/profile/domain/account_rules.h"
#include "features/shell/presentation/account_actions.h"
#include "features/shell/presentation/account_menu.h"
#include "features/shell/presentation/student_page_app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vardek::profile {

namespace {
constexpr int sectionGap = 24;
constexpr double pageMaxWidth = 840;

QWidget *busyIndicator()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 16, 0, 16);
    column->addWidget(new AppLoadingIndicator(AppProgressRing::Size::centred, 0, box), 0, Qt::AlignHCenter);
    return box;
}

// A device without a reported name shows its platform label twice, as the title and again on the
// line below.
QWidget *deviceRow(const RegisteredDevice &device)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 14, 16, 14);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const AppTextStyle small = AppTheme::textStyle(AppTextRole::bodySmall);
    texts->addWidget(styledLabel(deviceTitle(device.deviceName, device.platform),
                                 AppTheme::textStyle(AppTextRole::titleSmall), row));
    texts->addWidget(styledLabel(platformLabel(device.platform), small, row));
    texts->addWidget(styledLabel(QStringLiteral("Last active ") + AppDateFormat::full(device.lastSeenAt), small, row));
    // The stretch gives the texts the spare width, which pushes the "Current" mark to the right
    // edge.
    line->addLayout(texts, 1);
    if (device.isCurrent) {
        line->addWidget(styledLabel(QStringLiteral("Current"), AppTheme::textStyle(AppTextRole::labelMedium).withWeight(600), row));
    }
    return row;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// AccountSettingsRow

AccountSettingsRow::AccountSettingsRow(const QString &title, const QString &subtitle, bool chevron, bool destructive,
                                       QWidget *parent)
    : QAbstractButton(parent), subtitle_(subtitle), chevron_(chevron), destructive_(destructive)
{
    // The title is kept as the button's own text, from which title() and paintEvent read it.
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize AccountSettingsRow::sizeHint() const
{
    const QFontMetrics title(AppTheme::textStyle(AppTextRole::bodyLarge).font);
    int height = 14 + title.height() + 14;
    if (!subtitle_.isEmpty()) {
        height += 2 + QFontMetrics(AppTheme::textStyle(AppTextRole::bodySmall).font).height();
    }
    return {240, std::max(52, height)};
}

void AccountSettingsRow::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    // paintEvent picks the background from hovered_, so a change of the flag needs a repaint to
    // show.
    update();
    QAbstractButton::enterEvent(event);
}

void AccountSettingsRow::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// QAbstractButton draws nothing itself, so background, texts and chevron are all painted here, in
// that order.
void AccountSettingsRow::paintEvent(QPaintEvent *)
{
    const AppColorScheme scheme = AppTheme::colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown() || hovered_) {
        // Pressed takes precedence over hovered and gives the stronger tint.
        painter.fillRect(rect(), AppColorMath::withOpacity(scheme.onSurface, isDown() ? 0.06 : 0.03));
    }
    AppTextStyle titleStyle = AppTheme::textStyle(AppTextRole::bodyLarge);
    if (destructive_) {
        titleStyle = titleStyle.withColor(scheme.error).withWeight(600);
    }
    const AppTextStyle subtitleStyle = AppTheme::textStyle(AppTextRole::bodySmall).withColor(scheme.onSurfaceVariant);
    // The x at which the texts must end. In a row 400 px wide it is 384, or 352 with a chevron (20
    // px of icon and a 12 px gap); as the texts start at 16, they get 368 or 336 px before they
    // are elided.
    const int right = width() - 16 - (chevron_ ? 20 + 12 : 0);
    const QFontMetrics titleMetrics(titleStyle.font);
    const QFontMetrics subtitleMetrics(subtitleStyle.font);
    const int textHeight = titleMetrics.height() + (subtitle_.isEmpty() ? 0 : 2 + subtitleMetrics.height());
    // Title and subtitle are centred as one block: lines of 20 and 16 px make 38, so in a row of
    // 66 px the title starts at 14 and the subtitle at 36.
    int y = (height() - textHeight) / 2;
    painter.setFont(titleStyle.font);
    // A title style without a colour of its own falls back on onSurface; a destructive row has
    // been given the error colour above.
    painter.setPen(titleStyle.color.isValid() ? titleStyle.color : scheme.onSurface);
    painter.drawText(QRect(16, y, right - 16, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(text(), Qt::ElideRight, right - 16));
    if (!subtitle_.isEmpty()) {
        y += titleMetrics.height() + 2;
        painter.setFont(subtitleStyle.font);
        painter.setPen(subtitleStyle.color);
        painter.drawText(QRect(16, y, right - 16, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         subtitleMetrics.elidedText(subtitle_, Qt::ElideRight, right - 16));
    }
    if (chevron_) {
        const QPixmap chevron = tintedPixmap(shell::accountIcon("chevron_right"), 20, scheme.onSurfaceVariant, devicePixelRatioF());
        painter.drawPixmap(width() - 16 - 20, (height() - 20) / 2, chevron);
    }
}

// ---------------------------------------------------------------------------------------------
// ProfileScreen

ProfileScreen::ProfileScreen(state::Container &container, const QString &title, QWidget *parent)
    : QWidget(parent), container_(container), title_(title)
{
    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(0, 0, 0, 0);
    root_->setSpacing(0);

    auto *content = new QWidget;
    column_ = new QVBoxLayout(content);
    // The scroll area's page padding is the only margin of the column.
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    auto *header = new AppPageHeader(title_);
    header->setInsets(QMargins(0, 8, 0, 24));
    column_->addWidget(header);
    // The header and this spacing take positions 0 and 1 of the column. showUser inserts the
    // account header at position 2, so anything added before the groups shifts that index.
    column_->addSpacing(16);

    groups_ = new QWidget;
    groupsColumn_ = new QVBoxLayout(groups_);
    groupsColumn_->setContentsMargins(0, 0, 0, 0);
    groupsColumn_->setSpacing(0);
    column_->addWidget(groups_);
    column_->addSpacing(sectionGap);

    deviceSection_ = new QWidget;
    deviceColumn_ = new QVBoxLayout(deviceSection_);
    deviceColumn_->setContentsMargins(0, 0, 0, 0);
    deviceColumn_->setSpacing(0);
    AppTextStyle countStyle = AppTheme::textStyle(AppTextRole::labelLarge).withColor(AppTheme::colorScheme().onSurfaceVariant);
    deviceCount_ = styledLabel({}, countStyle);
    deviceColumn_->addWidget(new AppSectionLabel(QStringLiteral("Devices"), deviceCount_));
    deviceLimit_ = styledLabel({}, AppTheme::textStyle(AppTextRole::bodySmall));
    deviceLimit_->setWordWrap(true);
    deviceColumn_->addWidget(deviceLimit_);
    // The last fixed item of the section: buildDeviceSection appends the list after it.
    deviceColumn_->addSpacing(12);
    devices_ = new AsyncValueView<QList<RegisteredDevice>>(
        deviceSection_, [this](const QList<RegisteredDevice> &d) { buildDeviceSection(d); });
    devices_->setLoadingView(busyIndicator());
    devices_->setRetryEnabled(true);
    // Invalidating the provider discards its failed result, so that the devices are requested
    // again.
    connect(devices_, &AsyncValueViewBase::retryRequested, this, [this] { container_.invalidate(myDevicesProvider); });
    column_->addWidget(devices_);
    column_->addStretch(1);

    auto *scroll = new ContentScrollArea(content);
    scroll->setMaxWidth(pageMaxWidth);
    scroll->setTop(12);
    root_->addWidget(scroll, 1);

    // The bindings come last because showUser and buildDeviceSection write into the layouts and
    // labels made above.
    state::bind(this, container_, auth::authControllerProvider,
                [this](const state::AsyncValue<auth::AuthState> &session) { showUser(shell::sessionUserOf(session)); });
    devices_->bindTo(container_, myDevicesProvider);
}

// Returns the new row so that the caller can give it an object name.
AccountSettingsRow *ProfileScreen::addRow(AppSettingsGroup *group, const QString &title, const QString &subtitle,
                                          bool chevron, bool destructive, std::function<void()> onClick)
{
    auto *row = new AccountSettingsRow(title, subtitle, chevron, destructive);
    connect(row, &QAbstractButton::clicked, this, [onClick] { onClick(); });
    group->addRow(row);
    return row;
}

// Runs for each session value, with null while nobody is signed in. It can run repeatedly, since
// what it adds is first removed or, for the app bar, kept.
void ProfileScreen::showUser(const auth::AuthenticatedUser *user)
{
    const bool admin = user && user->isAdministrator();
    // The bar is made on the first call and again only when the administrator status changes;
    // other session updates keep the existing one. No user counts as not an administrator and gets
    // the student bar.
    if (!appBar_ || admin != adminBar_) {
        delete appBar_;
        if (admin) {
            appBar_ = new AppPageAppBar;
            appBar_->setAutomaticallyImplyLeading(false);
            appBar_->setActions({new shell::AccountMenu(container_, shell::AccountRole::administrator)});
        } else {
            appBar_ = new shell::StudentPageAppBar(container_);
        }
        adminBar_ = admin;
        // Position 0 keeps the bar above the scroll area, which the constructor has already added.
        root_->insertWidget(0, appBar_);
    }

    delete accountHeader_;
    // Without a user no new header is made, so the pointer must not keep the deleted one, which
    // accountHeader() would hand out.
    accountHeader_ = nullptr;
    if (user) {
        auto *inner = new QWidget;
        auto *line = new QHBoxLayout(inner);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(16);
        line->addWidget(new AppUserAvatar(avatarLetter(user->firstName), 48));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(styledLabel(user->fullName(), AppTheme::textStyle(AppTextRole::titleMedium).withWeight(600)));
        texts->addWidget(styledLabel(user->email, AppTheme::textStyle(AppTextRole::bodyMedium)));
        line->addLayout(texts, 1);
        auto *panel = new AppPanel(inner);
        panel->setPadding(QMargins(16, 16, 16, 16));
        accountHeader_ = panel;
        // Under the page header and its 16 px.
        column_->insertWidget(2, accountHeader_);
    }

    // The groups, rebuilt for this user.
    while (QLayoutItem *item = groupsColumn_->takeAt(0)) {
        // takeAt passes the item to the caller, but an item does not own its widget, so both are
        // deleted. For a spacing widget() is null, and deleting null does nothing.
        delete item->widget();
        delete item;
    }
    // The gap parts the groups from the account header, which exists only with a user.
    groupsColumn_->addSpacing(user ? sectionGap : 0);
    auto *security = new AppSettingsGroup(QStringLiteral("Security"));
    addRow(security, QStringLiteral("Change password"), {}, true, false,
           [this] { container_.read(routerProvider)->push(routes::changePassword); });
    groupsColumn_->addWidget(security);
    groupsColumn_->addSpacing(sectionGap);
    auto *session = new AppSettingsGroup(QStringLiteral("Session"));
    addRow(session, QStringLiteral("Log out"), {}, false, true, [this] { shell::confirmLogout(this, container_); });
    groupsColumn_->addWidget(session);
    // The group is made only if at least one of its rows will be. A user who can read the audit
    // log but is no administrator sees "Audit log" alone.
    if (user && (user->isAdministrator() || user->canReadAudit())) {
        groupsColumn_->addSpacing(sectionGap);
        auto *communication = new AppSettingsGroup(QStringLiteral("Communication"));
        if (user->isAdministrator()) {
            addRow(communication, QStringLiteral("Email templates"), QStringLiteral("Welcome, enrollment, and other messages"),
                   true, false, [this] { container_.read(routerProvider)->push(routes::adminEmailTemplates); })
                ->setObjectName(QStringLiteral("admin-course-emails"));
        }
        if (user->canReadAudit()) {
            addRow(communication, QStringLiteral("Audit log"),
                   QStringLiteral("Sign-ins, role changes, and other security events"), true, false,
                   [this] { container_.read(routerProvider)->push(routes::adminAudit); })
                ->setObjectName(QStringLiteral("admin-audit-log"));
        }
        groupsColumn_->addWidget(communication);
    }

    // The limit has to be set before the rebuild, which reads it. If one device is shown and the
    // new user's limit is 3, the count goes from "1 / 2" to "1 / 3" without a new request.
    limit_ = user ? user->maxDevices : defaultDeviceLimit;
    buildDeviceSection(shownDevices_);
}

void ProfileScreen::buildDeviceSection(const QList<RegisteredDevice> &devices)
{
    // When showUser calls, the argument is shownDevices_ itself; the assignment then changes
    // nothing and the reference stays valid.
    shownDevices_ = devices;
    setStyledText(deviceCount_, deviceCountText(int(devices.size()), limit_),
                  AppTheme::textStyle(AppTextRole::labelLarge).withColor(AppTheme::colorScheme().onSurfaceVariant));
    setStyledText(deviceLimit_, deviceLimitSentence(limit_), AppTheme::textStyle(AppTextRole::bodySmall));
    // Deleting the old list also takes it out of the layout, so the new one lands in the same
    // place at the end. Both branches below set the pointer again.
    delete deviceList_;
    if (devices.isEmpty()) {
        auto *empty = new EmptyStateView(QStringLiteral("No devices yet"), QStringLiteral("No devices are registered to your account."));
        empty->setIcon(kitGlyph(KitGlyph::inbox));
        deviceList_ = empty;
    } else {
        auto *group = new AppSettingsGroup;
        for (const RegisteredDevice &device : devices) {
            group->addRow(deviceRow(device));
        }
        deviceList_ = group;
    }
    deviceColumn_->addWidget(deviceList_);
}

// Finds a row by its exact title, or returns null when this user is not shown it. The pointer
// holds only until the next showUser, which deletes the groups with their rows.
AccountSettingsRow *ProfileScreen::row(const QString &title) const
{
    // The search is recursive, as the rows sit inside the groups and not directly under groups_.
    for (AccountSettingsRow *row : groups_->findChildren<AccountSettingsRow *>()) {
        if (row->title() == title) {
            return row;
        }
    }
    return nullptr;
}

QStringList ProfileScreen::groupTitles() const
{
    QStringList titles;
    for (int i = 0; i < groupsColumn_->count(); ++i) {
        // The gaps between the groups are layout items without a widget; the cast of null gives
        // null and skips them.
        if (auto *group = qobject_cast<AppSettingsGroup *>(groupsColumn_->itemAt(i)->widget())) {
            titles << group->title();
        }
    }
    return titles;
}

} // namespace vardek::profile
