/*
 * Lays out and paints a fixed-height title bar whose back control follows the route the bar sits
 * in. The setters feed the labels and the action row, while show and resize events refresh what
 * depends on placement: whether there is a route to pop, and how much of the title fits. The full
 * title lives in title_ and the label holds only the shortened form.
 */
#include "features/quizzes/presentation/course_player_bar.h"

#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_label.h"
#include "features/quizzes/presentation/quiz_page_route.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace vardek::quizzes {

CoursePlayerBar::CoursePlayerBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("course-player-bar"));
    setFixedHeight(52);
    auto *row = new QHBoxLayout(this);
    // The 1 px bottom margin keeps the children off the border line that paintEvent draws there.
    row->setContentsMargins(4, 0, 12, 1);
    row->setSpacing(8);
    back_ = new QToolButton(this);
    back_->setIcon(QIcon(QStringLiteral(":/quizzes/arrow_back.svg")));
    back_->setToolTip(QStringLiteral("Back"));
    back_->setAccessibleName(QStringLiteral("Back"));
    back_->setIconSize(QSize(20, 20));
    back_->setFixedSize(40, 40);
    connect(back_, &QToolButton::clicked, this, [this] {
        if (auto *route = QuizPageRoute::of(this)) {
            route->maybePop();
        }
    });
    gap_ = new QWidget(this);
    gap_->setFixedWidth(20);
    row->addWidget(back_);
    row->addWidget(gap_);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->setContentsMargins(0, 0, 0, 0);
    titleLabel_ = styledLabel(QString(), AppTheme::textStyle(AppTextRole::titleMedium), this);
    // An explicit minimum overrides the label's own, which would otherwise be the full text width
    // and stop the bar from narrowing.
    titleLabel_->setMinimumWidth(40);
    subtitleLabel_ = styledLabel(QString(), AppTheme::textStyle(AppTextRole::labelSmall)
                                                .withColor(AppTheme::colorScheme().onSurfaceVariant),
                                 this);
    subtitleLabel_->hide();
    texts->addStretch();
    texts->addWidget(titleLabel_);
    texts->addWidget(subtitleLabel_);
    texts->addStretch();
    row->addLayout(texts, 1);
    actionsLayout_ = new QHBoxLayout;
    actionsLayout_->setSpacing(8);
    row->addLayout(actionsLayout_);
    updateBack();
}

void CoursePlayerBar::setTitle(const QString &title)
{
    title_ = title;
    titleLabel_->setToolTip(title);
    elideTitle();
}

void CoursePlayerBar::elideTitle()
{
    // Cuts from title_, not from the label, so a wider bar brings back text that an earlier cut
    // removed. The floor of 40 covers a label that has no width from the layout yet.
    const QString shown = titleLabel_->fontMetrics().elidedText(title_, Qt::ElideRight, std::max(40, titleLabel_->width()));
    titleLabel_->setText(shown);
}

void CoursePlayerBar::setSubtitle(const QString &subtitle)
{
    subtitleLabel_->setText(subtitle);
    subtitleLabel_->setVisible(!subtitle.isEmpty());
}

QString CoursePlayerBar::subtitle() const
{
    return subtitleLabel_->text();
}

void CoursePlayerBar::setActions(const QList<QWidget *> &actions)
{
    // Widgets present in both lists survive. The rest go through deleteLater, so an action may
    // replace the list from its own click handler.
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
        // Changing a widget's parent hides it, so it has to be shown again.
        action->show();
    }
}

void CoursePlayerBar::updateBack()
{
    const bool canPop = QuizPageRoute::of(this) != nullptr;
    back_->setVisible(canPop);
    gap_->setVisible(!canPop);
}

void CoursePlayerBar::showEvent(QShowEvent *event)
{
    // The constructor's check can run before the bar is inside a page, so it is repeated here.
    updateBack();
    QWidget::showEvent(event);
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
    painter.fillRect(QRect(0, height() - 1, width(), 1), AppTheme::colorScheme().outlineVariant);
}

} // namespace vardek::quizzes
