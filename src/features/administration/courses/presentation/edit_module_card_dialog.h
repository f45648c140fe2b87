#pragma once

// The "Edit card" dialog: a module card's title and background colour. Saving sends the change,
// reads the course's outline and section links again and closes; a failure shows the error and
// keeps the dialog open with what was entered. A blank title is ignored.

#include "features/administration/courses/presentation/course_authoring_dialogs.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

namespace vardek {
class AppButton;
class AppDialogFrame;
} // namespace vardek

namespace vardek::state {
class Container;
}

namespace vardek::admin_shared {
class AdminTextField;
}

namespace vardek::admin_courses {

class ContentColorPicker;

class EditModuleCardDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int titleLimit = 200;

    EditModuleCardDialog(state::Container &container, ModuleCardEdit card, QWidget *parent = nullptr);

    // Sends the change unless the title is blank or a save is running.
    QCoro::Task<> save();
    QString colorKey() const { return color_; }
    bool isSaving() const { return saving_; }

    admin_shared::AdminTextField *titleField() const { return title_; }
    ContentColorPicker *backgroundPicker() const { return picker_; }
    AppButton *saveButton() const { return save_; }
    AppButton *cancelButton() const { return cancel_; }
    AppDialogFrame *frame() const { return frame_; }

private:
    void setSaving(bool saving);

    state::Container &container_;
    ModuleCardEdit card_;
    QString color_;
    bool saving_ = false;
    admin_shared::AdminTextField *title_;
    ContentColorPicker *picker_;
    AppButton *cancel_;
    AppButton *save_;
    AppDialogFrame *frame_;
};

// Shows the dialog (a tap beside it closes it) and completes when it has closed, saved or not.
QCoro::Task<> showEditModuleCardDialog(QWidget *context, state::Container &container, ModuleCardEdit card);

} // namespace vardek::admin_courses
