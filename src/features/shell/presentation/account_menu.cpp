/*
 * Builds the avatar button of an app bar from the current session and turns a chosen menu entry
 * into navigation or a sign-out. A session change drops the old button and, when a user is known,
 * makes a new one around a copy of that user; the menu's items are created later, by the button's
 * builder. Each item carries its AccountChoice as an integer, which comes back through the
 * selection callback to onSelected. The size hint follows the same state, so the widget asks for
 * no room without a user.
 */
#include "features/shell/presentation/account_menu.h"

#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/state/bind.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/brand/app_user_avatar.h"
#include "features/auth/application/auth_controller.h"
#include "features/shell/application/shell_tab_providers.h"
#include "features/shell/presentation/account_actions.h"
#include "features/shell/presentation/menu_account.h"

#include <QHBoxLayout>
#include <QToolButton>

#include <algorithm>

namespace vardek::shell {

namespace {

constexpr int trailingSpace = 16;
constexpr int searchSpacing = 4;

} // namespace

QList<AccountMenuEntry> accountMenuEntries(AccountRole role)
{
    // Only the first entry depends on the role. The texts are string literals, so the plain
    // pointers kept in the entries stay valid for the life of the program.
    const AccountMenuEntry first = role == AccountRole::student
                                       ? AccountMenuEntry{AccountChoice::account, "person", "Account"}
                                       : AccountMenuEntry{AccountChoice::settings, "person", "Settings"};
    return {
        first,
        {AccountChoice::changePassword, "lock_reset", "Change password"},
        {AccountChoice::logout, "logout", "Log out", true},
    };
}

AccountMenu::AccountMenu(state::Container &container, AccountRole role, QWidget *parent)
    : QWidget(parent), container_(container), role_(role)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, trailingSpace, 0);
    if (role_ == AccountRole::administrator) {
        row->setSpacing(searchSpacing);
        search_ = new QToolButton(this);
        search_->setIcon(QIcon(tintedPixmap(accountIcon("search"), 20, AppTheme::colorScheme().onSurfaceVariant, 2.0)));
        search_->setIconSize(QSize(20, 20));
        search_->setAutoRaise(true);
        search_->setToolTip(QStringLiteral("Search"));
        search_->setCursor(Qt::PointingHandCursor);
        search_->setFixedSize(40, 40);
        connect(search_, &QToolButton::clicked, this, [this] { container_.read(routerProvider)->push(routes::search); });
        row->addWidget(search_);
    }

    // Runs for session changes and rebuilds the button from scratch, because the name and the
    // letter are fixed when it is constructed. Deleting the old button also takes it out of the
    // row, and clearing the pointer lets button() and sizeHint() see that there is none.
    state::bind(this, container_, auth::authControllerProvider, [this, row](const state::AsyncValue<auth::AuthState> &session) {
        const auth::AuthenticatedUser *user = sessionUserOf(session);
        delete button_;
        button_ = nullptr;
        if (user) {
            // The session's user is only pointed to here, while the builder below runs when the
            // menu opens. It therefore captures its own copy of the user and of the entries.
            const auth::AuthenticatedUser shown = *user;
            const QList<AccountMenuEntry> entries = accountMenuEntries(role_);
            button_ = new AppAccountMenuButton(
                shown.fullName(), avatarLetter(shown.firstName),
                [shown, entries] {
                    QList<AppMenuEntry *> items{
                        new AppAccountMenuHeader(shown.fullName(), shown.email, avatarLetter(shown.firstName)),
                        new AppAccountMenuDivider,
                    };
                    // A student's menu becomes header, divider, "Account", "Change password",
                    // divider, "Log out": the second divider comes from the destructive flag, not
                    // from a position in the list.
                    for (const AccountMenuEntry &entry : entries) {
                        if (entry.destructive) {
                            items << new AppAccountMenuDivider;
                        }
                        items << new AppAccountMenuAction(int(entry.choice), accountIcon(QLatin1String(entry.icon)),
                                                          QString::fromUtf8(entry.label), entry.destructive);
                    }
                    return items;
                },
                [this](const QVariant &value) { onSelected(AccountChoice(value.toInt())); }, this);
            if (role_ == AccountRole::student) {
                button_->setObjectName(QStringLiteral("student-account-avatar"));
            }
            row->addWidget(button_);
        }
        // Hiding the widget and announcing a new geometry belong together: sizeHint() has just
        // changed, and the surrounding layout asks for it again only after updateGeometry().
        setVisible(user != nullptr);
        updateGeometry();
    });
}

// Adds up the same widths the row layout uses. With a button 38 wide and high, an administrator's
// menu asks for 40 + 4 + 38 + 16 = 98 by 40, a student's for 38 + 16 = 54 by 38.
QSize AccountMenu::sizeHint() const
{
    if (!button_) {
        return {0, 0};
    }
    const QSize button = button_->sizeHint();
    if (!search_) {
        return {button.width() + trailingSpace, button.height()};
    }
    return {search_->width() + searchSpacing + button.width() + trailingSpace, std::max(search_->height(), button.height())};
}

// The first two choices only set the tab provider of the role's shell, which is bound to it and
// switches the page; nothing is pushed on the router for them.
void AccountMenu::onSelected(AccountChoice choice)
{
    switch (choice) {
    case AccountChoice::account:
        state::setState(container_, studentShellTabProvider, StudentTab::account);
        break;
    case AccountChoice::settings:
        state::setState(container_, adminShellTabProvider, AdminTab::settings);
        break;
    case AccountChoice::changePassword:
        container_.read(routerProvider)->push(routes::changePassword);
        break;
    case AccountChoice::logout:
        // The returned task is not awaited: a QCoro task starts at once and goes on by itself
        // after this call returns.
        confirmLogout(this, container_);
        break;
    }
}

StudentAccountAction::StudentAccountAction(state::Container &container, QWidget *parent)
    : AccountMenu(container, AccountRole::student, parent)
{
}

} // namespace vardek::shell
