// The grading pages as the course screens open them: each a page pushed over the window of the
// screen that asks, with the lesson id and title.

#include "features/administration/assessments/presentation/grading_pages.h"

#include "core/state/container.h"
#include "features/administration/assessments/presentation/grading_screens.h"
#include "features/administration/assessments/presentation/quiz_questions_screen.h"
#include "features/quizzes/presentation/quiz_page_route.h"

#include <memory>

namespace vardek::grading {

namespace {

// Keeps only a pointer to the container, so the container must outlive this object and the screens
// it opens.
class Pages final : public GradingPages {
public:
    explicit Pages(state::Container *container) : container_(container) {}

    void openQuizQuestions(QWidget *context, const QString &lessonId, const QString &title) override
    {
        // The screen gets the container by reference and the lesson id, and looks up the quiz
        // itself. It is built without a parent here and handed straight to the route, which pushes
        // it over the window of `context`.
        quizzes::QuizPageRoute::open(context, new assessments::QuizQuestionsScreen(*container_, lessonId, title),
                                     quizzes::QuizPageRoute::Options{});
    }
    void openQuizAttempts(QWidget *context, const QString &lessonId, const QString &title) override
    {
        quizzes::QuizPageRoute::open(context, new assessments::QuizAttemptsScreen(*container_, lessonId, title),
                                     quizzes::QuizPageRoute::Options{});
    }
    void openAssignmentSubmissions(QWidget *context, const QString &lessonId, const QString &title) override
    {
        quizzes::QuizPageRoute::open(context, new assessments::AssignmentSubmissionsScreen(*container_, lessonId, title),
                                     quizzes::QuizPageRoute::Options{});
    }

private:
    // Not owned.
    state::Container *container_;
};

} // namespace

// Takes a reference, so there is always a container; Pages stores its address and not a copy, so
// the pages read and refresh the same cached state as their caller.
std::shared_ptr<GradingPages> makeGradingPages(state::Container &container)
{
    return std::make_shared<Pages>(&container);
}

} // namespace vardek::grading
