#include "features/administration/courses/presentation/admin_course_form.h"

#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/state/bind.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/fields/select_field.h"
#include "features/administration/courses/application/admin_courses_providers.h"
#include "features/administration/shared/presentation/admin_form_dialog.h"
#include "features/administration/shared/presentation/admin_text_field.h"

#include <QTimer>
#include <QVBoxLayout>

namespace vardek::admin_courses {

using admin_shared::AdminTextField;

namespace {

// The select's value for "no category" (the select's own none row).
QVariant categoryValue(const std::optional<QString> &id)
{
    return id ? QVariant(*id) : QVariant();
}

} // namespace

AdminCourseFormScreen::AdminCourseFormScreen(state::Container &container, std::optional<AdminCourse> course,
                                             admin_shared::DirtyFlag *dirty, QWidget *parent)
    : QWidget(parent), container_(container), course_(std::move(course)), dirty_(dirty),
      initial_(courseFormStart(course_)), categoryId_(initial_.categoryId)
{
    const bool editing = course_.has_value();
    title_ = new AdminTextField({.label = QStringLiteral("Title"), .maxLength = courseTitleLimit});
    description_ = new AdminTextField({.label = QStringLiteral("Description (optional)"),
                                       .maxLength = courseDescriptionLimit,
                                       .multiLine = true,
                                       .lines = 4,
                                       .showCounter = true});
    category_ = new AppSelect;
    category_->setLabel(QStringLiteral("Category (optional)"));
    category_->setNoneLabel(QStringLiteral("None"));
    const bool bound = course_ && course_->murvexGroupId.has_value();
    bot_ = new AdminTextField({.label = QStringLiteral("Murvex bot id"),
                               .hint = QStringLiteral("Required before chat can sync"),
                               .helper = bound ? QStringLiteral("Bound for this course’s lifetime")
                                               : QStringLiteral("One bot per course group"),
                               .maxLength = courseBotIdLimit});
    title_->setText(initial_.title);
    description_->setText(initial_.description);
    bot_->setText(initial_.murvexBotId);
    bot_->setReadOnly(bound);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    for (QWidget *field : QList<QWidget *>{title_, description_, category_, bot_}) {
        column->addWidget(field);
    }

    cancel_ = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary);
    save_ = new AppButton(editing ? QStringLiteral("Save changes") : QStringLiteral("Create course"),
                          AppButtonVariant::primary);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { guard_->requestClose(); });
    connect(save_, &QAbstractButton::clicked, this, [this] { submit(); });
    frame_ = new AppDialogFrame(editing ? QStringLiteral("Edit course") : QStringLiteral("Create course"), content,
                                {cancel_, save_});
    frame_->setMaxWidth(520);
    frame_->setHeightFactor(0.75);
    frame_->setScrollable(true);
    guard_ = new admin_shared::DirtyFormGuard(frame_, dirty);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(guard_);
    setSaving(false);

    connect(title_, &AdminTextField::textChanged, this, &AdminCourseFormScreen::syncDirty);
    connect(description_, &AdminTextField::textChanged, this, &AdminCourseFormScreen::syncDirty);
    connect(bot_, &AdminTextField::textChanged, this, &AdminCourseFormScreen::syncDirty);
    connect(category_, &AppSelect::changed, this, [this](const QVariant &value) {
        categoryId_ = value.isValid() && !value.toString().isEmpty() ? std::optional<QString>(value.toString())
                                                                      : std::nullopt;
        syncDirty();
    });
    state::bind(this, container_, courseCategoryOptionsProvider,
                [this](const state::AsyncValue<QList<CourseCategoryOption>> &options) {
                    QList<AppSelectOption> rows;
                    if (const auto *list = options.valueOrNull(); list && options.isData()) {
                        for (const CourseCategoryOption &option : *list) {
                            rows.append(AppSelectOption(option.id, option.name, {}, {}, option.depth));
                        }
                    }
                    const QSignalBlocker blocker(category_);
                    category_->setOptions(rows);
                    // Shown only when it is among the choices; the chosen id is kept either way.
                    bool known = false;
                    for (const AppSelectOption &row : rows) {
                        known = known || (categoryId_ && row.value.toString() == *categoryId_);
                    }
                    category_->setValue(known ? categoryValue(categoryId_) : QVariant());
                });
    QTimer::singleShot(0, title_, [field = title_] { field->focusInput(); });
}

CourseFormValues AdminCourseFormScreen::values() const
{
    return CourseFormValues{
        .title = title_->text(),
        .description = description_->text(),
        .murvexBotId = bot_->text(),
        .categoryId = categoryId_,
    };
}

void AdminCourseFormScreen::syncDirty()
{
    const bool dirty = values() != initial_;
    if (dirty_ && dirty_->value() != dirty) {
        dirty_->setValue(dirty);
    }
}

void AdminCourseFormScreen::setSaving(bool saving)
{
    saving_ = saving;
    save_->setLoading(saving);
    cancel_->setActionEnabled(!saving);
    save_->setActionEnabled(!saving);
}

void AdminCourseFormScreen::submit()
{
    if (saving_) {
        return;
    }
    const CourseFormValues current = values();
    title_->setError(courseTitleError(current.title));
    description_->setError(courseDescriptionError(current.description));
    if (title_->error() || description_->error()) {
        return;
    }
    setSaving(true);
    save(QPointer<AdminCourseFormScreen>(this), container_, course_, courseFormInput(current, course_));
}

QCoro::Task<> AdminCourseFormScreen::save(QPointer<AdminCourseFormScreen> self, state::Container &container,
                                          std::optional<AdminCourse> course, CourseInput input)
{
    auto repository = container.read(adminCoursesRepositoryProvider);
    try {
        if (course) {
            co_await repository->update(course->id, input);
            // A course page or chat opened later reads the course again.
            invalidateAdminCourses(container, {course->id});
        } else {
            co_await repository->create(input);
        }
        co_await state::notifierOf(container, adminCourseListControllerProvider).reload();
        if (self) {
            self->setSaving(false);
            // The opener shows the success message once the dialog has closed.
            if (AppModalRoute *route = AppModalRoute::of(self)) {
                route->closeWith(course ? QStringLiteral("Course updated.") : QStringLiteral("Course created."));
            }
        }
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
            self->setSaving(false);
        }
    }
}

QCoro::Task<> showAdminCourseFormDialog(QWidget *context, state::Container &container, std::optional<AdminCourse> course)
{
    auto *dirty = new admin_shared::DirtyFlag;
    state::Container *holder = &container;
    const AppModalBuilder builder = [holder, course, dirty](AppModalRoute &) -> QWidget * {
        return new AdminCourseFormScreen(*holder, course, dirty);
    };
    const QPointer<QWidget> guard(context);
    const std::optional<QString> saved = co_await admin_shared::showAdminFormDialog<QString>(context, builder, dirty);
    if (saved && guard) {
        AppFeedback::showSuccess(guard, *saved);
    }
}

} // namespace vardek::admin_courses
