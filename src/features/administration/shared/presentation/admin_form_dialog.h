#pragma once

// The guarded form dialog of the administration screens. A form's show-function creates a
// DirtyFlag, opens the dialog with showAdminFormDialog (the route takes the flag over and deletes
// it with itself) and wraps its AppDialogFrame in a DirtyFormGuard that it keeps told of the flag:
//
//   auto *dirty = new DirtyFlag;
//   co_return co_await showAdminFormDialog<AdminCourse>(this, [dirty](AppModalRoute &) {
//       auto *form = new CourseForm(dirty);   // sets dirty->setValue(…) on every change
//       return form;                          // its build: new DirtyFormGuard(frame, dirty)
//   }, dirty);
//
// While the form is clean a click on the barrier, Escape and Cancel (DirtyFormGuard::requestClose)
// close it; while it is dirty the barrier and Escape do nothing and Cancel asks "Discard changes?".
// The route reads the flag again on every change. A successful save closes the route directly
// (AppModalRoute::closeWith), which no guard stops. The dialog fades and scales in over 220 ms,
// at once under reduced motion (the kit's dialog transition).

#include "core/widgets/dialogs/dialog_route.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::admin_shared {

// A form's dirty state: false when made.
class DirtyFlag : public QObject {
    Q_OBJECT
public:
    explicit DirtyFlag(QObject *parent = nullptr) : QObject(parent) {}

    bool value() const { return value_; }
    void setValue(bool dirty);

signals:
    void changed(bool dirty);

private:
    bool value_ = false;
};

namespace detail {
// Opens the route: barrier dismissible exactly while `dirty` is false, the flag owned by the route.
SharedFuture<std::optional<QVariant>> openGuardedDialog(QWidget *context, const AppModalBuilder &builder,
                                                        DirtyFlag *dirty);
} // namespace detail

// Completes with the value the dialog was closed with, or nullopt when it closed without one.
template <typename T>
QCoro::Task<std::optional<T>> showAdminFormDialog(QWidget *context, const AppModalBuilder &builder, DirtyFlag *dirty)
{
    return vardek::detail::awaitModal<T>(detail::openGuardedDialog(context, builder, dirty));
}

// Holds the form's dialog frame and decides whether a request to close may pass.
class DirtyFormGuard : public QWidget {
    Q_OBJECT
public:
    // Follows `dirty` (when given) from now on.
    DirtyFormGuard(QWidget *child, DirtyFlag *dirty = nullptr, QWidget *parent = nullptr);

    void setDirty(bool dirty) { dirty_ = dirty; }
    bool isDirty() const { return dirty_; }
    QWidget *child() const { return child_; }

    // Cancel: closes the holding route at once while clean; while dirty asks "Discard changes?"
    // and closes it only on "Discard".
    void requestClose();

private:
    QWidget *child_;
    bool dirty_ = false;
};

// "Discard changes?" ("You have unsaved changes.", "Discard" destructive, "Cancel"). On "Discard",
// while `context` still exists, closes the route that holds it without a value (or, for a page
// that guards itself, calls `pop` when given). Completes with whether it was discarded.
QCoro::Task<bool> confirmDiscardChanges(QWidget *context, std::function<void()> pop = {});

} // namespace vardek::admin_shared
