/*
 * Keeps a form dialog from closing over unsaved input. The form sets a DirtyFlag, whose signal
 * drives two listeners: the route, which turns its barrier on or off, and DirtyFormGuard, which
 * picks between closing at once and asking first. Both read the current value when they attach and
 * then follow the signal.
 */
#include "features/administration/shared/presentation/admin_form_dialog.h"

#include "core/widgets/dialogs/dialog_confirm.h"

#include <QVBoxLayout>

namespace vardek::admin_shared {

void DirtyFlag::setValue(bool dirty)
{
    // Repeated edits to an already dirty form emit nothing.
    if (dirty == value_) {
        return;
    }
    value_ = dirty;
    emit changed(dirty);
}

namespace detail {

SharedFuture<std::optional<QVariant>> openGuardedDialog(QWidget *context, const AppModalBuilder &builder,
                                                        DirtyFlag *dirty)
{
    const AppModalBuilder guarded = [builder, dirty](AppModalRoute &route) -> QWidget * {
        if (dirty) {
            // Ownership and the connection are set up before the builder runs, so a change made
            // while the form is being built already reaches the route.
            dirty->setParent(&route);
            route.setBarrierDismissible(!dirty->value());
            // Each change of the flag makes the route read the barrier's dismissibility again.
            const auto onDirty = [route = &route](bool isDirty) { route->setBarrierDismissible(!isDirty); };
            QObject::connect(dirty, &DirtyFlag::changed, &route, onDirty);
        }
        return builder(route);
    };
    return openAppModal(context, guarded, AppModalRoute::Options{AppModalRoute::Presentation::dialog, true});
}

} // namespace detail

DirtyFormGuard::DirtyFormGuard(QWidget *child, DirtyFlag *dirty, QWidget *parent) : QWidget(parent), child_(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child_);
    if (dirty) {
        // The signal reports only later changes, so the present value is copied first.
        dirty_ = dirty->value();
        connect(dirty, &DirtyFlag::changed, this, [this](bool isDirty) { dirty_ = isDirty; });
    }
}

void DirtyFormGuard::requestClose()
{
    if (!dirty_) {
        if (AppModalRoute *route = AppModalRoute::of(this)) {
            route->closeWith();
        }
        return;
    }
    confirmDiscardChanges(this);
}

QCoro::Task<bool> confirmDiscardChanges(QWidget *context, std::function<void()> pop)
{
    // The context can be destroyed while the question is open; the pointer then turns null and the
    // result is false, even after "Discard".
    const QPointer<QWidget> guard(context);
    const bool discard = co_await showAppConfirmDialog(context, QStringLiteral("Discard changes?"),
                                                       QStringLiteral("You have unsaved changes."),
                                                       QStringLiteral("Discard"), QStringLiteral("Cancel"), true);
    if (!discard || !guard) {
        co_return false;
    }
    // An enclosing modal route takes precedence; `pop` runs only when there is none.
    if (AppModalRoute *route = AppModalRoute::of(guard)) {
        route->closeWith();
    } else if (pop) {
        pop();
    }
    co_return true;
}

} // namespace vardek::admin_shared
