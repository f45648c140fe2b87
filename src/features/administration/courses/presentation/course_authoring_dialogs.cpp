// The course-authoring dialogs the student course screens' edit controls open: the section form,
// the lesson editor, the library pickers and the card dialog, each the dialog of its own screen.

#include "features/administration/courses/presentation/course_authoring_dialogs.h"

#include "features/administration/courses/presentation/edit_module_card_dialog.h"
#include "features/administration/courses/presentation/lesson_editor_dialog.h"
#include "features/administration/courses/presentation/library_picker.h"
#include "features/administration/courses/presentation/section_form_dialog.h"

namespace vardek::admin_courses {

namespace {

// Keeps no state besides the container reference, so one instance can serve several dialogs; the
// container must outlive it. Each method adds the container to its arguments and hands the call to
// the free function of the same name, whose task it returns.
class AppAuthoringDialogs final : public CourseAuthoringDialogs {
public:
    explicit AppAuthoringDialogs(state::Container &container) : container_(container) {}

    QCoro::Task<std::optional<SectionFormResult>> showSectionFormDialog(QWidget *context,
                                                                       std::optional<CourseSection> existing,
                                                                       std::function<void()> onRestored) override
    {
        // The namespace is needed here and in the methods below: the bare name would find the
        // member itself, which hides the free function and has no container parameter.
        return admin_courses::showSectionFormDialog(context, container_, std::move(existing), std::move(onRestored));
    }

    QCoro::Task<> showLessonEditorDialog(QWidget *context, QString courseId, QString sectionId,
                                         std::optional<SectionLesson> link) override
    {
        // The task is returned as it is rather than awaited here, so the caller waits on the
        // dialog's own coroutine. The arguments arrived by value and are moved on, since nothing
        // here reads them afterwards.
        return admin_courses::showLessonEditorDialog(context, container_, std::move(courseId), std::move(sectionId),
                                                     std::move(link));
    }

    QCoro::Task<std::optional<QList<AdminSection>>> showAttachSectionDialog(QWidget *context) override
    {
        return admin_courses::showAttachSectionDialog(context, container_);
    }

    QCoro::Task<std::optional<QList<AdminLesson>>> showAttachLessonDialog(QWidget *context) override
    {
        return admin_courses::showAttachLessonDialog(context, container_);
    }

    QCoro::Task<> showEditModuleCardDialog(QWidget *context, ModuleCardEdit card) override
    {
        return admin_courses::showEditModuleCardDialog(context, container_, std::move(card));
    }

private:
    state::Container &container_;
};

} // namespace

std::shared_ptr<CourseAuthoringDialogs> makeCourseAuthoringDialogs(state::Container &container)
{
    return std::make_shared<AppAuthoringDialogs>(container);
}

} // namespace vardek::admin_courses
