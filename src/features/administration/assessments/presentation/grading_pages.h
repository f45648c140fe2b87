#pragma once

// The question-bank and grading pages that the course screens open for a quiz or assignment
// lesson: the quiz's questions, the quiz's attempts and the assignment's submissions, each a full
// page over the screen that opens it. The question bank and grading screens provide them; until
// they are built, gradingPagesProvider gives a stand-in that names the page in a dialog. Tests
// override the provider.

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

std::shared_ptr<GradingPages> makeGradingPagesStandIn();

inline const state::Provider<std::shared_ptr<GradingPages>> gradingPagesProvider{
    [](state::Ref &) { return makeGradingPagesStandIn(); }, {.name = "gradingPagesProvider"}};

} // namespace vardek::grading
