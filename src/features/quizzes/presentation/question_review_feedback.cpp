/*
 * Builds, once in the constructor, a box of blocks from a question's explanation, outcome and
 * option feedback. If all three are empty it returns early, leaving the widget hidden, blocks_
 * empty and column_ null. Otherwise each part goes through addBlock, which records the title and
 * appends the widgets, so blocks_ mirrors the order on screen.
 */
#include "features/quizzes/presentation/question_review_feedback.h"

#include "core/html/html_text.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_label.h"
#include "features/quizzes/presentation/quiz_text_views.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vardek::quizzes {

namespace {

// Looks at the raw string, so markup without visible text, such as an empty paragraph tag, still
// counts as content.
bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

// The option's name in its block's title.
QString optionName(const AttemptOption &option)
{
    const QString text = option.text.trimmed();
    if (!text.isEmpty()) {
        return text;
    }
    return option.hasPhoto() ? QStringLiteral("Photo") : QStringLiteral("Option");
}

} // namespace

QuestionReviewFeedback::QuestionReviewFeedback(const AttemptQuestion &question, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("question-review-feedback"));
    const bool showsExplanation = !isBlank(question.explanation);
    const OutcomeFeedback outcome = question.outcomeFeedback();
    const bool showsOutcome = !isBlank(outcome.text) || !outcome.mediaUrls.isEmpty();
    const QList<AttemptOption> options = question.reviewOptionsWithFeedback();
    if (!showsExplanation && !showsOutcome && options.isEmpty()) {
        hide();
        // The zero height keeps the panel from taking space even if it is shown later.
        setFixedHeight(0);
        return;
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 0);
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("feedback-box"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The accent's pale tint, so the panel stands apart from the card around it.
    box->setStyleSheet(QStringLiteral("#feedback-box { background: #EDF2F8; border-radius: 8px; }"));
    outer->addWidget(box);
    column_ = new QVBoxLayout(box);
    column_->setContentsMargins(12, 12, 12, 12);
    column_->setSpacing(8);
    column_->addWidget(styledLabel(QStringLiteral("Feedback"), AppTheme::textStyle(AppTextRole::titleSmall), box));

    if (showsExplanation) {
        addBlock(QStringLiteral("Explanation"), question.explanation, {});
    }
    if (showsOutcome) {
        // The title only sets the outcome apart from an explanation above it; without one, the
        // block goes untitled and blocks_ gets an empty string.
        addBlock(showsExplanation ? QStringLiteral("Result") : QString(), outcome.text, outcome.mediaUrls);
    }
    for (const AttemptOption &option : options) {
        addBlock(QStringLiteral("About \u201C%1\u201D").arg(optionName(option)), option.feedback,
                 option.feedbackPhotoUrls());
    }
}

// Needs column_, so it may run only after the box is built. The block is created without a parent
// and gets one when column_ adds it.
void QuestionReviewFeedback::addBlock(const QString &title, const std::optional<QString> &html,
                                      const QStringList &photos)
{
    blocks_ << title;
    auto *block = new QWidget;
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (!title.isEmpty()) {
        auto *label = styledLabel(title, AppTheme::textStyle(AppTextRole::labelLarge).withWeight(700), block);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    if (!isBlank(html)) {
        auto *text = new FittedHtmlText(block);
        // With photos given, the html goes through stripInlineDataImages and the pictures come
        // from the photo row below. The dereference is valid because isBlank has ruled out an
        // absent value.
        const QString shown = photos.isEmpty() ? *html : stripInlineDataImages(*html);
        text->setContent(shown, AppHtmlText::Options{.flattenTypography = false, .email = false,
                                                     .imageMaxHeight = quizPhotoMaxHeight(this)});
        layout->addWidget(text);
    }
    if (!photos.isEmpty()) {
        layout->addWidget(new QuizStemPhotos(photos, block));
    }
    column_->addWidget(block);
}

} // namespace vardek::quizzes
