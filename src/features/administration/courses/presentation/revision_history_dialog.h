#pragma once

// The earlier versions of one section or lesson: "History" lists the pending revisions (a spinner
// until they arrive, the error's message, or "No earlier versions yet."), and "Restore" of a row
// asks "Restore this version?" and closes with that revision. The opener restores it.

#include "core/async/shared_future.h"
#include "features/administration/courses/domain/course_structure.h"

#include <QList>

#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace vardek::admin_courses {

// "Version 3 · 2 Mar 2026, 2:05 PM" (local time).
QString revisionSubtitle(const ContentRevision &revision);

// `revisions` is the request the opener has started; it is never repeated here.
QCoro::Task<std::optional<ContentRevision>> showRevisionHistoryDialog(QWidget *context,
                                                                      SharedFuture<QList<ContentRevision>> revisions);

} // namespace vardek::admin_courses
