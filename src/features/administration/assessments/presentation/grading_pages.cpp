// The grading pages as the course screens open them: each a page pushed over the window of the
// screen that asks, with the lesson id and title.

#include "features/administration/assessments/presentation/grading_pages.h"

#include "core/state/container.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "features/administration/assessments/presentation/grading_screens.h"
#include "features/quizzes/presentation/quiz_page_route.h"

#include <memory>

namespace vardek::grading {

namespace {

// The quiz question list is not built yet: a dialog names it.
void showNotice(QWidget *context, const QString &page, const QString &lessonTitle)
{
    const AppModalBuilder builder = [page, lessonTitle](AppModalRoute &route) -> QWidget * {
        auto *text = styledLabel(QStringLiteral("%1 of \u201C%2\u201D open in the question library.").arg(page, lessonTitle),
                                 AppTheme::textStyle(AppTextRole::bodyMedium));
        text->setWordWrap(true);
        auto *ok = new AppButton(QStringLiteral("OK"), AppButtonVariant::primary, [&route] { route.closeWith(true); });
        auto *frame = new AppDialogFrame(page, text, {ok});
        frame->setMaxWidth(440);
        return frame;
    };
    (void)openAppModal(context, builder, AppModalRoute::Options{});
}

class Pages final : public GradingPages {
public:
    explicit Pages(state::Container *container) : container_(container) {}

    void openQuizQuestions(QWidget *context, const QString &, const QString &title) override
    {
        showNotice(context, QStringLiteral("Questions"), title);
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
    state::Container *container_;
};

} // namespace

std::shared_ptr<GradingPages> makeGradingPages(state::Container &container)
{
    return std::make_shared<Pages>(&container);
}

} // namespace vardek::grading
