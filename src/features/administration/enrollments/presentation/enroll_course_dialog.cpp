/*
 * Runs a modal in which published courses are ticked and one optional expiry is set, then hands
 * both back to the awaiting caller. The ticks live in the embedded picker, whose change signal
 * leads to render(); the expiry is kept here and changed through setExpiry(), which ends in
 * render() too. The footer buttons are created outside the widget, so the Enroll button has to be
 * handed in before render() can keep it in step. showEnrollCourseDialog() joins these parts and
 * carries the answer out through a shared slot.
 */
#include "features/administration/enrollments/presentation/enroll_course_dialog.h"

#include "core/async/clock_provider.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_date_format.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "features/administration/enrollments/presentation/access_duration_dialog.h"
#include "features/administration/enrollments/presentation/published_course_picker.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace vardek::admin_enrollments {

EnrollCourseDialog::EnrollCourseDialog(state::Container &container, QWidget *parent)
    : QWidget(parent), container_(container)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QLabel *intro = styledLabel(QStringLiteral("Choose one or more published courses to enroll this student in."),
                                AppTheme::ui(14, 400, AppTheme::colorScheme().onSurfaceVariant), this);
    intro->setWordWrap(true);
    column->addWidget(intro);
    picker_ = new PublishedCoursePicker(container_, {}, this);
    // Ticks change inside the picker, so this signal is what brings the Enroll button's count and
    // enabled state up to date.
    connect(picker_, &PublishedCoursePicker::selectionChanged, this, [this] { render(); });
    column->addWidget(picker_);

    column->addWidget(styledLabel(QStringLiteral("Access"), AppTheme::ui(14, 600), this));
    expiryButton_ = new AppButton(QString(), AppButtonVariant::secondary, [this] { pickExpiry(); }, this);
    expiryButton_->setObjectName(QStringLiteral("enroll-course-expiry"));
    expiryButton_->setIcon(kitGlyph(KitGlyph::event));
    column->addWidget(expiryButton_, 0, Qt::AlignLeft);
    clearExpiry_ = new AppButton(QStringLiteral("Clear expiry"), AppButtonVariant::tertiary,
                                 [this] { setExpiry(std::nullopt); }, this);
    column->addWidget(clearExpiry_, 0, Qt::AlignLeft);
    // enroll_ is still null at this point; this call gives the expiry button its first label,
    // which was left blank above, and hides "Clear expiry".
    render();
}

QStringList EnrollCourseDialog::shownTitles() const
{
    return picker_->shownTitles();
}

const std::optional<QList<admin_courses::AdminCourse>> &EnrollCourseDialog::courses() const
{
    return picker_->courses();
}

const CourseSelection &EnrollCourseDialog::selection() const
{
    return picker_->selection();
}

void EnrollCourseDialog::toggle(const admin_courses::AdminCourse &course)
{
    picker_->toggle(course);
}

void EnrollCourseDialog::setExpiry(std::optional<QDateTime> expiry)
{
    expiry_ = std::move(expiry);
    render();
}

QCoro::Task<> EnrollCourseDialog::pickExpiry()
{
    // The dialog can be destroyed while the coroutine is suspended. The QPointer then reads null,
    // which keeps the code after the await from touching a dead object.
    QPointer<EnrollCourseDialog> self(this);
    Clock *clock = container_.read(clockProvider);
    const std::optional<QDateTime> current = expiry_;
    const std::optional<QDateTime> chosen = co_await showAccessDurationDialog(this, current, QString(), clock);
    // An empty answer keeps the stored expiry; removing it goes through "Clear expiry", which
    // passes nullopt to setExpiry().
    if (self && chosen) {
        setExpiry(chosen);
    }
}

std::optional<EnrollCourseResult> EnrollCourseDialog::result() const
{
    // An expiry alone is no result: with a date set and nothing ticked this still returns nullopt.
    if (selection().isEmpty()) {
        return std::nullopt;
    }
    return EnrollCourseResult{selection().choices(), expiry_};
}

void EnrollCourseDialog::setEnrollButton(AppButton *button)
{
    enroll_ = button;
    // Rendering at once replaces the button's plain "Enroll" label and disables it while nothing
    // is ticked, without waiting for the first change.
    render();
}

void EnrollCourseDialog::render()
{
    expiryButton_->setLabel(expiry_ ? QStringLiteral("Expires ") + AppDateFormat::date(*expiry_)
                                    : QStringLiteral("Access duration (optional)"));
    clearExpiry_->setVisible(expiry_.has_value());
    if (enroll_) {
        enroll_->setLabel(enrollCoursesButtonLabel(selection().size()));
        enroll_->setEnabled(!selection().isEmpty());
    }
}

QCoro::Task<std::optional<EnrollCourseResult>> showEnrollCourseDialog(QWidget *context, state::Container &container,
                                                                     QString userDisplayName)
{
    // The route closes with a bare bool, so the courses and expiry travel in this slot. It is
    // shared because the builder and the button callback hold their own copies of the pointer.
    auto result = std::make_shared<std::optional<EnrollCourseResult>>();
    const AppModalBuilder builder = [&container, userDisplayName, result](AppModalRoute &route) -> QWidget * {
        auto *content = new EnrollCourseDialog(container);
        auto *cancel = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [&route] { route.closeWith(); });
        auto *enroll = new AppButton(QStringLiteral("Enroll"), AppButtonVariant::primary, [&route, content, result] {
            // With nothing ticked the click does nothing and the dialog stays open. Otherwise the
            // slot is filled before the route closes, because the awaiting coroutine reads it
            // afterwards.
            if (std::optional<EnrollCourseResult> chosen = content->result()) {
                *result = std::move(chosen);
                route.closeWith(true);
            }
        });
        enroll->setObjectName(QStringLiteral("enroll-course-confirm"));
        content->setEnrollButton(enroll);
        auto *frame = new AppDialogFrame(QStringLiteral("Enroll ") + userDisplayName, content, {cancel, enroll});
        frame->setMaxWidth(440);
        return frame;
    };
    const std::optional<bool> closed = co_await showAppDialog<bool>(context, builder);
    // Cancel closes the route without a value, which ends here as "nothing chosen".
    if (!closed) {
        co_return std::nullopt;
    }
    co_return *result;
}

} // namespace vardek::admin_enrollments
