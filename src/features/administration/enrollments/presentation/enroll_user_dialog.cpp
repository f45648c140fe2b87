#include "features/administration/enrollments/presentation/enroll_user_dialog.h"

#include "core/async/clock.h"
#include "core/async/clock_provider.h"
#include "core/utils/app_date_format.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/fields/search_field.h"
#include "features/administration/enrollments/presentation/access_duration_dialog.h"
#include "features/administration/users/application/admin_users_providers.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

namespace vardek::admin_enrollments {

using namespace std::chrono_literals;

EnrollUserDialog::EnrollUserDialog(state::Container &container, QWidget *parent)
    : QWidget(parent), container_(container)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(QStringLiteral("Search and select a student to enroll."), this));
    search_ = new AppSearchField(QStringLiteral("Search by name or email…"), false, this);
    connect(search_, &AppSearchField::textChanged, this, [this](const QString &text) { onSearchChanged(text); });
    column->addWidget(search_);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("enroll-user-results"));
    list_->setMaximumHeight(280);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = list_->row(item);
        if (row >= 0 && row < found_.size()) {
            pick(found_.at(row));
        }
    });
    column->addWidget(list_);
    empty_ = new QLabel(QStringLiteral("No users found."), this);
    empty_->setAlignment(Qt::AlignCenter);
    column->addWidget(empty_);
    column->addWidget(new QLabel(QStringLiteral("Access"), this));
    expiryButton_ = new AppButton(QString(), AppButtonVariant::secondary, [this] { pickExpiry(); }, this);
    expiryButton_->setObjectName(QStringLiteral("enroll-expiry"));
    column->addWidget(expiryButton_);
    clearExpiry_ = new AppButton(QStringLiteral("Clear expiry"), AppButtonVariant::tertiary,
                                 [this] { setExpiry(std::nullopt); }, this);
    column->addWidget(clearExpiry_);
    render();
    search(std::nullopt);
}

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
    debounce_ = clock->schedule(400ms, [self, text] {
        if (self) {
            const QString trimmed = text.trimmed();
            self->search(trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
        }
    });
}

QCoro::Task<> EnrollUserDialog::search(std::optional<QString> text)
{
    QPointer<EnrollUserDialog> self(this);
    const int sequence = ++searchSequence_;
    loading_ = true;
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
        if (!self || sequence != searchSequence_) {
            co_return;
        }
    }
    loading_ = false;
    render();
}

void EnrollUserDialog::pick(const admin_users::AdminUser &user)
{
    picked_ = user;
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
    if (self && chosen) {
        setExpiry(chosen);
    }
}

std::optional<EnrollResult> EnrollUserDialog::result() const
{
    if (!picked_) {
        return std::nullopt;
    }
    return EnrollResult{picked_->id, expiry_};
}

void EnrollUserDialog::render()
{
    list_->clear();
    for (const admin_users::AdminUser &user : found_) {
        auto *item = new QListWidgetItem(user.fullName() + QStringLiteral("\n") + user.email, list_);
        item->setData(Qt::UserRole, user.id);
        item->setCheckState(picked_ && picked_->id == user.id ? Qt::Checked : Qt::Unchecked);
    }
    list_->setVisible(!loading_ && !found_.isEmpty());
    empty_->setVisible(!loading_ && found_.isEmpty());
    expiryButton_->setLabel(expiry_ ? QStringLiteral("Expires ") + AppDateFormat::date(*expiry_)
                                    : QStringLiteral("Access duration (optional)"));
    clearExpiry_->setVisible(expiry_.has_value());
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
                route.closeWith(QVariantList{result->userId, result->expiresAt ? QVariant(*result->expiresAt) : QVariant()});
            }
        });
        content->setEnrollButton(enroll);
        auto *frame = new AppDialogFrame(QStringLiteral("Enroll in ") + courseTitle, content, {cancel, enroll});
        frame->setMaxWidth(440);
        return frame;
    };
    const std::optional<QVariantList> chosen = co_await showAppDialog<QVariantList>(context, builder);
    if (!chosen || chosen->size() != 2) {
        co_return std::nullopt;
    }
    const QVariant expiry = chosen->at(1);
    co_return EnrollResult{chosen->at(0).toString(),
                           expiry.isValid() ? std::optional<QDateTime>(expiry.toDateTime()) : std::nullopt};
}

} // namespace vardek::admin_enrollments
