#pragma once

// The section form: names a new section or edits a course's section (title, description,
// background and badge colours; for a section other courses use too, "Update all" or "Copy"),
// reaches its history and restores an earlier version. It only collects values and closes with a
// SectionFormResult; the caller sends the create or update.

#include "features/administration/courses/domain/section_form_rules.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QToolButton;

namespace vardek {
class AppButton;
class AppDialogFrame;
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

class ContentColorPicker;
class StrategyPicker;

class SectionFormDialog : public QWidget {
    Q_OBJECT
public:
    SectionFormDialog(state::Container &container, std::optional<CourseSection> existing,
                      std::function<void()> onRestored, admin_shared::DirtyFlag *dirty, QWidget *parent = nullptr);

    SectionFormValues values() const;
    void submit();
    QCoro::Task<> openHistory();
    bool isBusy() const { return busy_; }

    admin_shared::AdminTextField *titleField() const { return title_; }
    admin_shared::AdminTextField *descriptionField() const { return description_; }
    ContentColorPicker *backgroundPicker() const { return background_; }
    ContentColorPicker *badgePicker() const { return badge_; }
    StrategyPicker *strategyPicker() const { return strategyPicker_; }
    QToolButton *historyButton() const { return history_; }
    AppButton *saveButton() const { return save_; }
    AppButton *cancelButton() const { return cancel_; }
    AppDialogFrame *frame() const { return frame_; }

private:
    void syncDirty();
    void setBusy(bool busy);

    state::Container &container_;
    std::optional<CourseSection> existing_;
    std::function<void()> onRestored_;
    QPointer<admin_shared::DirtyFlag> dirty_;
    SectionFormValues baseline_;
    ContentEditStrategy strategy_{};
    bool busy_ = false;
    admin_shared::AdminTextField *title_;
    admin_shared::AdminTextField *description_;
    ContentColorPicker *background_;
    ContentColorPicker *badge_;
    QWidget *preview_;
    StrategyPicker *strategyPicker_ = nullptr;
    QToolButton *history_ = nullptr;
    AppButton *cancel_;
    AppButton *save_;
    AppDialogFrame *frame_;
    admin_shared::DirtyFormGuard *guard_;
};

// A SectionFormResult, or none when cancelled or dismissed. `onRestored` runs after a restore.
QCoro::Task<std::optional<SectionFormResult>> showSectionFormDialog(QWidget *context, state::Container &container,
                                                                   std::optional<CourseSection> existing,
                                                                   std::function<void()> onRestored = {});

} // namespace vardek::admin_courses
