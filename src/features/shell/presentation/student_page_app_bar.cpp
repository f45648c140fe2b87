/*
 * Assembles the action list of an app bar from the caller's widgets and two controls it creates
 * itself.
 */
#include "features/shell/presentation/student_page_app_bar.h"

#include "features/notifications/presentation/notification_bell_button.h"
#include "features/shell/presentation/account_menu.h"

namespace vardek::shell {

StudentPageAppBar::StudentPageAppBar(state::Container &container, const QList<QWidget *> &extraActions, QWidget *parent)
    : AppPageAppBar(parent)
{
    setAutomaticallyImplyLeading(false);
    bell_ = new notifications::NotificationBellButton(container);
    account_ = new StudentAccountAction(container);
    // The parameter is const, so the list is copied before appending; the order here is the order
    // setActions receives.
    QList<QWidget *> actions = extraActions;
    actions << bell_ << account_;
    setActions(actions);
}

} // namespace vardek::shell
