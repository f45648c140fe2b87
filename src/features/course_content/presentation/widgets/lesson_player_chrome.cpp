/*
 * Provides the bar above and the footer below a lesson. The bar keeps its full title and its back
 * state apart from the child widgets that show them, and shortens the title again from the stored
 * text on each resize. The footer fixes its two callbacks at construction and afterwards changes
 * only its button texts, which follow the width of the surrounding window. Neither navigates by
 * itself: the bar emits a signal and the footer hands the given callbacks to its buttons.
 */
#include "features/course_content/presentation/widgets/lesson_player_chrome.h"

#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "features/course_content/domain/lesson_player_rules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace vardek::course_content {

CoursePlayerBar::CoursePlayerBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("course-player-bar"));
    setFixedHeight(52);
    auto *row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the children off the border line that paintEvent draws there.
    row->setContentsMargins(0, 0, 12, 1);
    row->setSpacing(0);
    back_ = new QToolButton(this);
    back_->setObjectName(QStringLiteral("course-player-back"));
    back_->setIcon(QIcon(QStringLiteral(":/course_content/arrow_back.svg")));
    back_->setToolTip(QStringLiteral("Back"));
    back_->setAccessibleName(QStringLiteral("Back"));
    back_->setIconSize(QSize(24, 24));
    back_->setFixedSize(56, 52);
    back_->setAutoRaise(true);
    back_->setCursor(Qt::PointingHandCursor);
    connect(back_, &QToolButton::clicked, this, [this] {
        if (backEnabled_) {
            emit backRequested();
        }
    });
    gap_ = new QWidget(this);
    gap_->setFixedWidth(20);
    row->addWidget(back_);
    row->addWidget(gap_);
    titleLabel_ = styledLabel(QString(), AppTheme::textStyle(AppTextRole::titleMedium)
                                             .withColor(AppTheme::colorScheme().onSurface),
                              this);
    titleLabel_->setObjectName(QStringLiteral("course-player-title"));
    // The title takes all spare width through its stretch factor; the low minimum lets it shrink
    // instead of forcing the bar wider.
    titleLabel_->setMinimumWidth(40);
    row->addWidget(titleLabel_, 1);
    label_ = styledLabel(QString(), AppTheme::textStyle(AppTextRole::labelMedium)
                                        .withColor(AppTheme::colorScheme().onSurfaceVariant),
                         this);
    label_->setObjectName(QStringLiteral("course-player-label"));
    labelGap_ = new QWidget(this);
    labelGap_->setFixedWidth(12);
    label_->hide();
    labelGap_->hide();
    row->addWidget(label_);
    row->addWidget(labelGap_);
    actionsLayout_ = new QHBoxLayout;
    actionsLayout_->setSpacing(4);
    row->addLayout(actionsLayout_);
    // Comes last because it shows and hides the back button and the gap, which must both exist by
    // then.
    setBackEnabled(false);
}

void CoursePlayerBar::setTitle(const QString &title)
{
    title_ = title;
    // The tooltip carries the full title, since the label may show only part of it.
    titleLabel_->setToolTip(title);
    elideTitle();
}

// Works from title_ and not from the label's own text, which may already be cut; otherwise a
// widened bar could never get the lost characters back. The floor of 40 matches the label's
// minimum width and covers a label that is still narrower.
void CoursePlayerBar::elideTitle()
{
    titleLabel_->setText(
        titleLabel_->fontMetrics().elidedText(title_, Qt::ElideRight, std::max(40, titleLabel_->width())));
}

void CoursePlayerBar::setLabel(const QString &label)
{
    label_->setText(label);
    // The gap goes together with the label, so an empty label leaves no stray 12 px before the
    // actions.
    label_->setVisible(!label.isEmpty());
    labelGap_->setVisible(!label.isEmpty());
}

QString CoursePlayerBar::label() const
{
    return label_->text();
}

void CoursePlayerBar::setActions(const QList<QWidget *> &actions)
{
    // Widgets that are also in the new list survive. Going from a, b to b, c schedules a for
    // deletion, keeps b and adds c. This has to run before actions_ is overwritten, as the old
    // list is needed for the comparison.
    for (QWidget *old : std::as_const(actions_)) {
        if (!actions.contains(old)) {
            old->deleteLater();
        }
    }
    while (actionsLayout_->count() > 0) {
        actionsLayout_->takeAt(0);
    }
    actions_ = actions;
    for (QWidget *action : actions) {
        action->setParent(this);
        actionsLayout_->addWidget(action);
        // Qt hides a widget when its parent changes, so a newly adopted action needs an explicit
        // show.
        action->show();
    }
}

void CoursePlayerBar::setBackEnabled(bool enabled)
{
    // Button and gap are shown in turn, so the title always has one of them to its left.
    backEnabled_ = enabled;
    back_->setVisible(enabled);
    gap_->setVisible(!enabled);
}

void CoursePlayerBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elideTitle();
}

void CoursePlayerBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::colorScheme().surface);
    // Drawn after the background, which would otherwise cover it. At the fixed height of 52 the
    // line lies in pixel row 51.
    painter.fillRect(QRect(0, height() - 1, width(), 1), AppTheme::colorScheme().outlineVariant);
}

LessonPlayerFooter::LessonPlayerFooter(std::optional<OutlineLesson> previous, std::optional<OutlineLesson> next,
                                       std::function<void()> onPrevious, std::function<void()> onNext, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("lesson-player-footer"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 12);
    row->setSpacing(8);
    // The optional lessons serve only as presence flags. Without a lesson the button gets an empty
    // function, even if the caller passed a callback.
    previous_ = new AppButton(QString(), AppButtonVariant::secondary, previous ? std::move(onPrevious) : std::function<void()>(), this);
    previous_->setObjectName(QStringLiteral("lesson-previous"));
    previous_->setIcon(QIcon(QStringLiteral(":/course_content/arrow_back.svg")));
    next_ = new AppButton(QString(), AppButtonVariant::primary, next ? std::move(onNext) : std::function<void()>(), this);
    next_->setObjectName(QStringLiteral("lesson-next"));
    for (AppButton *button : {previous_, next_}) {
        button->setMinHeight(36);
        button->setBorderRadius(10);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // Equal stretch gives each button half of the row, and the alignment pushes it to the outer
    // edge instead of filling that half.
    row->addWidget(previous_, 1, Qt::AlignLeft);
    row->addWidget(next_, 1, Qt::AlignRight);
    updateLabels();
}

bool LessonPlayerFooter::event(QEvent *event)
{
    // The constructor may run before the footer sits in its final window, so the width measured
    // there can be wrong. Both events can mean a different window, so the texts are chosen again.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        updateLabels();
    }
    return QWidget::event(event);
}

void LessonPlayerFooter::updateLabels()
{
    const QWidget *top = window();
    // Measures the whole window and not the footer, so a footer in a narrow pane of a wide window
    // still gets the long texts.
    const int width = top ? top->width() : this->width();
    previous_->setLabel(previousLessonLabel(width));
    next_->setLabel(nextLessonLabel(width));
}

} // namespace vardek::course_content
