/*
 * Shows one quiz question as a card and holds the answer being given. The constructor takes the
 * starting answer from the saved one or the draft, then builds the card from top to bottom. Input
 * widgets report edits through callbacks that store the new value and call changed(), which passes
 * localAnswer() to the owner. The owner pushes new state in through setProps(), which takes over a
 * draft only while the user has not touched the input. Sizes follow the window and are worked out
 * again by relayout() on each resize and show.
 */
#include "features/quizzes/presentation/quiz_question_page.h"

#include "core/html/html_text.h"
#include "core/theme/app_theme.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/base/kit_label.h"
#include "features/quizzes/domain/quiz_display_rules.h"
#include "features/quizzes/presentation/question_review_feedback.h"
#include "features/quizzes/presentation/quiz_answer_inputs.h"
#include "features/quizzes/presentation/quiz_text_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace vardek::quizzes {

namespace {

const QColor kAccent(0x1C, 0x65, 0xB4);
const QColor kGreen(0x2F, 0x6F, 0x4A);
const QColor kRed(0xB4, 0x23, 0x18);

// The card's background and border.
class QuestionSurface : public QWidget {
public:
    explicit QuestionSurface(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("quiz-question-surface"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppTheme::colorScheme().outlineVariant, 1));
        p.setBrush(AppTheme::colorScheme().surface);
        // The half-pixel inset keeps the 1 px border inside the widget: on a 300 px wide card the
        // line is centred on 0.5 and 299.5, so it covers the outermost pixels without being
        // clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// The banner is returned without a parent; the layout it is added to adopts it.
QWidget *verdictBanner(bool correct)
{
    auto *banner = new QWidget;
    banner->setObjectName(correct ? QStringLiteral("quiz-verdict-correct") : QStringLiteral("quiz-verdict-incorrect"));
    banner->setAttribute(Qt::WA_StyledBackground);
    banner->setStyleSheet(QStringLiteral("background:%1;border-radius:8px;")
                              .arg(correct ? QStringLiteral("#E6F2EA") : QStringLiteral("#F8E6E4")));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    auto *icon = new QLabel(banner);
    QImage image = QIcon(correct ? QStringLiteral(":/quizzes/check_circle.svg") : QStringLiteral(":/quizzes/cancel.svg"))
                       .pixmap(20, 20)
                       .toImage();
    QPainter tint(&image);
    // SourceIn keeps the icon's transparency and replaces its colour, so one SVG serves for any
    // tint.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(image.rect(), correct ? kGreen : kRed);
    // Painting has to end before the image is read to make the pixmap.
    tint.end();
    icon->setPixmap(QPixmap::fromImage(image));
    row->addWidget(icon);
    row->addWidget(styledLabel(correct ? QStringLiteral("Correct") : QStringLiteral("Incorrect"),
                               AppTheme::textStyle(AppTextRole::titleSmall).withColor(correct ? kGreen : kRed), banner));
    row->addStretch();
    return banner;
}

} // namespace

QuizQuestionPage::QuizQuestionPage(Config config, QWidget *parent) : QWidget(parent), config_(std::move(config))
{
    setObjectName(QStringLiteral("quiz-question-page-") + config_.question.questionId);
    const AttemptQuestion &question = config_.question;

    // The initial answer: the saved one, replaced by the unsaved answer when there is one (it was
    // given after the saved one).
    if (question.yourAnswer) {
        if (isMatchingKind(question.type)) {
            pairs_ = question.yourAnswer->matchedPairs.value_or(QList<MatchedPair>());
        } else {
            selectedOptionIds_ = question.yourAnswer->selectedOptionIds.value_or(QStringList());
        }
        // Taken for every kind of question; localAnswer() reads only the field that fits the type,
        // so a leftover here is not reported.
        answerText_ = question.yourAnswer->answerText.value_or(QString());
    }
    if (config_.draftAnswer) {
        applyDraft(*config_.draftAnswer);
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    surface_ = new QuestionSurface;
    // The holder carries the margins around the card, while content_ carries those inside it.
    // relayout() reaches the holder as the card's parent, so the card must stay its direct child.
    auto *cardHolder = new QWidget;
    auto *holderLayout = new QHBoxLayout(cardHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(surface_);
    if (config_.scrollable) {
        scroll_ = new QScrollArea(this);
        scroll_->setWidgetResizable(true);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setWidget(cardHolder);
        outer->addWidget(scroll_);
    } else {
        outer->addWidget(cardHolder);
    }

    content_ = new QVBoxLayout(surface_);
    content_->setSpacing(12);

    // 1. Header
    auto *headerRow = new QHBoxLayout;
    header_ = styledLabel(QString(), AppTheme::textStyle(AppTextRole::labelLarge)
                                         .withColor(AppTheme::colorScheme().onSurfaceVariant),
                          surface_);
    header_->setMinimumWidth(40);
    // With its own width ignored, a long header cannot force the card wider than its space. It
    // takes what the flag leaves, down to 40 px, and the tooltip set below holds the full text.
    header_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headerRow->addWidget(header_, 1);
    // Without a callback there is no flag button at all, so flag_ may stay null and later code
    // tests for it.
    if (config_.onToggleFlag) {
        flag_ = new QToolButton(surface_);
        flag_->setObjectName(QStringLiteral("quiz-question-flag-") + question.questionId);
        flag_->setIconSize(QSize(20, 20));
        if (question.flagged) {
            QImage image = QIcon(QStringLiteral(":/quizzes/flag.svg")).pixmap(20, 20).toImage();
            QPainter tint(&image);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(image.rect(), kAccent);
            tint.end();
            flag_->setIcon(QIcon(QPixmap::fromImage(image)));
        } else {
            flag_->setIcon(QIcon(QStringLiteral(":/quizzes/flag_outline.svg")));
        }
        flag_->setToolTip(question.flagged ? QStringLiteral("Unflag question") : QStringLiteral("Flag question"));
        flag_->setAccessibleName(flag_->toolTip());
        connect(flag_, &QToolButton::clicked, this, [this] {
            if (config_.enabled && config_.onToggleFlag) {
                config_.onToggleFlag();
            }
        });
        headerRow->addWidget(flag_);
    }
    content_->addLayout(headerRow);

    // 2. Stem
    const QStringList stemPhotos = question.stemPhotoUrls();
    // When the stem has photos, its inline images are taken out of the HTML and shown by the photo
    // view below, so that they do not appear twice.
    stem_ = new QuizHtmlText(stemPhotos.isEmpty() ? question.text : stripInlineDataImages(question.text), surface_);
    content_->addWidget(stem_);
    if (!stemPhotos.isEmpty()) {
        content_->addWidget(new QuizStemPhotos(stemPhotos, surface_));
    }

    // 3. Answer input
    inputHost_ = new QWidget(surface_);
    inputLayout_ = new QVBoxLayout(inputHost_);
    inputLayout_->setContentsMargins(0, 4, 0, 0);
    content_->addWidget(inputHost_);
    // Needs inputHost_ and inputLayout_, and the starting answer set above, since the inputs are
    // created with those values.
    buildInput();

    // 4. Actions
    if (config_.onCheck || config_.navigation) {
        actions_ = new QWidget(surface_);
        actionsLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, actions_);
        actionsLayout_->setContentsMargins(0, 4, 0, 0);
        actionsLayout_->setSpacing(12);
        if (config_.onCheck) {
            check_ = new AppButton(QStringLiteral("Check"), AppButtonVariant::secondary, {}, actions_);
            connect(check_, &AppButton::clicked, this, [this] {
                if (config_.onCheck) {
                    config_.onCheck();
                }
            });
            check_->setObjectName(QStringLiteral("quiz-question-check-") + question.questionId);
            check_->setIcon(QIcon(QStringLiteral(":/quizzes/check.svg")));
            actionsLayout_->addWidget(check_, 0, Qt::AlignLeft);
        }
        // The stretch keeps the check button at the start of the row and pushes the navigation to
        // its end.
        actionsLayout_->addStretch(1);
        content_->addWidget(actions_);
        if (config_.navigation) {
            // Remembered so that setProps() can tell by pointer whether it was given a different
            // widget. Reparenting makes the page the owner.
            navigation_ = config_.navigation;
            navigation_->setParent(actions_);
            actionsLayout_->addWidget(navigation_);
        }
    }

    // 5. Review
    if (question.showsReviewSection()) {
        review_ = buildReviewSection();
        content_->addWidget(review_);
    }
    content_->addStretch(1);

    header_->setText(headerText());
    header_->setToolTip(headerText());
    // These run last because they act on the controls built above and skip those that were not
    // created. The layout is provisional: a page without a parent yet is its own window, so
    // showEvent() works it out again.
    refreshCheck();
    refreshEnabled();
    relayout();
}

QString QuizQuestionPage::headerText() const
{
    return questionHeaderText(config_.question, config_.questionNumber);
}

QWidget *QuizQuestionPage::buildReviewSection()
{
    const AttemptQuestion &question = config_.question;
    auto *section = new QWidget(surface_);
    section->setObjectName(QStringLiteral("quiz-review-section"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    const std::optional<bool> verdict = question.reviewIsCorrect();
    if (verdict) {
        column->addWidget(verdictBanner(*verdict));
    }
    const std::optional<QString> correct = question.correctAnswerLabel();
    // The answer is left out only after a correct verdict. With false, or with no verdict at all,
    // the comparison with true holds and the block is shown.
    if (correct && verdict != true) {
        auto *block = new QWidget(section);
        block->setObjectName(QStringLiteral("quiz-correct-answer"));
        auto *blockLayout = new QVBoxLayout(block);
        blockLayout->setContentsMargins(0, 0, 0, 0);
        blockLayout->setSpacing(2);
        blockLayout->addWidget(styledLabel(QStringLiteral("Correct answer"),
                                           AppTheme::textStyle(AppTextRole::labelLarge).withColor(kGreen), block));
        auto *answer = styledLabel(*correct, AppTheme::textStyle(AppTextRole::bodyLarge).withWeight(600), block);
        answer->setWordWrap(true);
        blockLayout->addWidget(answer);
        column->addWidget(block);
    }
    feedback_ = new QuestionReviewFeedback(question, section);
    column->addWidget(feedback_);
    return section;
}

// Replaces the whole local answer: the field for the draft's kind is set and the other two are
// cleared, so no part of an earlier answer survives. It does not update the widgets; the caller
// has to do that.
void QuizQuestionPage::applyDraft(const QuizAnswerInput &draft)
{
    if (const auto *ids = draft.selectedOptions()) {
        selectedOptionIds_ = ids->selectedOptionIds;
        pairs_.clear();
        answerText_.clear();
    } else if (const auto *pairs = draft.matchedPairs()) {
        pairs_ = pairs->matchedPairs;
        selectedOptionIds_.clear();
        answerText_.clear();
    } else if (const auto *text = draft.text()) {
        answerText_ = text->answerText;
        selectedOptionIds_.clear();
        pairs_.clear();
        // Marks that the text came from outside. setProps() compares this number to decide whether
        // the text field must be rebuilt.
        ++textRevision_;
    }
}

void QuizQuestionPage::buildInput()
{
    const AttemptQuestion &question = config_.question;
    if (isTextKind(question.type)) {
        rebuildTextField();
    } else if (isMatchingKind(question.type)) {
        matching_ = new MatchingAnswerInput(
            question.options, pairs_,
            [this](const QList<MatchedPair> &pairs) {
                pairs_ = pairs;
                changed();
            },
            pendingItem_, [this](const std::optional<QString> &pending) { pendingItem_ = pending; }, config_.enabled,
            inputHost_);
        inputLayout_->addWidget(matching_);
    } else {
        // The one input serves both single and multiple choice; the flag computed from the type
        // tells it which.
        choice_ = new OptionChoiceAnswerInput(
            question.options, selectedOptionIds_, question.type == QuestionType::mcqMultiple,
            [this](const QStringList &ids) {
                selectedOptionIds_ = ids;
                changed();
            },
            config_.enabled, inputHost_);
        inputLayout_->addWidget(choice_);
    }
}

void QuizQuestionPage::rebuildTextField()
{
    if (textField_) {
        // Hidden at once so that the old and new fields are not seen together, and deleted later
        // so that an event still running in the old field can finish.
        textField_->hide();
        textField_->deleteLater();
        textField_ = nullptr;
    }
    textField_ = new TextAnswerField(
        config_.question.type, answerText_,
        [this](const QString &text) {
            answerText_ = text;
            changed();
        },
        config_.enabled, inputHost_);
    textField_->setObjectName(QStringLiteral("quiz-text-field-%1").arg(textRevision_));
    inputLayout_->addWidget(textField_);
}

// Gives the answer in the form the owner receives, or none when nothing is filled in. Text is
// trimmed only in the result: "  42 " is reported as "42" and a field of spaces as no answer,
// while answerText_ keeps what was typed.
std::optional<QuizAnswerInput> QuizQuestionPage::localAnswer() const
{
    const QuestionType type = config_.question.type;
    if (isTextKind(type)) {
        const QString trimmed = answerText_.trimmed();
        return trimmed.isEmpty() ? std::nullopt : std::optional<QuizAnswerInput>(TextAnswerInput{trimmed});
    }
    if (isMatchingKind(type)) {
        return pairs_.isEmpty() ? std::nullopt : std::optional<QuizAnswerInput>(MatchedPairsAnswerInput{pairs_});
    }
    return selectedOptionIds_.isEmpty() ? std::nullopt
                                        : std::optional<QuizAnswerInput>(SelectedOptionsAnswerInput{selectedOptionIds_});
}

void QuizQuestionPage::changed()
{
    // From here on setProps() no longer applies drafts to the inputs, so a draft arriving late
    // cannot overwrite what the user is entering.
    touched_ = true;
    // Choice and matching widgets are given the stored state back. The text field is left alone,
    // as it already holds the text it has just reported.
    if (choice_) {
        choice_->setSelected(selectedOptionIds_);
    }
    if (matching_) {
        matching_->setState(pairs_, pendingItem_);
    }
    if (config_.onAnswerChanged) {
        // Clearing the last option, pair or character also gets here and reports an empty
        // optional, which tells the owner that the answer was removed.
        config_.onAnswerChanged(localAnswer());
    }
}

void QuizQuestionPage::setProps(bool enabled, bool isChecking, const std::optional<QuizAnswerInput> &draftAnswer,
                                QWidget *navigation)
{
    // Compared before config_ is overwritten below; afterwards the two would always be equal.
    const bool draftChanged = draftAnswer != config_.draftAnswer;
    config_.enabled = enabled;
    config_.isChecking = isChecking;
    config_.draftAnswer = draftAnswer;
    // A draft that becomes empty leaves the current input as it is; only a new draft with content
    // replaces it.
    if (draftChanged && draftAnswer && !touched_) {
        const int revision = textRevision_;
        applyDraft(*draftAnswer);
        if (choice_) {
            choice_->setSelected(selectedOptionIds_);
        }
        if (matching_) {
            matching_->setState(pairs_, pendingItem_);
        }
        // Only a text draft raises the revision, for example from 1 to 2. Option and pair drafts
        // leave it equal, and their widgets were updated in place above.
        if (textRevision_ != revision) {
            rebuildTextField();
        }
    }
    // Passing the same widget again keeps it in place; a different one, or null, makes the page
    // discard the one it owns. A caller must not use the old widget after replacing it.
    if (navigation != navigation_) {
        if (navigation_) {
            navigation_->hide();
            navigation_->deleteLater();
        }
        navigation_ = navigation;
        config_.navigation = navigation;
        if (navigation && actionsLayout_) {
            navigation->setParent(actions_);
            actionsLayout_->addWidget(navigation);
            // A widget added to a parent that is already visible stays hidden until it is shown.
            navigation->show();
        }
    }
    refreshCheck();
    refreshEnabled();
    relayout();
}

// Passes the enabled state to whichever controls exist. The check button is left to
// refreshCheck(), since it also depends on a running check.
void QuizQuestionPage::refreshEnabled()
{
    if (choice_) {
        choice_->setInputEnabled(config_.enabled);
    }
    if (matching_) {
        matching_->setInputEnabled(config_.enabled);
    }
    if (textField_) {
        textField_->setInputEnabled(config_.enabled);
    }
    if (flag_) {
        flag_->setEnabled(config_.enabled);
    }
}

void QuizQuestionPage::refreshCheck()
{
    if (!check_) {
        return;
    }
    check_->setLabel(config_.isChecking ? QStringLiteral("Checking…") : QStringLiteral("Check"));
    // The kit's small ring in place of the check mark while the check runs.
    check_->setBusy(config_.isChecking);
    // The button is blocked while a check runs, so a second press cannot start another one.
    const bool canCheck = config_.enabled && !config_.isChecking;
    check_->setActionEnabled(canCheck);
}

// Sizes depend on the window's width, not the card's. Without padding, a 500 px window is compact
// with 16 px sides, 700 px is neither compact nor wide, and 1000 px is wide with 24 px sides and
// no width limit. Given padding rules out the wide form at any width, so a scrollable card then
// stays within 720 px.
void QuizQuestionPage::relayout()
{
    const QWidget *window = this->window();
    const int windowWidth = window ? window->width() : width();
    compact_ = windowWidth < 600;
    wide_ = !config_.padding && windowWidth >= 840;
    if (config_.padding) {
        content_->setContentsMargins(*config_.padding);
        // With padding given by the caller, the card fills the holder to its edges.
        surface_->parentWidget()->layout()->setContentsMargins(0, 0, 0, 0);
    } else {
        const int side = wide_ ? 24 : 16;
        content_->setContentsMargins(side, 8, side, 16);
        surface_->parentWidget()->layout()->setContentsMargins(16, 8, 16, 16);
    }
    // A scrollable card that is not wide is at most 720 wide.
    surface_->setMaximumWidth(config_.scrollable && !wide_ ? 720 : QWIDGETSIZE_MAX);
    if (actionsLayout_) {
        // Beside the check button from 600 px on, under it across the width below.
        actionsLayout_->setDirection(compact_ ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    }
}

void QuizQuestionPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Has to come before the height below, which relies on the wide_ value it sets.
    relayout();
    if (scroll_ && wide_) {
        // A wide scrollable card is at least as tall as the space it is given.
        surface_->setMinimumHeight(std::max(0, scroll_->viewport()->height() - 24));
    } else {
        surface_->setMinimumHeight(0);
    }
}

void QuizQuestionPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // By now the page sits in its real window, so the width read in the constructor can be
    // replaced.
    relayout();
}

// Swaps the stem's text in place, keeping the answer and the inputs. It works only if nothing else
// differs: the new question is copied, given the current text and compared with the current
// question. On any other difference it returns false and changes nothing, so the caller knows the
// text was not taken over.
bool QuizQuestionPage::showTextOf(const AttemptQuestion &question)
{
    AttemptQuestion same = question;
    same.text = config_.question.text;
    if (!stem_ || !(same == config_.question)) {
        return false;
    }
    // Stored as well as shown, so that the next comparison starts from the text now on screen.
    config_.question.text = question.text;
    const QStringList stemPhotos = question.stemPhotoUrls();
    stem_->setHtml(stemPhotos.isEmpty() ? question.text : stripInlineDataImages(question.text));
    return true;
}

} // namespace vardek::quizzes
