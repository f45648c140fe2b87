#pragma once

// The rows of the two grading lists: a quiz's attempts and an assignment's submissions, read
// strictly (a required key missing or mistyped, or an optional key present with another type,
// fails the record; a timestamp that does not parse fails it too). A single attempt is the
// student-side QuizAttempt, a submission's grades the student-side AssignmentGrade.

#include "core/network/pagination.h"
#include "core/state/shared_list.h"
#include "features/assignments/domain/assignment_submission.h"
#include "features/quizzes/domain/quiz_wire_values.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vardek::assessments {

using assignments::AssignmentGrade;
using assignments::AssignmentSubmissionStatus;
using quizzes::QuizAttemptStatus;

struct AdminQuizAttemptSummary {
    QString id;
    QString userId;
    qint64 attemptNumber = 0;
    QuizAttemptStatus status = QuizAttemptStatus::inProgress;
    // Percent.
    std::optional<qint64> score;
    std::optional<bool> passed;
    QDateTime startedAt;
    std::optional<QDateTime> submittedAt;

    // Also checks "gradedAt" (an optional timestamp), which it does not keep.
    static AdminQuizAttemptSummary fromJson(const QJsonObject &json);
    friend bool operator==(const AdminQuizAttemptSummary &, const AdminQuizAttemptSummary &) = default;
};

struct AdminAssignmentSubmission {
    QString id;
    QString userId;
    AssignmentSubmissionStatus status = AssignmentSubmissionStatus::submitted;
    QDateTime submittedAt;
    std::optional<QString> textResponse;
    std::optional<QString> fileUrl;
    std::optional<QString> fileName;
    // In the answer's order; the first is the newest.
    QList<AssignmentGrade> grades;

    static AdminAssignmentSubmission fromJson(const QJsonObject &json);
    std::optional<AssignmentGrade> latestGrade() const
    {
        return grades.isEmpty() ? std::nullopt : std::optional<AssignmentGrade>(grades.first());
    }
    friend bool operator==(const AdminAssignmentSubmission &, const AdminAssignmentSubmission &) = default;
};

// The assignment an assignment lesson carries: its id and, when the lesson sets one, the highest
// score a grade may give.
struct GradedAssignment {
    QString id;
    std::optional<qint64> maxScore;
    friend bool operator==(const GradedAssignment &, const GradedAssignment &) = default;
};

// One loaded state of a grading list.
template <typename T>
struct GradingPageState {
    SharedList<T> items;
    PaginationMeta meta;
    bool isLoadingMore = false;
    // Failed next pages are not reported; kept for the shared paged-list rules.
    bool loadMoreFailed = false;

    bool hasNextPage() const { return meta.currentPage < meta.totalPages; }
    GradingPageState copyWith(std::optional<SharedList<T>> newItems, std::optional<PaginationMeta> newMeta, bool loading,
                              bool failed = false) const
    {
        return GradingPageState{newItems ? *newItems : items, newMeta ? *newMeta : meta, loading, failed};
    }
    friend bool operator==(const GradingPageState &, const GradingPageState &) = default;
};

// The key of one grading list: the quiz or assignment id, and whether only rows waiting for
// grading are listed.
struct GradingListKey {
    QString id;
    bool pendingOnly = false;
    friend bool operator<(const GradingListKey &a, const GradingListKey &b)
    {
        return a.id != b.id ? a.id < b.id : a.pendingOnly < b.pendingOnly;
    }
    friend bool operator==(const GradingListKey &, const GradingListKey &) = default;
};

} // namespace vardek::assessments
