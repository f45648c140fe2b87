#include "features/administration/enrollments/presentation/course_enrollments_screen.h"

#include "core/async/clock.h"
#include "core/async/clock_provider.h"
#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/state/bind.h"
#include "core/utils/app_date_format.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/widgets/fields/filter_chip.h"
#include "core/widgets/fields/search_field.h"
#include "core/widgets/pages/page_app_bar.h"
#include "features/administration/enrollments/application/admin_enrollment_providers.h"
#include "features/administration/enrollments/presentation/access_duration_dialog.h"
#include "features/administration/enrollments/presentation/enroll_user_dialog.h"
#include "features/administration/shared/presentation/admin_app_bar_actions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

namespace vardek::admin_enrollments {

using namespace std::chrono_literals;

namespace {

QString statusText(EnrollmentStatus status)
{
    switch (status) {
    case EnrollmentStatus::active:
        return QStringLiteral("Active");
    case EnrollmentStatus::expired:
        return QStringLiteral("Expired");
    case EnrollmentStatus::cancelled:
        return QStringLiteral("Cancelled");
    case EnrollmentStatus::completed:
        return QStringLiteral("Completed");
    }
    return {};
}

std::optional<QString> progressLabel(const AdminEnrollment &enrollment)
{
    if (enrollment.status == EnrollmentStatus::completed) {
        return std::nullopt;
    }
    if (enrollment.progressPercent > 0) {
        return QString::number(enrollment.progressPercent) + QStringLiteral("% complete");
    }
    if (enrollment.status == EnrollmentStatus::active) {
        return QStringLiteral("Not started");
    }
    return std::nullopt;
}

} // namespace

QString rosterFooter(const AdminEnrollment &enrollment)
{
    QString footer = enrollment.expiresAt ? QStringLiteral("Expires ") + AppDateFormat::date(*enrollment.expiresAt)
                                          : QStringLiteral("No expiry");
    if (const auto progress = progressLabel(enrollment)) {
        footer += QStringLiteral(" · ") + *progress;
    }
    return footer;
}

CourseEnrollmentsScreen::CourseEnrollmentsScreen(state::Container &container, QString courseId, QString courseTitle,
                                                 bool embedded, QWidget *parent)
    : QWidget(parent), container_(container), courseId_(std::move(courseId)), courseTitle_(std::move(courseTitle))
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    if (!embedded) {
        auto *appBar = new AppPageAppBar(this);
        appBar->setTitleText(courseTitle_);
        appBar->setShowBottomDivider(true);
        page->addWidget(appBar);
    }
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(embedded ? 0 : 24, 8, embedded ? 0 : 24, 8);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(QStringLiteral("Students"), body), 1);
    titleRow->addWidget(new AppButton(QStringLiteral("Enroll"), AppButtonVariant::primary, [this] { enroll(); }, body));
    column->addLayout(titleRow);
    auto *segments = new QHBoxLayout;
    const QList<std::pair<QString, std::optional<EnrollmentStatus>>> filters{
        {QStringLiteral("All"), std::nullopt},
        {QStringLiteral("Active"), EnrollmentStatus::active},
        {QStringLiteral("Expired"), EnrollmentStatus::expired},
        {QStringLiteral("Cancelled"), EnrollmentStatus::cancelled},
        {QStringLiteral("Completed"), EnrollmentStatus::completed}};
    for (const auto &[label, filter] : filters) {
        const std::optional<EnrollmentStatus> value = filter;
        auto *chip = new AppChoiceChip(label, false, [this, value] {
            setStatus(value && value == status_ ? std::nullopt : value);
        }, body);
        chip->setObjectName(QStringLiteral("roster-status-") + label);
        segments_.append({chip, value});
        segments->addWidget(chip);
    }
    segments->addStretch(1);
    column->addLayout(segments);
    search_ = new AppSearchField(QStringLiteral("Search students…"), true, body);
    connect(search_, &AppSearchField::textChanged, this, [this](const QString &text) { onSearchChanged(text); });
    column->addWidget(search_);
    state_ = new QLabel(body);
    state_->setObjectName(QStringLiteral("roster-state"));
    state_->setWordWrap(true);
    column->addWidget(state_);
    list_ = new QListWidget(body);
    list_->setObjectName(QStringLiteral("roster-list"));
    list_->setSpacing(6);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = list_->row(item);
        if (row < 0 || row >= rows_.size()) {
            return;
        }
        const AdminEnrollment enrollment = rows_.at(row);
        auto *menu = new QMenu(list_);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("Extend"), this, [this, enrollment] { renew(enrollment); });
        if (enrollment.status == EnrollmentStatus::active) {
            menu->addAction(QStringLiteral("Cancel enrollment"), this, [this, enrollment] { cancel(enrollment); });
        }
        menu->popup(QCursor::pos());
    });
    column->addWidget(list_, 1);
    loadMore_ = new admin_shared::LoadMoreButton([this] {
        state::notifierOf(container_, adminEnrollmentListControllerProvider(courseId_)).loadMore();
    }, false, body);
    column->addWidget(loadMore_);
    page->addWidget(body, 1);
    showRoster();
}

CourseEnrollmentsScreen::~CourseEnrollmentsScreen() = default;

void CourseEnrollmentsScreen::showRoster()
{
    state::bind(this, container_, adminEnrollmentListControllerProvider(courseId_),
                [this](const state::AsyncValue<AdminEnrollmentListState> &value) {
                    status_ = state::notifierOf(container_, adminEnrollmentListControllerProvider(courseId_)).status();
                    for (const auto &[chip, filter] : segments_) {
                        chip->setSelected(filter == status_);
                    }
                    list_->clear();
                    loadMore_->setVisible(false);
                    if (const AdminEnrollmentListState *roster = value.valueOrNull(); roster && !value.isError()) {
                        rows_ = roster->items;
                        for (const AdminEnrollment &enrollment : rows_) {
                            new QListWidgetItem(enrollment.user.fullName() + QStringLiteral("\n") + enrollment.user.email
                                                    + QStringLiteral("\n") + statusText(enrollment.status)
                                                    + QStringLiteral(" · ") + rosterFooter(enrollment),
                                                list_);
                        }
                        loadMore_->setVisible(roster->hasMore());
                        const bool filtered = status_.has_value() || !typed_.isEmpty();
                        state_->setText(rows_.isEmpty() ? (filtered ? QStringLiteral("No students found\nNo one matches this search or status.")
                                                                    : QStringLiteral("No students yet\nEnroll someone to add them to this course."))
                                                        : QString());
                        state_->setVisible(rows_.isEmpty());
                    } else if (value.isError()) {
                        state_->setText(ErrorPresenter::messageFor(value.error()));
                        state_->setVisible(true);
                    } else {
                        state_->setText(QStringLiteral("Loading…"));
                        state_->setVisible(true);
                    }
                });
}

void CourseEnrollmentsScreen::onSearchChanged(const QString &text)
{
    typed_ = text.trimmed();
    Clock *clock = container_.read(clockProvider);
    QPointer<CourseEnrollmentsScreen> self(this);
    debounce_ = clock->schedule(400ms, [self] {
        if (self) {
            state::notifierOf(self->container_, adminEnrollmentListControllerProvider(self->courseId_))
                .setSearch(self->typed_.isEmpty() ? std::nullopt : std::optional<QString>(self->typed_));
        }
    });
}

void CourseEnrollmentsScreen::setStatus(std::optional<EnrollmentStatus> status)
{
    state::notifierOf(container_, adminEnrollmentListControllerProvider(courseId_)).setStatus(status);
}

QCoro::Task<> CourseEnrollmentsScreen::reload()
{
    co_await state::notifierOf(container_, adminEnrollmentListControllerProvider(courseId_)).reload();
}

QCoro::Task<> CourseEnrollmentsScreen::enroll()
{
    if (busy_) {
        co_return;
    }
    QPointer<CourseEnrollmentsScreen> self(this);
    const std::optional<EnrollResult> chosen = co_await showEnrollUserDialog(this, container_, courseTitle_);
    if (!self || !chosen) {
        co_return;
    }
    busy_ = true;
    auto repository = container_.read(adminEnrollmentsRepositoryProvider);
    try {
        (void)co_await repository->enroll(courseId_, chosen->userId, chosen->expiresAt);
        if (self) {
            co_await reload();
        }
        if (self) {
            AppFeedback::showSuccess(this, QStringLiteral("Student enrolled."));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
    if (self) {
        busy_ = false;
    }
}

QCoro::Task<> CourseEnrollmentsScreen::renew(AdminEnrollment enrollment)
{
    if (busy_) {
        co_return;
    }
    QPointer<CourseEnrollmentsScreen> self(this);
    Clock *clock = container_.read(clockProvider);
    const std::optional<QDateTime> chosen = co_await showAccessDurationDialog(this, enrollment.expiresAt, QString(), clock);
    if (!self || !chosen) {
        co_return;
    }
    busy_ = true;
    auto repository = container_.read(adminEnrollmentsRepositoryProvider);
    try {
        (void)co_await repository->renew(enrollment.id, *chosen);
        if (self) {
            co_await reload();
        }
        if (self) {
            AppFeedback::showSuccess(this, QStringLiteral("Enrollment extended."));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
    if (self) {
        busy_ = false;
    }
}

QCoro::Task<> CourseEnrollmentsScreen::cancel(AdminEnrollment enrollment)
{
    if (busy_) {
        co_return;
    }
    QPointer<CourseEnrollmentsScreen> self(this);
    const bool confirmed = co_await showAppConfirmDialog(
        this, QStringLiteral("Cancel enrollment?"),
        QStringLiteral("This revokes ") + enrollment.user.fullName() + QStringLiteral("'s access to \"") + courseTitle_
            + QStringLiteral("\". Their progress is kept; you can re-enroll them later."),
        QStringLiteral("Cancel enrollment"), QStringLiteral("Keep"), true);
    if (!confirmed || !self) {
        co_return;
    }
    busy_ = true;
    auto repository = container_.read(adminEnrollmentsRepositoryProvider);
    try {
        (void)co_await repository->cancel(enrollment.id);
        if (self) {
            co_await reload();
        }
        if (self) {
            AppFeedback::showSuccess(this, QStringLiteral("Enrollment cancelled."));
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(this, std::current_exception());
        }
    }
    if (self) {
        busy_ = false;
    }
}

} // namespace vardek::admin_enrollments
