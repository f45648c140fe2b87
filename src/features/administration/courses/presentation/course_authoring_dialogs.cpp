// The course-authoring dialogs the student course screens' edit controls open: the section form,
// the lesson editor, the library pickers and the card dialog.

#include "core/errors/error_presenter.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/fields/select_field.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/administration/courses/presentation/course_authoring_dialogs.h"

#include "features/administration/courses/presentation/edit_module_card_dialog.h"
#include "features/administration/courses/presentation/lesson_editor_dialog.h"
#include "features/administration/courses/presentation/library_picker.h"
#include "features/administration/courses/presentation/section_form_dialog.h"
#include "features/course_content/application/course_content_providers.h"
#include "features/course_content/domain/course_card_rules.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

namespace vardek::admin_courses {

namespace {

class StandInDialogs final : public CourseAuthoringDialogs {
public:
    explicit StandInDialogs(state::Container &container) : container_(container) {}

    QCoro::Task<std::optional<SectionFormResult>> showSectionFormDialog(QWidget *context,
                                                                       std::optional<CourseSection> existing,
                                                                       std::function<void()> onRestored) override
    {
        return admin_courses::showSectionFormDialog(context, container_, std::move(existing), std::move(onRestored));
    }

    QCoro::Task<> showLessonEditorDialog(QWidget *context, QString courseId, QString sectionId,
                                         std::optional<SectionLesson> link) override
    {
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

std::shared_ptr<CourseAuthoringDialogs> makeCourseAuthoringDialogStandIns(state::Container &container)
{
    return std::make_shared<StandInDialogs>(container);
}

} // namespace vardek::admin_courses
