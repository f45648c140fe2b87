#pragma once

// The course form: creates a course or edits its title, description, category and chat-service
// bot, in the guarded form dialog. Saving reloads the course list's first page, drops the held
// record of an edited course, shows "Course created." or "Course updated." and closes the dialog;
// a failure shows the error and keeps the input.

#include "features/administration/courses/domain/admin_course.h"
#include "features/administration/courses/domain/course_form_rules.h"

#include <QPointer>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek {
class AppButton;
class AppDialogFrame;
class AppSelect;
} // namespace vardek

namespace vardek::state {
class Container;
}

namespace vardek::admin_shared {
class AdminTextField;
class DirtyFlag;
class DirtyFormGuard;
} // namespace vardek::admin_shared

namespace vardek::admin_courses {

class AdminCourseFormScreen : public QWidget {
    Q_OBJECT
public:
    AdminCourseFormScreen(state::Container &container, std::optional<AdminCourse> course, admin_shared::DirtyFlag *dirty,
                          QWidget *parent = nullptr);

    CourseFormValues values() const;
    bool isSaving() const { return saving_; }
    void submit();

    admin_shared::AdminTextField *titleField() const { return titleController_; }
    admin_shared::AdminTextField *descriptionField() const { return descriptionController_; }
    admin_shared::AdminTextField *botField() const { return murvexBotIdController_; }
    AppSelect *categoryField() const { return category_; }
    AppButton *cancelButton() const { return cancel_; }
    AppButton *saveButton() const { return save_; }
    AppDialogFrame *frame() const { return frame_; }
    admin_shared::DirtyFormGuard *guard() const { return guard_; }

private:
    void syncDirty();
    void setSaving(bool saving);
    void showCategories();
    static QCoro::Task<> save(QPointer<AdminCourseFormScreen> self, state::Container &container,
                              std::optional<AdminCourse> course, CourseInput input);

    state::Container &container_;
    std::optional<AdminCourse> course_;
    QPointer<admin_shared::DirtyFlag> dirty_;
    // The values the form opened with, used only for the dirty test (raw texts, blanks included).
    QString initialTitle_;
    QString initialDescription_;
    QString initialMurvexBotId_;
    std::optional<QString> initialCategoryId_;
    std::optional<QString> categoryId_;
    QList<std::pair<QString, int>> categoryIds_;
    bool saving_ = false;
    admin_shared::AdminTextField *titleController_;
    admin_shared::AdminTextField *descriptionController_;
    AppSelect *category_;
    admin_shared::AdminTextField *murvexBotIdController_;
    AppButton *cancel_;
    AppButton *save_;
    AppDialogFrame *frame_;
    admin_shared::DirtyFormGuard *guard_;
};

// Opens the form for a new course (no course) or the given one; completes when it closes.
QCoro::Task<> showAdminCourseFormDialog(QWidget *context, state::Container &container,
                                        std::optional<AdminCourse> course = std::nullopt);

} // namespace vardek::admin_courses
