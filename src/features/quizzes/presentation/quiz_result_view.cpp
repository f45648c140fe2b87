/*
 * Builds the whole result screen once, in the constructor, from the attempt it is given; the view
 * keeps no copy of the attempt, so newer data needs a new view. Small helpers make the chips and
 * answer blocks, the build methods stack them into cards, and the cards join one scrolling column.
 * Later calls change just the notice, the ring, the refresh callback and the geometry. The ring's
 * hidden flag is the sole record of a running refresh, and the owner switches it through
 * setRefreshing.
 */
#include "features/quizzes/presentation/quiz_result_view.h"

#include "core/html/html_text.h"
#include "core/theme/app_theme.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/pages/page_padding.h"
#include "core/widgets/panels/panel_illustration.h"
#include "features/quizzes/domain/quiz_display_rules.h"
#include "core/widgets/base/flow_layout.h"
#include "core/widgets/feedback/progress_ring.h"
#include "features/quizzes/presentation/question_review_feedback.h"
#include "features/quizzes/presentation/quiz_text_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace vardek::quizzes {

namespace {

// Strong colours paired with a soft fill. They are fixed values, not part of
// AppTheme::colorScheme(), so a change of scheme leaves them as they are.
const QColor kGreen(0x2F, 0x6F, 0x4A);
const QColor kGreenSoft(0xE6, 0xF2, 0xEA);
const QColor kRed(0xB4, 0x23, 0x18);
const QColor kRedSoft(0xF8, 0xE6, 0xE4);
const QColor kAmber(0x9A, 0x6B, 0x14);
const QColor kAmberSoft(0xF8, 0xF0, 0xDC);

// SourceIn keeps the icon's alpha and replaces its colour: transparent pixels stay transparent and
// the strokes take the given colour, whatever the SVG was drawn in.
QPixmap tinted(const QString &icon, int size, const QColor &color)
{
    QImage image = QIcon(icon).pixmap(size, size).toImage();
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    return QPixmap::fromImage(image);
}

// An icon and a bold label on a pill.
QWidget *reviewChip(const QString &icon, const QString &label, const QColor &color, const QColor &background)
{
    auto *chip = new QWidget;
    chip->setObjectName(QStringLiteral("quiz-review-chip"));
    chip->setAttribute(Qt::WA_StyledBackground);
    // The id selector confines the background to the chip; a rule without a selector would reach
    // the two labels as well.
    chip->setStyleSheet(QStringLiteral("#quiz-review-chip { background: %1; border-radius: 12px; }").arg(background.name()));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(4);
    auto *glyph = new QLabel(chip);
    glyph->setPixmap(tinted(icon, 14, color));
    row->addWidget(glyph);
    auto *text = styledLabel(label, AppTheme::ui(12, 700, color), chip);
    text->setAccessibleName(label);
    row->addWidget(text);
    return chip;
}

// A titled block of an answer in the colours of its tone.
QWidget *answerBlock(const QString &title, const QString &text, AnswerTone tone)
{
    QColor accent = AppTheme::colorScheme().onSurfaceVariant;
    QColor border = AppTheme::colorScheme().outlineVariant;
    QColor fill = AppTheme::colorScheme().surfaceContainerLow;
    if (tone == AnswerTone::correct) {
        accent = kGreen;
        border = kGreen;
        border.setAlphaF(0.28);
        fill = kGreenSoft;
    } else if (tone == AnswerTone::incorrect) {
        accent = kRed;
        border = kRed;
        border.setAlphaF(0.28);
        fill = kRedSoft;
    }
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("quiz-answer-block"));
    block->setAttribute(Qt::WA_StyledBackground);
    // The border carries its alpha, hence HexArgb: green at 0.28 becomes #472f6f4a. The plain
    // name() drops the alpha and would draw the line at full strength.
    block->setStyleSheet(QStringLiteral("#quiz-answer-block { background: %1; border: 1px solid %2; border-radius: 6px; }")
                             .arg(fill.name(), border.name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    column->addWidget(styledLabel(title, AppTheme::ui(13, 700, accent), block));
    // A missing answer is known by this exact text alone. If the wording passed in changes, this
    // literal must change with it, or the block falls back to the bold style of a real answer.
    const bool notAnswered = text == QLatin1String("Not answered");
    AppTextStyle style = notAnswered ? AppTheme::ui(14, 500, AppTheme::colorScheme().onSurfaceVariant, 1.4)
                                     : AppTheme::ui(14, 700, AppTheme::colorScheme().onSurface, 1.4);
    if (notAnswered) {
        style.font.setItalic(true);
    }
    auto *body = styledLabel(text, style, block);
    body->setObjectName(QStringLiteral("quiz-answer-text"));
    body->setWordWrap(true);
    column->addWidget(body);
    return block;
}

} // namespace

// No value means no verdict yet; reading it as false would paint an ungraded answer red.
AnswerTone QuizResultView::toneOf(const std::optional<bool> &outcome)
{
    if (!outcome) {
        return AnswerTone::neutral;
    }
    return *outcome ? AnswerTone::correct : AnswerTone::incorrect;
}

// The order of the addWidget calls is the order on the page: ring, summary, notice, reviews. The
// hidden ring and notice take no room in the column until they are shown.
QuizResultView::QuizResultView(const QuizAttempt &attempt, std::function<void()> onDone, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("quiz-result-view"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column_ = new QWidget;
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setSpacing(16);
    // While the attempt is read again: the kit's ring, as the pull to refresh shows it.
    refreshIndicator_ = new AppLoadingIndicator(AppProgressRing::Size::small, 0, column_);
    refreshIndicator_->setObjectName(QStringLiteral("quiz-result-refreshing"));
    // Without this call the ring would appear together with the page, and isRefreshing would
    // report a refresh that nobody started.
    refreshIndicator_->hide();
    columnLayout_->addWidget(refreshIndicator_);
    summary_ = buildSummaryCard(attempt);
    columnLayout_->addWidget(summary_);
    unsaved_ = new QWidget(column_);
    unsaved_->setObjectName(QStringLiteral("quiz-result-unsaved"));
    unsaved_->setAttribute(Qt::WA_StyledBackground);
    unsaved_->setStyleSheet(QStringLiteral("#quiz-result-unsaved { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                .arg(kAmberSoft.name(), QColor(0x9A, 0x6B, 0x14, 0x48).name(QColor::HexArgb)));
    auto *unsavedRow = new QHBoxLayout(unsaved_);
    unsavedRow->setContentsMargins(12, 10, 12, 10);
    unsavedRow->setSpacing(10);
    auto *unsavedIcon = new QLabel(unsaved_);
    unsavedIcon->setPixmap(tinted(QStringLiteral(":/quizzes/timer_off.svg"), 18, kAmber));
    unsavedRow->addWidget(unsavedIcon, 0, Qt::AlignTop);
    unsavedText_ = styledLabel(QString(), AppTheme::ui(14, 600, AppTheme::colorScheme().onSurface, 1.4), unsaved_);
    unsavedText_->setWordWrap(true);
    unsavedRow->addWidget(unsavedText_, 1);
    unsaved_->hide();
    columnLayout_->addWidget(unsaved_);
    if (attempt.status == QuizAttemptStatus::graded) {
        columnLayout_->addWidget(styledLabel(QStringLiteral("Review"), AppTheme::textStyle(AppTextRole::titleLarge), column_));
        for (int i = 0; i < attempt.questions.size(); ++i) {
            QWidget *card = buildQuestionReview(attempt.questions.at(i), i + 1);
            reviews_.append(card);
            columnLayout_->addWidget(card);
        }
    }
    columnLayout_->addStretch(1);
    scroll_->setWidget(column_);
    outer->addWidget(scroll_);

    // A child of the view itself and in no layout, so it floats over the scroll area; placeDone
    // gives it its geometry on each resize.
    done_ = new AppButton(QStringLiteral("Done"), AppButtonVariant::primary, std::move(onDone), this);
    done_->setObjectName(QStringLiteral("quiz-result-done"));
    done_->setMinHeight(44);
    done_->setBorderRadius(10);
    done_->raise();
    applyPadding();

    // The shortcut has Qt's default window context, so it works wherever the focus is within the
    // active window.
    auto *refreshKey = new QShortcut(QKeySequence::Refresh, this);
    connect(refreshKey, &QShortcut::activated, this, [this] { refresh(); });
}

void QuizResultView::setUnsavedAtTimeUp(const QList<int> &questionNumbers)
{
    const QString text = unsavedAtTimeUpText(questionNumbers);
    unsavedText_->setText(text);
    unsaved_->setVisible(!text.isEmpty());
}

void QuizResultView::setOnRefresh(std::function<void()> onRefresh)
{
    onRefresh_ = std::move(onRefresh);
}

// Asks the owner but does not show the ring. The owner has to call setRefreshing(true) when its
// reading starts and false when it ends, also after a failure: before the first, another press
// calls again; before the second, presses are ignored.
void QuizResultView::refresh()
{
    if (onRefresh_ && !isRefreshing()) {
        onRefresh_();
    }
}

void QuizResultView::setRefreshing(bool refreshing)
{
    refreshIndicator_->setVisible(refreshing);
}

// Uses the ring's own hidden flag, because isVisible() is also false while the view or a parent is
// hidden. So a refresh running behind another page still counts and blocks a second one.
bool QuizResultView::isRefreshing() const
{
    return !refreshIndicator_->isHidden();
}

QWidget *QuizResultView::refreshIndicator() const
{
    return refreshIndicator_;
}

// The status picks the content: a graded attempt shows its score, any other status the awaiting
// text. The verdict is taken from attempt.passed and is not worked out here from the score and the
// passing score.
QWidget *QuizResultView::buildSummaryCard(const QuizAttempt &attempt)
{
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("quiz-result-summary"));
    // The lines take the card's width (their text centred and wrapped), so that a long title wraps
    // under the illustration instead of being cut.
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(8);
    if (attempt.status == QuizAttemptStatus::graded) {
        // A missing verdict counts as not passed and a missing score as 0, so a graded attempt
        // with neither reads "0%" and "Not passed" in red.
        const bool passed = attempt.passed.value_or(false);
        const QColor colour = passed ? kGreen : kRed;
        auto *score = styledLabel(QStringLiteral("%1%").arg(attempt.score.value_or(0)), AppTheme::ui(48, 800, colour), card);
        score->setObjectName(QStringLiteral("quiz-result-score"));
        score->setAlignment(Qt::AlignCenter);
        column->addWidget(score);
        auto *verdict = styledLabel(passed ? QStringLiteral("Passed") : QStringLiteral("Not passed"),
                                    AppTheme::ui(18, 700, colour), card);
        verdict->setObjectName(QStringLiteral("quiz-result-verdict"));
        verdict->setAlignment(Qt::AlignCenter);
        column->addWidget(verdict);
        auto *passing = styledLabel(QStringLiteral("Passing score: %1%").arg(attempt.passingScorePercent),
                                    AppTheme::ui(13, 500, AppTheme::colorScheme().onSurfaceVariant), card);
        passing->setAlignment(Qt::AlignCenter);
        column->addWidget(passing);
    } else {
        column->addWidget(new SvgIllustration(QStringLiteral("assets/illustrations/empty_quiz.svg"), 120, 96, card), 0,
                          Qt::AlignHCenter);
        column->addSpacing(8);
        auto *title = centredWrappedLabel(QStringLiteral("Submitted - awaiting instructor grading"),
                                          AppTheme::textStyle(AppTextRole::titleLarge), card);
        title->setObjectName(QStringLiteral("quiz-result-awaiting"));
        column->addWidget(title);
        auto *text = centredWrappedLabel(QStringLiteral("This attempt includes one or more questions that need to be "
                                                        "graded manually. You'll see your final score once that's done."),
                                         AppTheme::textStyle(AppTextRole::bodyMedium)
                                             .withColor(AppTheme::colorScheme().onSurfaceVariant),
                                         card);
        text->setObjectName(QStringLiteral("quiz-result-awaiting-text"));
        column->addWidget(text);
    }
    return card;
}

QWidget *QuizResultView::buildQuestionReview(const AttemptQuestion &question, int position)
{
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("quiz-review-card"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#quiz-review-card { background: %1; border: 1px solid %2; border-radius: 8px; }")
                            .arg(AppTheme::colorScheme().surfaceContainer.name(),
                                 AppTheme::colorScheme().outlineVariant.name()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(10);

    auto *header = new QWidget(card);
    auto *flow = new FlowLayout(header, 8, 6);
    flow->addWidget(styledLabel(QStringLiteral("Question %1").arg(position), AppTheme::ui(15, 700), header));
    const std::optional<bool> outcome = question.reviewIsCorrect();
    // An empty outcome equals neither true nor false and reaches the last branch. Testing the
    // optional as a plain condition would only tell whether it holds a value.
    if (outcome == true) {
        flow->addWidget(reviewChip(QStringLiteral(":/quizzes/check_circle.svg"), QStringLiteral("Correct"), kGreen, kGreenSoft));
    } else if (outcome == false) {
        flow->addWidget(reviewChip(QStringLiteral(":/quizzes/cancel.svg"), QStringLiteral("Incorrect"), kRed, kRedSoft));
    } else {
        flow->addWidget(reviewChip(QStringLiteral(":/quizzes/pending.svg"), QStringLiteral("Awaiting grade"), kAmber, kAmberSoft));
    }
    const QColor grey = AppTheme::colorScheme().onSurfaceVariant;
    const QColor greyBack = AppTheme::colorScheme().surfaceContainerHighest;
    flow->addWidget(reviewChip(QStringLiteral(":/quizzes/star_outline.svg"), reviewPointsLabel(question), grey, greyBack));
    flow->addWidget(reviewChip(QStringLiteral(":/quizzes/quiz.svg"), questionTypeLabel(question.type), grey, greyBack));
    column->addWidget(header);

    const QStringList photos = question.stemPhotoUrls();
    column->addWidget(new QuizHtmlText(photos.isEmpty() ? question.text : stripInlineDataImages(question.text), card));
    if (!photos.isEmpty()) {
        column->addWidget(new QuizStemPhotos(photos, card));
    }
    column->addWidget(answerBlock(QStringLiteral("Your answer"), describeAnswer(question), toneOf(outcome)));
    // An empty outcome also differs from true, so the block shows for a wrong and for an ungraded
    // answer, provided there is a label.
    if (const auto correct = question.correctAnswerLabel(); correct && outcome != true) {
        column->addWidget(answerBlock(QStringLiteral("Correct answer"), *correct, AnswerTone::correct));
    }
    column->addWidget(new QuestionReviewFeedback(question, card));
    return card;
}

// The 60 added at the bottom match placeDone: the button is at least 44 high and sits 16 above the
// edge, 44 + 16 = 60. Change one and the other has to follow.
void QuizResultView::applyPadding()
{
    // A width of 0 is replaced by 800, which takes the narrow branch. From 840 on the options ask
    // for a maximum width of 720 and a top of 24; at 839 they ask for 840 and 16.
    const double width = this->width() > 0 ? this->width() : 800;
    const bool wide = width >= 840;
    const QMarginsF padding =
        contentScrollPadding(width, ContentScrollPaddingOptions().withMaxWidth(wide ? 720 : 840).withTop(wide ? 24 : 16));
    // The last card scrolls clear of "Done".
    columnLayout_->setContentsMargins(qRound(padding.left()), qRound(padding.top()), qRound(padding.right()),
                                      qRound(padding.bottom() + 60));
}

// Keeps the button 24 from the right and 16 from the bottom, at least 120 by 44. In a view of 1000
// by 700, a hint of 90 by 40 grows to 120 by 44, placed at x = 1000 - 24 - 120 = 856 and y = 700 -
// 16 - 44 = 640.
void QuizResultView::placeDone()
{
    const QSize size = done_->sizeHint().expandedTo(QSize(120, 44));
    done_->setGeometry(width() - 24 - size.width(), height() - 16 - size.height(), size.width(), size.height());
    done_->raise();
}

void QuizResultView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyPadding();
    placeDone();
}

} // namespace vardek::quizzes
