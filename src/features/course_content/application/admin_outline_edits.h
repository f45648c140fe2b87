#pragma once

// The attach loops of the administrators' edit controls: the chosen library sections (or
// lessons) are attached one request after the other, in the order chosen, stopping at the first
// failure. Links attached before a failure stand, so the outcome names both what was attached and
// what was not, and the caller refreshes the course either way.

#include "features/administration/courses/application/admin_course_providers.h" // the structure repository

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>

#include <qcoro/qcorotask.h>

namespace vardek::course_content {

struct AttachOutcome {
    // Titles, in the order chosen.
    QStringList attached{};
    // The title that failed and every one after it; empty on success.
    QStringList notAttached{};
    // The first failure, or none.
    std::exception_ptr error{};

    bool succeeded() const { return !error; }
};

QCoro::Task<AttachOutcome> attachSectionsInOrder(std::shared_ptr<admin_courses::AdminCourseStructureRepository> repository,
                                                 QString courseId, QList<admin_courses::AdminSection> sections);
QCoro::Task<AttachOutcome> attachLessonsInOrder(std::shared_ptr<admin_courses::AdminCourseStructureRepository> repository,
                                                QString sectionId, QList<admin_courses::AdminLesson> lessons);

// "Attached “Title”." for one, "Attached 3 sections." for several (`noun` is "section" or
// "lesson").
QString attachSuccessMessage(const QStringList &titles, const QString &noun);
// The failure's own sentence, then what stands and what does not:
// "Network error. Attached: “A”. Not attached: “B”, “C”."
QString attachFailureMessage(const AttachOutcome &outcome, const QString &errorMessage);

} // namespace vardek::course_content
