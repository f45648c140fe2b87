/*
 * Runs a modal that searches users, lets one be picked and takes an optional expiry for the
 * enrolment. Typing goes through a debounce timer into search(), which numbers its requests so
 * that late answers are dropped, and then into renderUsers(), which rebuilds the rows. The pick is
 * stored as a copy apart from the found users, so replacing the rows does not lose it. render()
 * covers the remaining state, namely the expiry label, "Clear expiry" and the Enroll button, and
 * runs after changes to the pick or the expiry. showEnrollUserDialog() packs the answer into a
 * two-element list for the route and unpacks it again.
 */
#include "features/administration/enrollments/presentation/enroll_user_dialog.h"

#include "core/async/clock.h"
#include "core/async/clock_provider.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_date_format.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/progress_ring.h"
#include "core/widgets/fields/search_field.h"
#include "core/widgets/lists/pick_list.h"
#include "features/administration/enrollments/presentation/access_duration_dialog.h"
#include "features/administration/users/application/admin_users_providers.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace vardek::admin_enrollments {

using namespace std::chrono_literals;

EnrollUserDialog::EnrollUserDialog(state::Container &container, QWidget *parent)
    : QWidget(parent), container_(container)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QLabel *intro = styledLabel(QStringLiteral("Search and select a student to enroll."),
                                AppTheme::ui(14, 400, AppTheme::colorScheme().onSurfaceVariant), this);
    intro->setWordWrap(true);
    column->addWidget(intro);
    search_ = new AppSearchField(QStringLiteral("Search by name or email…"), false, this);
    connect(search_, &AppSearchField::textChanged, this, [this](const QString &text) { onSearchChanged(text); });
    column->addWidget(search_);

    // While a search runs: a 120 px box with a busy indicator; then the users as single-choice
    // rows, or "No users found.".
    loadingBox_ = new QWidget(this);
    loadingBox_->setObjectName(QStringLiteral("enroll-user-loading"));
    loadingBox_->setFixedHeight(120);
    auto *loadingColumn = new QVBoxLayout(loadingBox_);
    loadingColumn->addWidget(new AppLoadingIndicator(AppProgressRing::Size::centred, 0, loadingBox_));
    column->addWidget(loadingBox_);
    list_ = new AppPickList(nullptr, 280, this);
    list_->setObjectName(QStringLiteral("enroll-user-results"));
    column->addWidget(list_);
    empty_ = styledLabel(QStringLiteral("No users found."), AppTheme::ui(14, 400, AppTheme::colorScheme().onSurfaceVariant), this);
    empty_->setObjectName(QStringLiteral("enroll-user-empty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setMinimumHeight(48);
    column->addWidget(empty_);

    column->addWidget(styledLabel(QStringLiteral("Access"), AppTheme::ui(14, 600), this));
    expiryButton_ = new AppButton(QString(), AppButtonVariant::secondary, [this] { pickExpiry(); }, this);
    expiryButton_->setObjectName(QStringLiteral("enroll-expiry"));
    expiryButton_->setIcon(kitGlyph(KitGlyph::event));
    column->addWidget(expiryButton_, 0, Qt::AlignLeft);
    clearExpiry_ = new AppButton(QStringLiteral("Clear expiry"), AppButtonVariant::tertiary,
                                 [this] { setExpiry(std::nullopt); }, this);
    column->addWidget(clearExpiry_, 0, Qt::AlignLeft);
    renderUsers();
    render();
    // Asks for users with no text, so there are rows to pick from before anything is typed.
    // search() sets loading_ before its first await, so the busy box replaces the "No users
    // found." state that renderUsers() has just set up.
    search(std::nullopt);
}

// Defined here because the header only forward-declares TimerHandle, and destroying the unique_ptr
// to it needs the complete type.
EnrollUserDialog::~EnrollUserDialog() = default;

void EnrollUserDialog::setEnrollButton(AppButton *button)
{
    enroll_ = button;
    render();
}

void EnrollUserDialog::onSearchChanged(const QString &text)
{
    Clock *clock = container_.read(clockProvider);
    QPointer<EnrollUserDialog> self(this);
    // Storing the new handle destroys the one before it, so a further keystroke replaces the
    // pending search. Keystrokes at 0, 150 and 300 ms lead to one search, at about 700 ms, with
    // the last text.
    debounce_ = clock->schedule(400ms, [self, text] {
        if (self) {
            const QString trimmed = text.trimmed();
            // Blank input becomes nullopt instead of an empty string, the same request as the one
            // made on opening: "  ann " searches for "ann", while three spaces search without
            // text.
            self->search(trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
        }
    });
}

QCoro::Task<> EnrollUserDialog::search(std::optional<QString> text)
{
    QPointer<EnrollUserDialog> self(this);
    // Each call takes the next number and compares it after the await. If search 1 for "an" is
    // still running when search 2 for "ann" starts, the answer to 1 finds searchSequence_ at 2 and
    // leaves without touching the list or the busy state.
    const int sequence = ++searchSequence_;
    loading_ = true;
    // found_ keeps the earlier users during the request; renderUsers() merely hides their rows
    // behind the busy box.
    renderUsers();
    render();
    auto repository = container_.read(admin_users::adminUsersRepositoryProvider);
    try {
        const auto page = co_await repository->search(1, text);
        // Only the answer to the latest text fills the list.
        if (!self || sequence != searchSequence_) {
            co_return;
        }
        found_ = page.items;
    } catch (...) {
        // A failed search leaves found_ unchanged, so the users of the last successful answer are
        // shown again, or the empty text if there were none. A stale failure is dropped just like
        // a stale answer.
        if (!self || sequence != searchSequence_) {
            co_return;
        }
    }
    // Only the latest search gets here, after success or failure, so the busy box goes away in
    // both cases.
    loading_ = false;
    renderUsers();
    render();
}

void EnrollUserDialog::pick(const admin_users::AdminUser &user)
{
    picked_ = user;
    // The tiles are updated in place, so the one whose callback is running stays alive. Comparing
    // each object name with the picked id also clears the mark on the previous tile, which keeps
    // the choice single.
    if (QWidget *rows = list_->child()) {
        for (AppPickListTile *tile : rows->findChildren<AppPickListTile *>()) {
            tile->setSelected(tile->objectName() == QStringLiteral("enroll-user-") + user.id);
        }
    }
    render();
}

void EnrollUserDialog::setExpiry(std::optional<QDateTime> expiry)
{
    expiry_ = std::move(expiry);
    render();
}

QCoro::Task<> EnrollUserDialog::pickExpiry()
{
    QPointer<EnrollUserDialog> self(this);
    Clock *clock = container_.read(clockProvider);
    const std::optional<QDateTime> chosen = co_await showAccessDurationDialog(this, expiry_, QString(), clock);
    // The dialog may have been destroyed during the await, hence the check of self; an empty
    // answer keeps the current expiry.
    if (self && chosen) {
        setExpiry(chosen);
    }
}

std::optional<EnrollResult> EnrollUserDialog::result() const
{
    // The pick alone decides whether there is a result; without an expiry, expiresAt is simply
    // empty.
    if (!picked_) {
        return std::nullopt;
    }
    return EnrollResult{picked_->id, expiry_};
}

QStringList EnrollUserDialog::shownUsers() const
{
    QStringList shown;
    // The rows of an earlier search stay in list_ while it is hidden, so their existence is not
    // enough. isVisibleTo(this) tests the list's own visibility within the dialog and so works
    // even before the dialog itself is on screen.
    if (QWidget *rows = list_->child(); rows && list_->isVisibleTo(this)) {
        for (AppPickListTile *tile : rows->findChildren<AppPickListTile *>()) {
            shown.append(tile->title());
        }
    }
    return shown;
}

void EnrollUserDialog::renderUsers()
{
    // The three conditions exclude each other, so one area shows at a time: the busy box while
    // loading, otherwise the list for one or more users and the text for none.
    loadingBox_->setVisible(loading_);
    list_->setVisible(!loading_ && !found_.isEmpty());
    empty_->setVisible(!loading_ && found_.isEmpty());
    if (loading_) {
        return;
    }
    // This also runs for an empty result, so the old rows are replaced and pick() no longer finds
    // tiles of users that have gone from found_.
    auto *rows = new QWidget;
    auto *rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(0);
    QPointer<EnrollUserDialog> self(this);
    for (qsizetype i = 0; i < found_.size(); ++i) {
        // The callback captures this copy by value, because a later search can replace found_
        // while the tile still exists.
        const admin_users::AdminUser user = found_.at(i);
        // The mark is restored by id, so a picked user who drops out of one search is shown as
        // selected when a later one lists them again.
        auto *tile = new AppPickListTile(user.fullName(), picked_ && picked_->id == user.id, false,
                                         [self, user] {
                                             if (self) {
                                                 self->pick(user);
                                             }
                                         },
                                         rows);
        tile->setObjectName(QStringLiteral("enroll-user-") + user.id);
        tile->setSubtitle(user.email);
        // The last row gets no divider: with three users, rows 0 and 1 have one and row 2 does
        // not.
        tile->setShowDivider(i + 1 < found_.size());
        rowColumn->addWidget(tile);
    }
    list_->setChild(rows);
}

void EnrollUserDialog::render()
{
    expiryButton_->setLabel(expiry_ ? QStringLiteral("Expires ") + AppDateFormat::date(*expiry_)
                                    : QStringLiteral("Access duration (optional)"));
    clearExpiry_->setVisible(expiry_.has_value());
    // The button is null until setEnrollButton() has run, and the constructor already calls
    // render() before that.
    if (enroll_) {
        enroll_->setEnabled(picked_.has_value());
    }
}

QCoro::Task<std::optional<EnrollResult>> showEnrollUserDialog(QWidget *context, state::Container &container,
                                                             QString courseTitle)
{
    const AppModalBuilder builder = [&container, courseTitle](AppModalRoute &route) -> QWidget * {
        auto *content = new EnrollUserDialog(container);
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [&route] { route.closeWith(); });
        auto *enroll = new AppButton(QStringLiteral("Enroll"), AppButtonVariant::primary, [&route, content] {
            if (const std::optional<EnrollResult> result = content->result()) {
                // The list has two entries in fixed order, the user id and the expiry. An invalid
                // QVariant holds the second place when there is no expiry, so the size stays 2.
                route.closeWith(QVariantList{result->userId, result->expiresAt ? QVariant(*result->expiresAt) : QVariant()});
            }
        });
        content->setEnrollButton(enroll);
        auto *frame = new AppDialogFrame(QStringLiteral("Enroll in ") + courseTitle, content, {cancel, enroll});
        frame->setMaxWidth(440);
        return frame;
    };
    const std::optional<QVariantList> chosen = co_await showAppDialog<QVariantList>(context, builder);
    // Cancel gives no list at all; a list of another size is treated as no choice too, which keeps
    // the at() calls below within range.
    if (!chosen || chosen->size() != 2) {
        co_return std::nullopt;
    }
    const QVariant expiry = chosen->at(1);
    // Validity tells "no expiry" apart from a date, so an absent expiry comes back as nullopt
    // instead of a null QDateTime.
    co_return EnrollResult{chosen->at(0).toString(),
                           expiry.isValid() ? std::optional<QDateTime>(expiry.toDateTime()) : std::nullopt};
}

} // namespace vardek::admin_enrollments
