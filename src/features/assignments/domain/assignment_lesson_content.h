#pragma once

// The assignment settings of a lesson, as the lesson player hands them to the assignment pane.
// The lesson records of the course content feature carry the same fields; until the player
// embeds the pane this is the pane's own copy of them.

#include <QDateTime>
#include <QString>

#include <optional>

namespace vardek::assignments {

struct AssignmentLessonContent {
    QString title;
    std::optional<QString> description;
    std::optional<QDateTime> dueAt;
    std::optional<qint64> maxScore;
    bool allowLateSubmission = false;

    friend bool operator==(const AssignmentLessonContent &, const AssignmentLessonContent &) = default;
};

} // namespace vardek::assignments
