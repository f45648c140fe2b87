/*
 * Builds the dialog that creates a course or edits an existing one, and saves the result. The
 * opener shares one dirty flag between the form, which updates it on edits, and the dialog helper,
 * then awaits the dialog's result. Pressing the save button validates the fields, locks the
 * buttons and starts a coroutine that writes to the repository, reloads the course list and closes
 * the route with a message. That message travels back to the opener, which shows it once the
 * dialog is gone. On failure the form stays open with its input.
 */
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
    // An invalid QVariant stands for no category; the changed handler in the constructor maps it
    // back to nullopt, so the two must stay in step.
    return id ? QVariant(*id) : QVariant();
}

} // namespace

// An empty course means create, a filled one means edit. The later initializers read course_
// rather than the parameter, which has already been moved from.
AdminCourseFormScreen::AdminCourseFormScreen(state::Container &container, std::optional<AdminCourse> course,
                                             admin_shared::DirtyFlag *dirty, QWidget *parent)
    : QWidget(parent), container_(container), course_(std::move(course)), dirty_(dirty),
      categoryId_(courseFormStart(course_).categoryId)
{
    const CourseFormValues start = courseFormStart(course_);
    const bool editing = course_.has_value();
    titleController_ = new AdminTextField({.label = QStringLiteral("Title"), .maxLength = courseTitleLimit});
    descriptionController_ = new AdminTextField({.label = QStringLiteral("Description (optional)"),
                                       .maxLength = courseDescriptionLimit,
                                       .multiLine = true,
                                       .lines = 4,
                                       .showCounter = true});
    category_ = new AppSelect;
    category_->setLabel(QStringLiteral("Category (optional)"));
    category_->setNoneLabel(QStringLiteral("None"));
    // A course that already has a group id keeps its bot id: the field still shows it, but becomes
    // read-only further down.
    const bool bound = course_ && course_->murvexGroupId.has_value();
    murvexBotIdController_ = new AdminTextField({.label = QStringLiteral("Murvex bot id"),
                               .hint = QStringLiteral("Required before chat can sync"),
                               .helper = bound ? QStringLiteral("Bound for this course’s lifetime")
                                               : QStringLiteral("One bot per course group"),
                               .maxLength = courseBotIdLimit});
    titleController_->setText(start.title);
    descriptionController_->setText(start.description);
    murvexBotIdController_->setText(start.murvexBotId);
    // The baselines are read back from the fields instead of taken from start, so if a field
    // adjusts the text it is given, the untouched form still compares as unchanged.
    initialTitle_ = titleController_->text();
    initialDescription_ = descriptionController_->text();
    initialMurvexBotId_ = murvexBotIdController_->text();
    initialCategoryId_ = categoryId_;
    murvexBotIdController_->setReadOnly(bound);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    for (QWidget *field : QList<QWidget *>{titleController_, descriptionController_, category_, murvexBotIdController_}) {
        column->addWidget(field);
    }

    cancel_ = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary);
    save_ = new AppButton(editing ? QStringLiteral("Save changes") : QStringLiteral("Create course"),
                          AppButtonVariant::primary);
    // guard_ is assigned further down. The lambda captures this and reads the member at click
    // time, so the order here does no harm.
    connect(cancel_, &QAbstractButton::clicked, this, [this] { guard_->requestClose(); });
    connect(save_, &QAbstractButton::clicked, this, [this] { submit(); });
    frame_ = new AppDialogFrame(editing ? QStringLiteral("Edit course") : QStringLiteral("Create course"), content,
                                {cancel_, save_});
    frame_->setMaxWidth(520);
    frame_->setHeightFactor(0.75);
    frame_->setScrollable(true);
    // The guard wraps the frame and is itself what goes into the layout. Cancel goes through it
    // instead of closing the route directly.
    guard_ = new admin_shared::DirtyFormGuard(frame_, dirty);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(guard_);
    setSaving(false);

    // Connected after the initial texts are set, so filling the form does not run syncDirty.
    connect(titleController_, &AdminTextField::textChanged, this, &AdminCourseFormScreen::syncDirty);
    connect(descriptionController_, &AdminTextField::textChanged, this, &AdminCourseFormScreen::syncDirty);
    connect(murvexBotIdController_, &AdminTextField::textChanged, this, &AdminCourseFormScreen::syncDirty);
    connect(category_, &AppSelect::changed, this, [this](const QVariant &value) {
        // Both an invalid value and an empty string count as no category, which keeps the
        // comparison with initialCategoryId_ consistent.
        categoryId_ = value.isValid() && !value.toString().isEmpty() ? std::optional<QString>(value.toString())
                                                                      : std::nullopt;
        syncDirty();
    });
    // Runs for loading and error states too. Rows are filled only from a data state; otherwise the
    // list is empty and the select shows its none row, while categoryId_ keeps the real choice.
    state::bind(this, container_, courseCategoryOptionsProvider,
                [this](const state::AsyncValue<QList<CourseCategoryOption>> &options) {
                    QList<AppSelectOption> rows;
                    if (const auto *list = options.valueOrNull(); list && options.isData()) {
                        for (const CourseCategoryOption &option : *list) {
                            rows.append(AppSelectOption(option.id, option.name, {}, {}, option.depth));
                        }
                    }
                    // Without the blocker, a change signal from these updates would reach the
                    // handler above. For a course in category "c7" whose options are still
                    // loading, showing the none row could then clear categoryId_, mark the form
                    // dirty and drop the category on save.
                    const QSignalBlocker blocker(category_);
                    category_->setOptions(rows);
                    // Shown only when it is among the choices; the chosen id is kept either way.
                    bool known = false;
                    for (const AppSelectOption &row : rows) {
                        known = known || (categoryId_ && row.value.toString() == *categoryId_);
                    }
                    category_->setValue(known ? categoryValue(categoryId_) : QVariant());
                });
    // The zero timer delays focusing until control returns to the event loop, after construction
    // has finished. The field is the timer's context object, so nothing runs if it is destroyed
    // first.
    QTimer::singleShot(0, titleController_, [field = titleController_] { field->focusInput(); });
}

// The category comes from categoryId_, not from the select, which may be showing none for an id
// missing from its options.
CourseFormValues AdminCourseFormScreen::values() const
{
    return CourseFormValues{
        .title = titleController_->text(),
        .description = descriptionController_->text(),
        .murvexBotId = murvexBotIdController_->text(),
        .categoryId = categoryId_,
    };
}

// Compares everything with the baselines each time instead of latching on the first edit. Changing
// "Algebra" to "Algebra 1" sets the flag, and deleting the suffix clears it again. The flag is
// optional, and is written only when its value differs.
void AdminCourseFormScreen::syncDirty()
{
    const bool dirty = titleController_->text() != initialTitle_ || descriptionController_->text() != initialDescription_
                       || murvexBotIdController_->text() != initialMurvexBotId_ || categoryId_ != initialCategoryId_;
    if (dirty_ && dirty_->value() != dirty) {
        dirty_->setValue(dirty);
    }
}

// saving_ is what submit() checks to refuse a second run; the button states only mirror it.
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
    // Both errors are set before either is tested, so one press reports both problems and also
    // clears messages that no longer apply.
    titleController_->setError(courseTitleError(current.title));
    descriptionController_->setError(courseDescriptionError(current.description));
    if (titleController_->error() || descriptionController_->error()) {
        return;
    }
    setSaving(true);
    // The returned task is dropped on purpose: a QCoro task starts running at once and continues
    // without its handle. Failures must therefore be handled inside save().
    save(QPointer<AdminCourseFormScreen>(this), container_, course_, courseFormInput(current, course_));
}

// The form can be destroyed during any await, so the coroutine works from its own copies and tests
// self before touching the widget. The container is held by reference and must outlive the whole
// save.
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
        // Awaited before closing, so the list has been reloaded by the time the dialog goes away.
        // It runs even if the form has already gone.
        co_await state::notifierOf(container, adminCourseListControllerProvider).reload();
        if (self) {
            self->setSaving(false);
            // The opener shows the success message once the dialog has closed.
            if (AppModalRoute *route = AppModalRoute::of(self)) {
                route->closeWith(course ? QStringLiteral("Course updated.") : QStringLiteral("Course created."));
            }
        }
    } catch (...) {
        // Unlocking the buttons lets the user correct the input and submit again.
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
    // The builder holds a pointer to the container and its own copy of the course, so it does not
    // refer to this function's parameters.
    const AppModalBuilder builder = [holder, course, dirty](AppModalRoute &) -> QWidget * {
        return new AdminCourseFormScreen(*holder, course, dirty);
    };
    // The context widget may be destroyed while the dialog is open, so it is tracked here and
    // tested again after the await.
    const QPointer<QWidget> guard(context);
    const std::optional<QString> saved = co_await admin_shared::showAdminFormDialog<QString>(context, builder, dirty);
    // A dialog that ends without a result, such as a cancelled one, yields no value and shows no
    // message.
    if (saved && guard) {
        AppFeedback::showSuccess(guard, *saved);
    }
}

} // namespace vardek::admin_courses
