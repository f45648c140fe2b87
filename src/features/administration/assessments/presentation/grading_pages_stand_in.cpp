// The stand-in of the grading pages until the question bank and grading screens land: a dialog
// that names the page and the lesson.

#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "features/administration/assessments/presentation/grading_pages.h"

namespace vardek::grading {

namespace {

// Shows a modal notice and returns at once. The result of the modal is dropped, so it makes no
// difference to the caller how the notice is closed.
void showNotice(QWidget *context, const QString &page, const QString &lessonTitle)
{
    // Both strings are captured by value, so the builder does not depend on the caller's arguments
    // still being there when it runs.
    const AppModalBuilder builder = [page, lessonTitle](AppModalRoute &route) -> QWidget * {
        // The two-argument form of arg() fills both places in one pass, so a lesson title that
        // itself contains "%1" or "%2" is shown as it is.
        auto *text = styledLabel(QStringLiteral("%1 of \u201C%2\u201D open in the question library and grading pages.")
                                     .arg(page, lessonTitle),
                                 AppTheme::textStyle(AppTextRole::bodyMedium));
        text->setWordWrap(true);
        auto *ok = new AppButton(QStringLiteral("OK"), AppButtonVariant::primary, [&route] { route.closeWith(true); });
        auto *frame = new AppDialogFrame(page, text, {ok});
        frame->setMaxWidth(440);
        return frame;
    };
    (void)openAppModal(context, builder, AppModalRoute::Options{});
}

// Has no state and needs no container: the lesson id is ignored and the title is used only as text
// in the notice.
class StandIn final : public GradingPages {
public:
    void openQuizQuestions(QWidget *context, const QString &, const QString &title) override
    {
        showNotice(context, QStringLiteral("Questions"), title);
    }
    void openQuizAttempts(QWidget *context, const QString &, const QString &title) override
    {
        showNotice(context, QStringLiteral("Attempts"), title);
    }
    void openAssignmentSubmissions(QWidget *context, const QString &, const QString &title) override
    {
        showNotice(context, QStringLiteral("Submissions"), title);
    }
};

} // namespace

std::shared_ptr<GradingPages> makeGradingPagesStandIn()
{
    return std::make_shared<StandIn>();
}

} // namespace vardek::grading
