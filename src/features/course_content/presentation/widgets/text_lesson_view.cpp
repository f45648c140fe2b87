/*
 * Lays out a text lesson as a scrolling HTML article inside a copy lock, with an optional pane at
 * its right. The constructor assembles the row and sets a first padding; after that each resize
 * works out the padding again from the width left beside the pane.
 */
#include "features/course_content/presentation/widgets/text_lesson_view.h"

#include "core/theme/app_theme.h"
#include "core/widgets/documents/content_copy_lock.h"
#include "core/widgets/html/app_html_text.h"
#include "features/course_content/domain/lesson_player_rules.h"

#include <QHBoxLayout>
#include <QScrollBar>

namespace vardek::course_content {

namespace {

// Viewport margins are protected in QAbstractScrollArea; the article sets them through this.
class PaddedArticle final : public AppHtmlText {
public:
    using AppHtmlText::AppHtmlText;
    void setPadding(const ArticlePadding &padding)
    {
        setViewportMargins(padding.left, padding.top, padding.right, padding.bottom);
    }
};

} // namespace

TextLessonView::TextLessonView(const TextLessonContent &content, QWidget *overlayPane, QWidget *parent)
    : QWidget(parent), pane_(overlayPane)
{
    setObjectName(QStringLiteral("text-lesson-view"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto *article = new PaddedArticle;
    article_ = article;
    article_->setObjectName(QStringLiteral("text-lesson-article"));
    article_->setFrameShape(QFrame::NoFrame);
    AppTextStyle style = AppTheme::textStyle(AppTextRole::bodyLarge).withSize(17).withColor(AppTheme::colorScheme().onSurface);
    style.lineHeight = 1.75;
    article_->setBaseStyle(style);
    article_->setContent(content.bodyHtml, AppHtmlText::Options{});
    // A bar that is always present keeps the viewport width independent of the text length, so the
    // text does not rewrap when scrolling becomes necessary.
    article_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    article_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    article_->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical{width:8px;background:transparent;margin:0;}"
                       "QScrollBar::handle:vertical{background:rgba(0,0,0,0.35);border-radius:3px;min-height:24px;}"
                       "QScrollBar::add-line,QScrollBar::sub-line{height:0;}"));
    auto *lock = new ContentCopyLock(article_, this);
    // The lock goes into the layout in place of the article it was given, and its stretch lets it
    // take the width the pane leaves.
    row->addWidget(lock, 1);
    if (pane_) {
        // The pane is optional. Reparenting makes this view its owner, so it is deleted together
        // with the view.
        pane_->setParent(this);
        row->addWidget(pane_);
    }
    applyPadding();
}

void TextLessonView::applyPadding()
{
    // The 16 repeats the row's spacing and must change with it. In a view 1000 wide, a 300 px pane
    // leaves 684 for the article.
    const int paneWidth = pane_ ? pane_->width() + 16 : 0;
    const int available = std::max(0, width() - paneWidth);
    // The cast relies on the constructor having created the article as a PaddedArticle.
    static_cast<PaddedArticle *>(article_)->setPadding(articlePadding(available));
}

void TextLessonView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyPadding();
}

} // namespace vardek::course_content
