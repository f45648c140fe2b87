#pragma once

// The app bar of the student tabs built here. The student page app bar (bell and avatar menu)
// belongs to the account feature; until it is available to this feature the tabs use the kit's
// bar with the same extra actions, no title and no implied back control.

#include "core/state/container.h"

#include <QList>

class QWidget;

namespace vardek::enrollments {

QWidget *makeStudentAppBar(state::Container &container, const QList<QWidget *> &extraActions = {});

} // namespace vardek::enrollments
