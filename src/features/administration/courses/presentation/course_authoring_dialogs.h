#pragma once

// The course-authoring dialogs that the student course screens' edit controls open:
// courseAuthoringDialogsProvider gives the section form, the lesson editor, the library pickers and
// the card dialog.
// Tests override the provider with a scripted implementation.

#include "core/state/providers.h"
#include "features/administration/courses/domain/course_structure.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace vardek::admin_courses {

// What the module-card dialog edits.
struct ModuleCardEdit {
    std::optional<QString> backgroundColorKey{};
    QString courseId{};
    int index = 0;
    QString moduleId{};
    QString title{};
};

class CourseAuthoringDialogs {
public:
    virtual ~CourseAuthoringDialogs() = default;

    // The section form: a SectionFormResult, or none when cancelled. `onRestored` runs when a
    // revision of the existing section is restored inside the dialog.
    virtual QCoro::Task<std::optional<SectionFormResult>> showSectionFormDialog(QWidget *context,
                                                                               std::optional<CourseSection> existing,
                                                                               std::function<void()> onRestored) = 0;
    // The lesson editor: creates a lesson in the section when no link is given, else edits the
    // linked lesson; completes when it closes.
    virtual QCoro::Task<> showLessonEditorDialog(QWidget *context, QString courseId, QString sectionId,
                                                 std::optional<SectionLesson> link) = 0;
    // The library pickers: the chosen records in the order chosen, or none when cancelled.
    virtual QCoro::Task<std::optional<QList<AdminSection>>> showAttachSectionDialog(QWidget *context) = 0;
    virtual QCoro::Task<std::optional<QList<AdminLesson>>> showAttachLessonDialog(QWidget *context) = 0;
    // Edits a module card's title and colour key; saving sends PATCH "/modules/{id}" and reads
    // the course's outline and section links again; a failure shows the error and keeps the
    // dialog open.
    virtual QCoro::Task<> showEditModuleCardDialog(QWidget *context, ModuleCardEdit card) = 0;
};

// The app's dialogs: showSectionFormDialog, showLessonEditorDialog, showAttachSectionDialog,
// showAttachLessonDialog and showEditModuleCardDialog over the container.
std::shared_ptr<CourseAuthoringDialogs> makeCourseAuthoringDialogs(state::Container &container);

inline const state::Provider<std::shared_ptr<CourseAuthoringDialogs>> courseAuthoringDialogsProvider{
    [](state::Ref &ref) { return makeCourseAuthoringDialogs(ref.container()); },
    {.name = "courseAuthoringDialogsProvider"}};

} // namespace vardek::admin_courses
