#include "features/administration/courses/presentation/lesson_preview_pages.h"

#include "core/widgets/pages/page_app_bar.h"
#include "features/quizzes/presentation/quiz_page_route.h"

#include <QVBoxLayout>

namespace vardek::admin_courses {

namespace {

// A page of its own with an app bar that reads the title.
QWidget *titledPage(const QString &title)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto *bar = new AppPageAppBar(page);
    bar->setTitleText(title);
    column->addWidget(bar);
    column->addStretch(1);
    return page;
}

class PlainPreviewPages final : public LessonPreviewPages {
public:
    void openDocumentPreview(QWidget *context, const QString &, const QString &, const QString &title) override
    {
        openPlainPage(context, titledPage(title));
    }
    void openVideoPreview(QWidget *context, const QString &, const QString &title) override
    {
        openPlainPage(context, titledPage(title));
    }
    void openHtmlPreview(QWidget *context, const QString &, const QString &title) override
    {
        openPlainPage(context, titledPage(title));
    }
};

} // namespace

void openPlainPage(QWidget *context, QWidget *page)
{
    quizzes::QuizPageRoute::open(context, page, quizzes::QuizPageRoute::Options{});
}

std::shared_ptr<LessonPreviewPages> makePlainLessonPreviewPages()
{
    return std::make_shared<PlainPreviewPages>();
}

} // namespace vardek::admin_courses
