/*
 * Builds a new AppPageAppBar for each call, gives it the caller's actions and returns it without a
 * parent.
 */
#include "features/enrollments/presentation/student_app_bar_slot.h"

#include "core/widgets/page_app_bar.h"

namespace vardek::enrollments {

QWidget *makeStudentAppBar(state::Container &, const QList<QWidget *> &extraActions)
{
    auto *bar = new AppPageAppBar;
    bar->setAutomaticallyImplyLeading(false);
    bar->setActions(extraActions);
    return bar;
}

} // namespace vardek::enrollments
