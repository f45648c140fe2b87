/*
 * Shows one user's workspace in four tabs and runs the administrator's actions on it. The page
 * starts from a given user or reads one by id; build then draws the user and binds the enrolment
 * and device lists to the methods that render them. The actions are coroutines: most ask in a
 * dialog, set busy_, send a request, and then either store the returned user in user_ or
 * invalidate a provider so that its list is read again. The page can close during a wait, so they
 * hold a QPointer to it and test that before they touch members again.
 */
#include "features/administration/users/presentation/admin_user_detail_screen.h"

#include "core/async/clock_provider.h"
#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/router/router.h"
#include "core/router/router_provider.h"
#include "core/state/bind.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_tones.h"
#include "core/utils/app_date_format.h"
#include "core/utils/validators.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/brand/app_user_avatar.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/buttons/app_quiet_link.h"
#include "core/widgets/buttons/app_switch.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/progress_ring.h"
#include "core/widgets/feedback/status_pill.h"
#include "core/widgets/menus/menu_button.h"
#include "core/widgets/navigation/app_tabs.h"
#include "core/widgets/navigation/breadcrumb.h"
#include "core/widgets/pages/page_app_bar.h"
#include "core/widgets/pages/workspace_views.h"
#include "core/widgets/panels/panel.h"
#include "features/administration/devices/application/admin_devices_providers.h"
#include "features/administration/enrollments/application/admin_enrollment_providers.h"
#include "features/administration/enrollments/application/enroll_run.h"
#include "features/administration/enrollments/presentation/access_duration_dialog.h"
#include "features/administration/enrollments/presentation/enroll_course_dialog.h"
#include "features/administration/shared/presentation/admin_app_bar_actions.h"
#include "features/administration/users/application/admin_users_providers.h"
#include "features/administration/users/application/user_workspace_actions.h"
#include "features/administration/users/domain/user_workspace_rules.h"
#include "features/administration/users/presentation/admin_user_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vardek::admin_users {

namespace {

// Deleting a layout item does not delete the widget it manages, so both are deleted here; a spacer
// has a null widget, for which delete does nothing. Widgets inside a nested layout would be left
// behind, so use it on flat layouts. The widgets are gone on return, and pointers kept to them are
// then invalid.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

QColor secondaryText()
{
    return AppTheme::colorScheme().onSurfaceVariant;
}

PillTone pillTone(IdentityTone tone)
{
    switch (tone) {
    case IdentityTone::success:
        return PillTone::success;
    case IdentityTone::critical:
        return PillTone::critical;
    case IdentityTone::brand:
        return PillTone::brand;
    case IdentityTone::warning:
        return PillTone::warning;
    case IdentityTone::neutral:
        break;
    }
    // Neutral leaves the switch to share this return with any value outside the enumeration.
    return PillTone::neutral;
}

// A row of the workspace: the title (one line) over the subtitle (two lines at most, secondary
// colour), the trailing view at the right end, 12 px above and below.
QWidget *actionRow(const QString &title, const QString &subtitle, QWidget *trailing, QWidget *parent,
                   QLabel **titleOut = nullptr, QLabel **subtitleOut = nullptr)
{
    // The row owns both labels. The out pointers let a caller keep them to change the texts later,
    // as the device limit and account rows do; other callers leave them null.
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 12, 0, 12);
    line->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *titleLabel = styledLabel(title, AppTheme::ui(14, 600), row);
    titleLabel->setObjectName(QStringLiteral("row-title"));
    QLabel *subtitleLabel = styledLabel(subtitle, AppTheme::ui(13, 400, secondaryText()), row);
    subtitleLabel->setObjectName(QStringLiteral("row-subtitle"));
    subtitleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    // The stretch gives the spare width to the texts, which pushes the trailing view to the right
    // end at its own width.
    line->addLayout(texts, 1);
    if (trailing) {
        // The trailing views are made without a parent; from here on the row owns them and deletes
        // them with itself.
        trailing->setParent(row);
        line->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    if (titleOut) {
        *titleOut = titleLabel;
    }
    if (subtitleOut) {
        *subtitleOut = subtitleLabel;
    }
    return row;
}

// A compact text action with a bold label, in the error colour when destructive.
AppQuietLink *trailingTextAction(const QString &label, std::function<void()> action, bool destructive)
{
    // Returned without a parent, so the caller must hand it on, here to actionRow, or it would
    // leak.
    auto *link = new AppQuietLink(label, std::move(action), !destructive);
    if (destructive) {
        link->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(AppTheme::colorScheme().error.name()));
    }
    return link;
}

// The message of an empty or failed list, with an optional action under it.
QWidget *emptyCard(const QString &message, const QString &actionLabel, std::function<void()> action, QWidget *parent)
{
    auto *card = new QWidget(parent);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 24, 0, 24);
    QLabel *text = styledLabel(message, AppTheme::ui(14, 400, secondaryText()), card);
    text->setObjectName(QStringLiteral("empty-card-message"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    // A button needs both a label and an action. The empty device list passes neither and shows
    // its message alone.
    if (!actionLabel.isEmpty() && action) {
        auto *button = new AppButton(actionLabel, AppButtonVariant::tertiary, std::move(action), card);
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    return card;
}

// A tab's panel at its own height: the pages of a stack share the tallest one's height.
QWidget *topAligned(QWidget *panel)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(panel);
    // Takes up the height that a taller page forces on the stack; without it the panel itself
    // would be stretched.
    column->addStretch(1);
    return page;
}

QWidget *sectionLoading(QWidget *parent)
{
    auto *loading = new QWidget(parent);
    auto *column = new QVBoxLayout(loading);
    column->setContentsMargins(0, 24, 0, 24);
    column->addWidget(new AppLoadingIndicator(AppProgressRing::Size::centred, 0, loading));
    return loading;
}

} // namespace

// The profile's ten properties: two columns from 560 px, else one, filled row by row; a hairline
// between rows and a 1 px divider between the columns.
class ProfileTable : public QWidget {
public:
    explicit ProfileTable(QWidget *parent) : QWidget(parent), grid_(new QGridLayout(this))
    {
        grid_->setContentsMargins(0, 0, 0, 0);
        grid_->setHorizontalSpacing(0);
        grid_->setVerticalSpacing(0);
    }

    void setItems(QList<ProfileItem> items)
    {
        // The items are kept so that a resize can lay them out again without the user record.
        items_ = std::move(items);
        rebuild();
    }
    int columns() const { return columns_; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // A rebuild deletes and remakes all cells, so it runs only when the width crosses the
        // limit between one and two columns, not at each pixel of a drag.
        if (profileColumns(event->size().width()) != columns_) {
            rebuild();
        }
    }

private:
    void rebuild()
    {
        // When items arrive before the page is laid out, this width may not be the final one; the
        // resize event that follows corrects the column count.
        columns_ = profileColumns(width());
        clearLayout(grid_);
        // Rounded up, so that a half-filled last row counts: 10 items in two columns give (10 + 1)
        // / 2 = 5 rows, 9 items also give 5, and in one column 10 items give 10.
        const int rows = int((items_.size() + columns_ - 1) / columns_);
        for (int i = 0; i < items_.size(); ++i) {
            // In two columns the item at index 3 gets row 1 and column 1, and so lands at grid row
            // 2, grid column 2. The odd grid rows and columns stay free for the lines.
            const int row = i / columns_;
            const int column = i % columns_;
            auto *cell = new QWidget(this);
            cell->setObjectName(QStringLiteral("property-") + items_.at(i).label);
            auto *cellColumn = new QVBoxLayout(cell);
            cellColumn->setContentsMargins(16, 12, 16, 12);
            cellColumn->setSpacing(4);
            cellColumn->addWidget(styledLabel(items_.at(i).label, AppTheme::ui(12, 500, secondaryText()), cell));
            QLabel *value = styledLabel(items_.at(i).value,
                                        AppTheme::ui(15, 500, items_.at(i).muted ? std::optional<QColor>(secondaryText())
                                                                                 : std::nullopt),
                                        cell);
            value->setObjectName(QStringLiteral("property-value"));
            value->setWordWrap(true);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            cellColumn->addWidget(value);
            // Row r sits at grid row 2r (a hairline at 2r - 1); column c at grid column 2c.
            grid_->addWidget(cell, 2 * row, 2 * column);
            // One hairline per row from the second on, added with that row's first cell. It spans
            // the cells and the divider column: 3 grid columns for two columns, 1 for one.
            if (row > 0 && column == 0) {
                auto *hairline = new AppRowDivider(this);
                grid_->addWidget(hairline, 2 * row - 1, 0, 1, 2 * columns_ - 1);
            }
        }
        for (int column = 1; column < columns_; ++column) {
            auto *divider = new QWidget(this);
            divider->setFixedWidth(1);
            // Without this a plain child widget does not paint its palette's window colour, and
            // the divider would be invisible.
            divider->setAutoFillBackground(true);
            QPalette palette = divider->palette();
            palette.setColor(QPalette::Window, AppTheme::colorScheme().outlineVariant);
            divider->setPalette(palette);
            // Runs from the first cell to the last, across the hairlines: 5 rows fill grid rows 0
            // to 8, a span of 9. With no items the formula gives -1, which QGridLayout reads as
            // "to the bottom edge", so the span is held at 1 or more.
            grid_->addWidget(divider, 0, 2 * column - 1, std::max(1, 2 * rows - 1), 1);
        }
        // The cells sit in the even grid columns. A stretch of 1 for those alone shares the width
        // between them and leaves the divider column its single pixel.
        for (int column = 0; column < columns_; ++column) {
            grid_->setColumnStretch(2 * column, 1);
        }
    }

    QGridLayout *grid_;
    QList<ProfileItem> items_;
    // Zero is no answer of profileColumns, so a first resize before any items are set always
    // counts as a change.
    int columns_ = 0;
};

// There are two ways in: a caller that already holds the user passes it as the initial one and the
// page is drawn at once; without it the loading ring shows until load has read the user by id. The
// widgets are created in full before either path starts, because build, renderUser and selectTab
// use them without null checks.
AdminUserDetailScreen::AdminUserDetailScreen(state::Container &container, QString userId,
                                             std::optional<AdminUser> initial, QWidget *parent)
    : QWidget(parent), container_(container), userId_(std::move(userId)), user_(std::move(initial))
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    appBar_ = new AppPageAppBar(this);
    appBar_->setTitleText(QStringLiteral("User"));
    page->addWidget(appBar_);
    state_ = styledLabel(QString(), AppTheme::textStyle(AppTextRole::bodyLarge), this);
    state_->setObjectName(QStringLiteral("user-detail-state"));
    state_->setAlignment(Qt::AlignCenter);
    state_->setWordWrap(true);
    // The message, the loading ring and the scroll area share this column with equal stretch. One
    // of them is shown at a time, and as hidden widgets take no room, that one fills the page
    // below the bar.
    page->addWidget(state_, 1);
    loading_ = new AppLoadingIndicator(AppProgressRing::Size::centred, 24, this);
    loading_->setObjectName(QStringLiteral("user-detail-loading"));
    loading_->hide();
    page->addWidget(loading_, 1);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("user-detail-scroll"));
    // Lets the body follow the width of the viewport, so that long texts wrap and the profile
    // table gets the resize events it picks its columns by.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll_);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(16);

    // The identity header.
    auto *header = new QHBoxLayout;
    header->setSpacing(16);
    avatar_ = new AppUserAvatar(QString(), 56, body);
    header->addWidget(avatar_, 0, Qt::AlignTop);
    auto *identity = new QVBoxLayout;
    identity->setSpacing(4);
    name_ = styledLabel(QString(), AppTheme::ui(22, 700), body);
    name_->setObjectName(QStringLiteral("user-name"));
    name_->setWordWrap(true);
    email_ = styledLabel(QString(), AppTheme::ui(14, 400, secondaryText()), body);
    email_->setObjectName(QStringLiteral("user-email"));
    pills_ = new QWidget(body);
    pills_->setObjectName(QStringLiteral("user-pills"));
    auto *pillRow = new QHBoxLayout(pills_);
    pillRow->setContentsMargins(0, 4, 0, 0);
    pillRow->setSpacing(6);
    identity->addWidget(name_);
    identity->addWidget(email_);
    identity->addWidget(pills_);
    header->addLayout(identity, 1);
    edit_ = new AppButton(QStringLiteral("Edit"), AppButtonVariant::secondary, [this] { edit(); }, body);
    edit_->setObjectName(QStringLiteral("user-edit"));
    edit_->setIcon(kitGlyph(KitGlyph::edit));
    header->addWidget(edit_, 0, Qt::AlignTop);
    column->addLayout(header);

    tabs_ = new AppTabs(body);
    tabs_->setObjectName(QStringLiteral("user-tabs"));
    // These labels must stay in the order in which the panels are added to pages_ below, because
    // selectTab uses one index for both.
    tabs_->setTabs({{QStringLiteral("Profile")}, {QStringLiteral("Enrollments")}, {QStringLiteral("Devices")},
                    {QStringLiteral("Security")}});
    connect(tabs_, &AppTabs::tabSelected, this, [this](int index) { selectTab(index); });
    column->addWidget(tabs_);
    pages_ = new QStackedWidget(body);
    column->addWidget(pages_);
    column->addStretch(1);

    // Profile.
    profile_ = new ProfileTable(nullptr);
    auto *profilePanel = new AppPanel(profile_);
    // The cells bring their own margins, and the hairlines reach the panel's edges only when the
    // panel adds none.
    profilePanel->setPadding(QMargins(0, 0, 0, 0));
    profilePanel->setObjectName(QStringLiteral("user-profile"));
    pages_->addWidget(topAligned(profilePanel));

    // Enrolments.
    enrollmentRows_ = new QWidget;
    enrollmentLayout_ = new QVBoxLayout(enrollmentRows_);
    enrollmentLayout_->setContentsMargins(0, 0, 0, 0);
    enrollmentLayout_->setSpacing(0);
    auto *enrollmentPanel = new AppPanel(enrollmentRows_);
    enrollmentPanel->setObjectName(QStringLiteral("user-enrollments"));
    auto *enrollLink = new AppQuietLink(QStringLiteral("Enroll"), [this] { enrollInCourse(); }, true);
    enrollLink->setObjectName(QStringLiteral("user-enroll"));
    enrollmentPanel->setHeader(new AppSectionLabel(QStringLiteral("Enrolled courses"), enrollLink));
    pages_->addWidget(topAligned(enrollmentPanel));

    // Devices.
    auto *devices = new QWidget;
    auto *deviceColumn = new QVBoxLayout(devices);
    deviceColumn->setContentsMargins(0, 0, 0, 0);
    deviceColumn->setSpacing(0);
    // The texts start empty: renderUser fills both labels through the pointers stored here,
    // whenever the user changes.
    deviceColumn->addWidget(actionRow(QString(), QString(),
                                      trailingTextAction(QStringLiteral("Change"),
                                                         [this] { changeMaxDevicesFromDialog(); }, false),
                                      devices, &limitTitle_, &limitSubtitle_));
    limitTitle_->setObjectName(QStringLiteral("user-device-limit"));
    limitSubtitle_->setObjectName(QStringLiteral("user-device-limit-line"));
    deviceColumn->addWidget(new AppRowDivider(devices));
    // The device rows get a widget and layout of their own, so that renderDevices can clear them
    // without deleting the limit row above.
    deviceRows_ = new QWidget(devices);
    deviceLayout_ = new QVBoxLayout(deviceRows_);
    deviceLayout_->setContentsMargins(0, 0, 0, 0);
    deviceLayout_->setSpacing(0);
    deviceColumn->addWidget(deviceRows_);
    auto *devicePanel = new AppPanel(devices);
    devicePanel->setObjectName(QStringLiteral("user-devices"));
    resetAll_ = new AppQuietLink(QStringLiteral("Reset all"), [this] { resetDevices(); }, true);
    resetAll_->setObjectName(QStringLiteral("user-devices-reset"));
    // Stays hidden until renderDevices has a loaded list with at least one device in it.
    resetAll_->setVisible(false);
    devicePanel->setHeader(new AppSectionLabel(QStringLiteral("Devices"), resetAll_));
    pages_->addWidget(topAligned(devicePanel));

    // Security.
    auto *security = new QWidget;
    auto *securityColumn = new QVBoxLayout(security);
    securityColumn->setContentsMargins(0, 0, 0, 0);
    securityColumn->setSpacing(0);
    // Off is only the starting position; renderUser sets the switch from the user's status before
    // the page is shown.
    accountSwitch_ = new AppSwitch(false);
    accountSwitch_->setObjectName(QStringLiteral("user-account-switch"));
    connect(accountSwitch_, &AppSwitch::changeRequested, this, [this](bool on) { toggleEnabled(on); });
    securityColumn->addWidget(actionRow(QString(), QString(), accountSwitch_, security, &accountTitle_, &accountSubtitle_));
    accountTitle_->setObjectName(QStringLiteral("user-account-state"));
    securityColumn->addWidget(new AppRowDivider(security));
    setPassword_ = new AppButton(QStringLiteral("Set"), AppButtonVariant::tertiary, [this] { setPasswordFromDialog(); });
    setPassword_->setObjectName(QStringLiteral("user-set-password"));
    securityColumn->addWidget(
        actionRow(QStringLiteral("Password"), QStringLiteral("Set a new password for this account."), setPassword_, security));
    securityColumn->addWidget(new AppRowDivider(security));
    auto *updated = new AppMetaPair(QStringLiteral("Last updated"), QString(), security);
    // Only the value label is kept, as renderUser rewrites the time while the caption stays the
    // same.
    securityUpdated_ = updated->valueLabel();
    securityColumn->addWidget(updated);
    auto *securityPanel = new AppPanel(security);
    securityPanel->setObjectName(QStringLiteral("user-security"));
    pages_->addWidget(topAligned(securityPanel));

    scroll_->setWidget(body);
    page->addWidget(scroll_, 1);
    scroll_->setVisible(false);

    // Bound to the platform's own refresh key. The shortcut is a child of the page and goes away
    // with it.
    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, [this] { refreshWorkspace(); });

    if (user_) {
        build();
    } else {
        state_->hide();
        loading_->show();
        load();
    }
}

AdminUserDetailScreen::~AdminUserDetailScreen() = default;

QCoro::Task<> AdminUserDetailScreen::load()
{
    // Becomes null when the page is deleted. The coroutine lives on through the wait and may
    // resume after that, so this pointer must be tested before any member is used again.
    QPointer<AdminUserDetailScreen> self(this);
    auto repository = container_.read(adminUsersRepositoryProvider);
    try {
        // Copied into the coroutine's frame, which outlives the page, so that an argument taken by
        // reference stays valid for the whole wait. The same holds for the ids copied in the other
        // actions.
        const QString id = userId_;
        const AdminUser user = co_await repository->getById(id);
        if (!self) {
            co_return;
        }
        user_ = user;
        build();
    } catch (...) {
        // When the read fails, user_ stays empty: the message takes the place of the ring, and the
        // actions that test user_ return at once.
        if (self) {
            loading_->hide();
            state_->setText(ErrorPresenter::messageFor(std::current_exception()));
            state_->show();
        }
    }
}

// Needs user_ to be set, as renderUser dereferences it. It runs once per page, from the
// constructor or from load; a second run would bind both providers again and render each list
// twice per change.
void AdminUserDetailScreen::build()
{
    state_->setVisible(false);
    loading_->setVisible(false);
    scroll_->setVisible(true);
    renderUser();
    selectTab(tab_);
    // The lists are bound only now, so a page whose user could not be read does not bind them.
    state::bind(this, container_, admin_enrollments::adminUserEnrollmentsProvider(userId_),
                [this](const state::AsyncValue<admin_enrollments::UserEnrollmentListState> &value) {
                    renderEnrollments(value);
                });
    state::bind(this, container_, admin_devices::adminUserDevicesProvider(userId_),
                [this](const state::AsyncValue<QList<admin_devices::AdminDevice>> &value) { renderDevices(value); });
}

void AdminUserDetailScreen::selectTab(int index)
{
    // The upper limit is the index of the last tab, Security. A fifth tab would need it raised, or
    // a tap on that tab would open the fourth.
    tab_ = std::clamp(index, 0, 3);
    tabs_->setSelectedIndex(tab_);
    pages_->setCurrentIndex(tab_);
}

void AdminUserDetailScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Resize events can arrive while the user is still being read, and renderUser would then
    // dereference an empty optional. It runs at each resize because the font size, avatar and
    // breadcrumbs depend on the width.
    if (user_) {
        renderUser();
    }
}

// Writes user_ and busy_ into the header, the profile, the security tab and the device limit row.
// It replaces what an earlier call drew, so it may run as often as needed once user_ is set. The
// enrolment and device rows are not touched; they follow their providers.
void AdminUserDetailScreen::renderUser()
{
    const AdminUser &user = *user_;
    const bool narrow = width() < 600;
    QPointer<AdminUserDetailScreen> self(this);
    if (narrow) {
        appBar_->setBreadcrumbs({{user.fullName(), {}}});
    } else {
        appBar_->setBreadcrumbs({{QStringLiteral("Users"),
                                  [self] {
                                      if (self) {
                                          // Read at the click, not when the trail is drawn. The
                                          // canPop test keeps the click from popping when there is
                                          // no page to go back to.
                                          auto router = self->container_.read(routerProvider);
                                          if (router->canPop()) {
                                              router->pop();
                                          }
                                      }
                                  }},
                                 {user.fullName(), {}}});
    }
    avatar_->setLabel(user.firstName);
    avatar_->setFixedSize(narrow ? 44 : 56, narrow ? 44 : 56);
    setStyledText(name_, user.fullName(), AppTheme::ui(narrow ? 20 : 22, 700));
    setStyledText(email_, user.email, AppTheme::ui(14, 400, secondaryText()));
    clearLayout(pills_->layout());
    for (const IdentityPill &pill : identityPills(user)) {
        auto *view = new StatusPill(pill.text, pillTone(pill.tone), pill.dot, pills_);
        pills_->layout()->addWidget(view);
    }
    // clearLayout removed the previous stretch together with the pills, so it is added afresh;
    // without it the pills would spread over the full width. The cast holds because the
    // constructor gives pills_ a QHBoxLayout.
    static_cast<QHBoxLayout *>(pills_->layout())->addStretch(1);
    edit_->setMinHeight(narrow ? 36 : 44);
    // busy_ disables the edit button here, and the account switch and password button below.
    // "Enroll", "Log out" and "Reset all" stay enabled, and their actions return early while it is
    // set.
    edit_->setEnabled(!busy_);

    profile_->setItems(profileItems(user));

    const bool active = user.status == AdminUserStatus::active;
    setStyledText(accountTitle_, active ? QStringLiteral("Account enabled") : QStringLiteral("Account disabled"),
                  AppTheme::ui(14, 600));
    setStyledText(accountSubtitle_,
                  active ? QStringLiteral("Can sign in and access enrolled courses.")
                         : QStringLiteral("Cannot sign in until re-enabled."),
                  AppTheme::ui(13, 400, secondaryText()));
    accountSwitch_->setOn(active);
    accountSwitch_->setEnabled(!busy_);
    setPassword_->setEnabled(!busy_);
    securityUpdated_->setText(AppDateFormat::full(user.updatedAt));

    setStyledText(limitTitle_, deviceLimitTitle(user), AppTheme::ui(14, 600));
    setStyledText(limitSubtitle_, deviceLimitSubtitle(user), AppTheme::ui(13, 400, secondaryText()));
}

// Redraws the page with whatever user_ holds at that moment, so an action that has just stored a
// new record gets it shown by its closing call with false. Each call with true needs that closing
// call on every path where the page still exists, or the buttons stay disabled.
void AdminUserDetailScreen::setBusy(bool busy)
{
    busy_ = busy;
    if (user_) {
        renderUser();
    }
}

// The retry action is expected to invalidate the provider that failed; the section's binding then
// draws the new state over this card.
QWidget *AdminUserDetailScreen::sectionError(const std::exception_ptr &error, std::function<void()> retry,
                                             QWidget *parent)
{
    QWidget *card = emptyCard(ErrorPresenter::messageFor(error), QStringLiteral("Retry"), std::move(retry), parent);
    card->setObjectName(QStringLiteral("section-error"));
    return card;
}

// Rebuilds the whole section for each value. The order of the tests matters: an error comes first,
// so it replaces the rows even if an older list is still held, then no value yet, then an empty
// list, then the rows.
void AdminUserDetailScreen::renderEnrollments(const state::AsyncValue<admin_enrollments::UserEnrollmentListState> &value)
{
    clearLayout(enrollmentLayout_);
    if (value.hasError()) {
        enrollmentLayout_->addWidget(sectionError(value.error(), [this] {
            container_.invalidate(admin_enrollments::adminUserEnrollmentsProvider(userId_));
        }, enrollmentRows_));
        return;
    }
    const admin_enrollments::UserEnrollmentListState *list = value.valueOrNull();
    if (!list) {
        enrollmentLayout_->addWidget(sectionLoading(enrollmentRows_));
        return;
    }
    if (list->items.isEmpty()) {
        QWidget *empty = emptyCard(QStringLiteral("Not enrolled in any courses yet."), QStringLiteral("Enroll in a course"),
                                   [this] { enrollInCourse(); }, enrollmentRows_);
        empty->setObjectName(QStringLiteral("enrollments-empty"));
        enrollmentLayout_->addWidget(empty);
        return;
    }
    for (qsizetype i = 0; i < list->items.size(); ++i) {
        // A copy, because the menu's callbacks run later, when the provider may already have
        // replaced its list.
        const admin_enrollments::AdminEnrollment enrollment = list->items.at(i);
        if (i > 0) {
            enrollmentLayout_->addWidget(new AppRowDivider(enrollmentRows_));
        }
        QPointer<AdminUserDetailScreen> self(this);
        auto *menu = new AppPopupMenuButton(
            [enrollment] {
                QList<AppMenuEntry *> entries;
                // Any value other than "extend" gets the cancelling label. A third value in
                // enrollmentMenuValues would need a label of its own here and a branch in the
                // handler below.
                for (const QString &value : enrollmentMenuValues(enrollment)) {
                    entries.append(new AppPopupMenuItem(value, value == u"extend" ? QStringLiteral("Extend access")
                                                                                  : QStringLiteral("Cancel enrollment")));
                }
                return entries;
            },
            [self, enrollment](const QVariant &value) {
                // The choice may arrive after the page has gone, as the menu closes on its own
                // schedule.
                if (!self) {
                    return;
                }
                if (value.toString() == u"extend") {
                    self->extend(enrollment);
                } else if (value.toString() == u"cancel") {
                    self->cancelEnrollment(enrollment);
                }
            });
        menu->setTooltip(QStringLiteral("Enrollment actions"));
        menu->setObjectName(QStringLiteral("enrollment-menu"));
        QWidget *row = actionRow(enrollment.course.title, enrollmentSubtitle(enrollment), menu, enrollmentRows_);
        row->setObjectName(QStringLiteral("enrollment-") + enrollment.id);
        enrollmentLayout_->addWidget(row);
    }
    // Made anew with each value, so the button carries the loadingMore flag of the list it stands
    // under.
    if (list->hasMore()) {
        auto *more = new admin_shared::LoadMoreButton(
            [this] { state::notifierOf(container_, admin_enrollments::adminUserEnrollmentsProvider(userId_)).loadMore(); },
            list->loadingMore, enrollmentRows_);
        enrollmentLayout_->addWidget(more);
    }
}

void AdminUserDetailScreen::renderDevices(const state::AsyncValue<QList<admin_devices::AdminDevice>> &value)
{
    clearLayout(deviceLayout_);
    const QList<admin_devices::AdminDevice> *devices = value.hasError() ? nullptr : value.valueOrNull();
    // If an earlier list is still held while a new one is being read, its rows are drawn but this
    // is false, so "Reset all" disappears until the answer is in. An error makes the pointer null
    // and hides the link too.
    devicesLoadedWithSome_ = devices && !value.isLoading() && !devices->isEmpty();
    resetAll_->setVisible(devicesLoadedWithSome_);
    if (value.hasError()) {
        deviceLayout_->addWidget(sectionError(value.error(), [this] {
            container_.invalidate(admin_devices::adminUserDevicesProvider(userId_));
        }, deviceRows_));
        return;
    }
    if (!devices) {
        deviceLayout_->addWidget(sectionLoading(deviceRows_));
        return;
    }
    if (devices->isEmpty()) {
        QWidget *empty = emptyCard(QStringLiteral("No registered devices."), QString(), {}, deviceRows_);
        empty->setObjectName(QStringLiteral("devices-empty"));
        deviceLayout_->addWidget(empty);
        return;
    }
    for (qsizetype i = 0; i < devices->size(); ++i) {
        // Copied for the link's action, which runs long after this loop and perhaps after the list
        // has been replaced.
        const admin_devices::AdminDevice device = devices->at(i);
        if (i > 0) {
            deviceLayout_->addWidget(new AppRowDivider(deviceRows_));
        }
        QWidget *row = actionRow(device.label(), deviceSubtitle(device),
                                 trailingTextAction(QStringLiteral("Log out"), [this, device] { logoutDevice(device); }, true),
                                 deviceRows_);
        row->setObjectName(QStringLiteral("device-") + device.id);
        deviceLayout_->addWidget(row);
    }
}

QCoro::Task<> AdminUserDetailScreen::toggleEnabled(bool enabled)
{
    if (busy_ || !user_) {
        co_return;
    }
    QPointer<AdminUserDetailScreen> self(this);
    // Only disabling asks first, as it shuts the user out; enabling goes straight to the request.
    // Declining returns before busy_ is set, so there is nothing to undo.
    if (!enabled) {
        const bool confirmed = co_await confirmDisableUser(this);
        if (!confirmed || !self) {
            co_return;
        }
    }
    setBusy(true);
    try {
        const QString id = userId_;
        const AdminUser user = co_await switchUserEnabled(container_, id, enabled);
        if (self) {
            // Stored but not drawn here: the setBusy call at the end redraws the page from it.
            // After a failure user_ is unchanged, and the same redraw puts the switch back to the
            // old status.
            user_ = user;
            AppFeedback::showSuccess(this, enabled ? QStringLiteral("User enabled.") : QStringLiteral("User disabled."));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
    // Placed after the try so that it runs on success and failure alike. A closed page has no
    // state left to reset.
    if (self) {
        setBusy(false);
    }
}

QCoro::Task<> AdminUserDetailScreen::refreshWorkspace()
{
    // Both lists are invalidated before the wait, since container_ and userId_ belong to the page
    // and may be gone afterwards. The lists report their own progress and errors through their
    // bindings.
    container_.invalidate(admin_enrollments::adminUserEnrollmentsProvider(userId_));
    container_.invalidate(admin_devices::adminUserDevicesProvider(userId_));
    co_await readUserAgain();
}

// Reads the record quietly, with neither ring nor message. A failed request is swallowed, so edit
// can still go on to reload the user list.
QCoro::Task<> AdminUserDetailScreen::readUserAgain()
{
    QPointer<AdminUserDetailScreen> self(this);
    auto repository = container_.read(adminUsersRepositoryProvider);
    try {
        const QString id = userId_;
        const AdminUser fresh = co_await repository->getById(id);
        if (self) {
            user_ = fresh;
            renderUser();
        }
    } catch (...) {
        // The user shown stays.
    }
}

QCoro::Task<> AdminUserDetailScreen::enrollInCourse()
{
    if (busy_ || !user_) {
        co_return;
    }
    QPointer<AdminUserDetailScreen> self(this);
    const QString name = user_->firstName + QLatin1Char(' ') + user_->lastName;
    const std::optional<admin_enrollments::EnrollCourseResult> chosen =
        co_await admin_enrollments::showEnrollCourseDialog(this, container_, name);
    // The page is tested first. A dialog closed without an answer and an answer without courses
    // both end here, before busy_ is set.
    if (!self || !chosen || chosen->choices.isEmpty()) {
        co_return;
    }
    setBusy(true);
    auto repository = container_.read(admin_enrollments::adminEnrollmentsRepositoryProvider);
    const QString id = userId_;
    const admin_enrollments::EnrollCourseResult choices = *chosen;
    // The outcome comes back as a value: run.made tells what was enrolled and run.lastFailure
    // holds an error to show. One run can have both when some courses succeed and others do not.
    const admin_enrollments::EnrollRun run = co_await admin_enrollments::enrollInCourses(repository, id, choices);
    if (!self) {
        co_return;
    }
    // Invalidated whatever the outcome, because part of the enrolments may have been made before a
    // failure.
    container_.invalidate(admin_enrollments::adminUserEnrollmentsProvider(userId_));
    setBusy(false);
    // The message about what was made comes first; the error is shown only when enrollRunMessage
    // has nothing to tell.
    if (const std::optional<QString> message = admin_enrollments::enrollRunMessage(run.made, chosen->choices)) {
        AppFeedback::showSuccess(this, *message);
    } else if (run.lastFailure) {
        ErrorPresenter::showSnackBar(this, run.lastFailure);
    }
}

// The record is taken by value: the menu that started the action, and the copy inside it, are
// deleted when the list is redrawn, while this coroutine still needs the id after the dialog
// closes.
QCoro::Task<> AdminUserDetailScreen::extend(admin_enrollments::AdminEnrollment enrollment)
{
    if (busy_) {
        co_return;
    }
    QPointer<AdminUserDetailScreen> self(this);
    Clock *clock = container_.read(clockProvider);
    // The dialog gets the present expiry in local time. An enrolment without an expiry passes none
    // rather than an invalid date.
    const std::optional<QDateTime> current =
        enrollment.expiresAt ? std::optional<QDateTime>(enrollment.expiresAt->toLocalTime()) : std::nullopt;
    const std::optional<QDateTime> chosen =
        co_await admin_enrollments::showAccessDurationDialog(this, current, QString(), clock);
    if (!self || !chosen) {
        co_return;
    }
    setBusy(true);
    auto repository = container_.read(admin_enrollments::adminEnrollmentsRepositoryProvider);
    try {
        const QString id = enrollment.id;
        const QDateTime expiry = *chosen;
        (void)co_await repository->renew(id, expiry);
        if (self) {
            // The answer of renew is dropped. Reading the list again makes the row show the expiry
            // the service now holds.
            container_.invalidate(admin_enrollments::adminUserEnrollmentsProvider(userId_));
            AppFeedback::showSuccess(this, QStringLiteral("Enrollment extended."));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
    if (self) {
        setBusy(false);
    }
}

// Follows the same path as extend, with a confirmation in place of the date dialog. Once the
// reread list reports the enrolment as cancelled, its menu offers only "extend", because
// enrollmentMenuValues adds "cancel" for active ones alone.
QCoro::Task<> AdminUserDetailScreen::cancelEnrollment(admin_enrollments::AdminEnrollment enrollment)
{
    if (busy_) {
        co_return;
    }
    QPointer<AdminUserDetailScreen> self(this);
    const bool confirmed = co_await showAppConfirmDialog(
        this, QStringLiteral("Cancel enrollment?"),
        QStringLiteral("This revokes access to \"") + enrollment.course.title
            + QStringLiteral("\". Progress is kept; you can re-enroll later."),
        QStringLiteral("Cancel enrollment"), QStringLiteral("Keep"), true);
    if (!confirmed || !self) {
        co_return;
    }
    setBusy(true);
    auto repository = container_.read(admin_enrollments::adminEnrollmentsRepositoryProvider);
    try {
        const QString id = enrollment.id;
        (void)co_await repository->cancel(id);
        if (self) {
            container_.invalidate(admin_enrollments::adminUserEnrollmentsProvider(userId_));
            AppFeedback::showSuccess(this, QStringLiteral("Enrollment cancelled."));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
    if (self) {
        setBusy(false);
    }
}

// Saves the limit, then updates the session limit, then reloads the user list, in that order. A
// failure in either of the first two shows the error and skips the reload. user_ is replaced right
// after the first request, so the new limit stays on the page even if the second one fails.
QCoro::Task<> AdminUserDetailScreen::setMaxDevices(int maxDevices)
{
    QPointer<AdminUserDetailScreen> self(this);
    // The page may close while the requests run: nothing of it is used after a wait but `self`.
    state::Container &container = container_;
    const QString id = userId_;
    try {
        const AdminUser saved = co_await changeMaxDevices(container, id, maxDevices);
        if (self) {
            user_ = saved;
            renderUser();
            AppFeedback::showSuccess(this, QStringLiteral("Device limit set to ") + QString::number(maxDevices)
                                               + QLatin1Char('.'));
        }
        // Runs even when the page has closed in the meantime. That works because container refers
        // to the container itself and not to the page's member, and id is a copy in this frame.
        co_await updateOwnSessionLimit(container, id, maxDevices);
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
        // Without this return a failed save would still go on to reload the user list.
        co_return;
    }
    co_await reloadUserList(container);
}

QCoro::Task<> AdminUserDetailScreen::changeMaxDevicesFromDialog()
{
    if (!user_) {
        co_return;
    }
    QPointer<AdminUserDetailScreen> self(this);
    // Copied before the dialog opens, since a refresh may replace user_ meanwhile. The comparison
    // after the dialog is then made with the number the administrator was shown.
    const qint64 current = user_->maxDevices;
    const AppModalBuilder builder = [current](AppModalRoute &route) -> QWidget * {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(styledLabel(QStringLiteral("Max devices"), AppTheme::ui(14, 600), content));
        auto *edit = new QLineEdit(QString::number(current), content);
        edit->setObjectName(QStringLiteral("max-devices"));
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        auto *error = styledLabel(QString(), AppTheme::ui(12, 400, AppTheme::colorScheme().error), content);
        error->setObjectName(QStringLiteral("max-devices-error"));
        column->addWidget(edit);
        column->addWidget(error);
        // Shared by the Return key and the "Save" button, so both apply the same check. Text that
        // parseMaxDevices does not accept leaves the dialog open with the error under the field.
        // The route is captured by reference, so these handlers must not outlive the dialog.
        auto submit = [&route, edit, error] {
            if (const std::optional<int> value = parseMaxDevices(edit->text())) {
                route.closeWith(*value);
            } else {
                error->setText(maxDevicesError);
            }
        };
        QObject::connect(edit, &QLineEdit::returnPressed, edit, submit);
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [&route] { route.closeWith(); });
        auto *save = new AppButton(QStringLiteral("Save"), AppButtonVariant::primary, submit);
        // Queued, because the field is not yet part of a dialog window here. The focus is
        // requested once control is back in the event loop, after the frame has been put together.
        QMetaObject::invokeMethod(edit, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
        return new AppDialogFrame(QStringLiteral("Device limit"), content, {cancel, save});
    };
    const std::optional<int> chosen = co_await showAppDialog<int>(this, builder);
    // Saving the number that was already set sends no request.
    if (!self || !chosen || *chosen == current) {
        co_return;
    }
    co_await setMaxDevices(*chosen);
}

// The device is a copy in this frame, as renderDevices may delete the row and its link during a
// wait. On success the list is read again rather than the row removed by hand, so the page shows
// what the service holds.
QCoro::Task<> AdminUserDetailScreen::logoutDevice(admin_devices::AdminDevice device)
{
    if (busy_ || !user_) {
        co_return;
    }
    QPointer<AdminUserDetailScreen> self(this);
    const QString name = device.label();
    // The question is built from user_ before the wait starts; after it, user_ must not be read
    // until the page has been tested.
    const bool confirmed =
        co_await showAppConfirmDialog(this, QStringLiteral("Log out device?"), logoutDeviceMessage(device, *user_),
                                      QStringLiteral("Log out"), QStringLiteral("Cancel"), true);
    if (!confirmed || !self) {
        co_return;
    }
    setBusy(true);
    auto repository = container_.read(admin_devices::adminDevicesRepositoryProvider);
    try {
        const QString deviceId = device.id;
        const QString userId = userId_;
        co_await repository->logoutDevice(deviceId, userId);
        if (self) {
            container_.invalidate(admin_devices::adminUserDevicesProvider(userId_));
            AppFeedback::showSuccess(this, QStringLiteral("Logged out ") + name + QLatin1Char('.'));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
    if (self) {
        setBusy(false);
    }
}

QCoro::Task<> AdminUserDetailScreen::resetDevices()
{
    if (busy_ || !user_) {
        co_return;
    }
    QPointer<AdminUserDetailScreen> self(this);
    const bool confirmed = co_await showAppConfirmDialog(this, QStringLiteral("Reset devices?"), resetDevicesMessage(*user_),
                                                         QStringLiteral("Reset"), QStringLiteral("Cancel"), true);
    if (!confirmed || !self) {
        co_return;
    }
    setBusy(true);
    auto repository = container_.read(admin_devices::adminDevicesRepositoryProvider);
    try {
        const QString userId = userId_;
        // The number comes from the service's answer and not from the rows on the page, which may
        // be out of date by then.
        const qint64 released = co_await repository->resetForUser(userId);
        if (self) {
            container_.invalidate(admin_devices::adminUserDevicesProvider(userId_));
            AppFeedback::showSuccess(this, releasedDevicesText(released));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
    if (self) {
        setBusy(false);
    }
}

QCoro::Task<> AdminUserDetailScreen::setPasswordFromDialog()
{
    if (busy_) {
        co_return;
    }
    QPointer<AdminUserDetailScreen> self(this);
    const AppModalBuilder builder = [](AppModalRoute &route) -> QWidget * {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(styledLabel(QStringLiteral("New password"), AppTheme::ui(14, 600), content));
        auto *passwordRow = new QHBoxLayout;
        auto *password = new QLineEdit(content);
        password->setObjectName(QStringLiteral("new-password"));
        password->setEchoMode(QLineEdit::Password);
        // The counter below writes the same 128 as fixed text, both at the start and on each
        // change; the three places must change together.
        password->setMaxLength(128);
        auto *reveal = new QToolButton(content);
        reveal->setObjectName(QStringLiteral("reveal-password"));
        reveal->setIcon(kitGlyph(KitGlyph::visibility));
        reveal->setToolTip(QStringLiteral("Show password"));
        reveal->setAutoRaise(true);
        passwordRow->addWidget(password, 1);
        passwordRow->addWidget(reveal);
        column->addLayout(passwordRow);
        auto *counter = styledLabel(QStringLiteral("0/128"), AppTheme::ui(12, 400, secondaryText()), content);
        counter->setAlignment(Qt::AlignRight);
        column->addWidget(counter);
        auto *error = styledLabel(QString(), AppTheme::ui(12, 400, AppTheme::colorScheme().error), content);
        error->setObjectName(QStringLiteral("new-password-error"));
        column->addWidget(error);
        column->addWidget(styledLabel(QStringLiteral("Confirm password"), AppTheme::ui(14, 600), content));
        auto *confirm = new QLineEdit(content);
        confirm->setObjectName(QStringLiteral("confirm-password"));
        confirm->setEchoMode(QLineEdit::Password);
        auto *confirmError = styledLabel(QString(), AppTheme::ui(12, 400, AppTheme::colorScheme().error), content);
        confirmError->setObjectName(QStringLiteral("confirm-password-error"));
        column->addWidget(confirm);
        column->addWidget(confirmError);
        auto *mustChange = new QCheckBox(QStringLiteral("Require password change on next login"), content);
        mustChange->setObjectName(QStringLiteral("must-change-password"));
        mustChange->setChecked(true);
        column->addWidget(mustChange);
        // size() counts UTF-16 code units, so a character outside the basic plane, such as most
        // emoji, moves the counter by 2.
        QObject::connect(password, &QLineEdit::textChanged, counter,
                         [counter](const QString &text) { counter->setText(QString::number(text.size()) + QStringLiteral("/128")); });
        QObject::connect(reveal, &QToolButton::clicked, reveal, [reveal, password, confirm] {
            // Holds the state before the click. The confirmation field then copies the mode of the
            // first one, so a single button switches both and they cannot get out of step.
            const bool hidden = password->echoMode() == QLineEdit::Password;
            password->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
            confirm->setEchoMode(password->echoMode());
            reveal->setToolTip(hidden ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
        });
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [&route] { route.closeWith(); });
        auto *save = new AppButton(QStringLiteral("Set password"), AppButtonVariant::primary,
                                   [&route, password, confirm, error, confirmError, mustChange] {
                                       // Both checks run on each press, so two problems show
                                       // together, and a message from an earlier press is cleared
                                       // once its cause is gone. An accepted password with a
                                       // differing confirmation leaves the first message empty,
                                       // sets the second and keeps the dialog open.
                                       const std::optional<QString> problem = Validators::newPassword(password->text());
                                       error->setText(problem.value_or(QString()));
                                       const bool same = confirm->text() == password->text();
                                       confirmError->setText(same ? QString() : QStringLiteral("Passwords do not match"));
                                       if (!problem && same) {
                                           // One list carries both answers: the password at index
                                           // 0 and the tick at index 1. The reads after the dialog
                                           // rely on this order.
                                           route.closeWith(QVariantList{password->text(), mustChange->isChecked()});
                                       }
                                   });
        QMetaObject::invokeMethod(password, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
        return new AppDialogFrame(QStringLiteral("Set password"), content, {cancel, save});
    };
    const std::optional<QVariantList> chosen = co_await showAppDialog<QVariantList>(this, builder);
    // The size test guards the two reads by index below. Nothing has been sent and busy_ is not
    // yet set when this returns.
    if (!self || !chosen || chosen->size() != 2) {
        co_return;
    }
    setBusy(true);
    auto repository = container_.read(adminUsersRepositoryProvider);
    try {
        const QString id = userId_;
        const QString password = chosen->at(0).toString();
        const bool mustChange = chosen->at(1).toBool();
        co_await repository->setPassword(id, password, mustChange);
        if (self) {
            AppFeedback::showSuccess(this, QStringLiteral("Password updated."));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
    if (self) {
        setBusy(false);
    }
}

QCoro::Task<> AdminUserDetailScreen::edit()
{
    if (busy_ || !user_) {
        co_return;
    }
    QPointer<AdminUserDetailScreen> self(this);
    // The form gets a copy held in this frame, so a refresh that replaces user_ while the dialog
    // is open does not change the record it was opened with.
    const AdminUser shown = *user_;
    // The result of the dialog is not looked at: the user and the list are read again after a
    // cancelled form as well.
    co_await showAdminUserFormDialog(this, container_, shown);
    if (!self) {
        co_return;
    }
    // The container outlives the page, which may close while the user is read again.
    state::Container &container = container_;
    // The page is brought up to date first, then the list. As readUserAgain swallows a failed
    // request, the list is reloaded in that case too, and also when the page closes during the
    // read.
    co_await readUserAgain();
    co_await reloadUserList(container);
}

} // namespace vardek::admin_users
