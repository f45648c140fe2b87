#pragma once

// The question-bank and grading pages that the course screens open for a quiz or assignment
// lesson: the quiz's questions, the quiz's attempts and the assignment's submissions, each a full
// page over the screen that opens it. gradingPagesProvider gives the pages of the grading screens;
// tests override it.

#include "core/state/providers.h"

#include <QString>

#include <memory>

class QWidget;

namespace vardek::grading {

class GradingPages {
public:
    virtual ~GradingPages() = default;
    virtual void openQuizQuestions(QWidget *context, const QString &lessonId, const QString &lessonTitle) = 0;
    virtual void openQuizAttempts(QWidget *context, const QString &lessonId, const QString &lessonTitle) = 0;
    virtual void openAssignmentSubmissions(QWidget *context, const QString &lessonId, const QString &lessonTitle) = 0;
};

// The pages over the container that holds the provider.
std::shared_ptr<GradingPages> makeGradingPages(state::Container &container);

inline const state::Provider<std::shared_ptr<GradingPages>> gradingPagesProvider{
    [](state::Ref &ref) { return makeGradingPages(ref.container()); }, {.name = "gradingPagesProvider"}};

} // namespace vardek::grading
