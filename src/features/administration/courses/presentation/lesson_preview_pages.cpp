/*
 * Adapts the lesson preview interface to the free preview functions by adding the state container
 * they need, and opens ready-made pages on the quiz page route.
 */
#include "features/administration/courses/presentation/lesson_preview_pages.h"

#include "core/state/container.h"
#include "features/administration/courses/presentation/lesson_previews.h"
#include "features/quizzes/presentation/quiz_page_route.h"

namespace vardek::admin_courses {

namespace {

class PreviewPages final : public LessonPreviewPages {
public:
    explicit PreviewPages(state::Container *container) : container_(container) {}

    void openDocumentPreview(QWidget *context, const QString &courseId, const QString &lessonId,
                             const QString &title) override
    {
        openPdfPreview(context, *container_, courseId, lessonId, title);
    }
    void openVideoPreview(QWidget *context, const QString &playerUrl, const QString &title) override
    {
        // The namespace qualifier is required: inside the class the bare name finds this
        // three-argument member, which hides the free function taking the container.
        admin_courses::openVideoPreview(context, *container_, playerUrl, title);
    }
    void openHtmlPreview(QWidget *context, const QString &html, const QString &title) override
    {
        admin_courses::openHtmlPreview(context, *container_, html, title);
    }

private:
    // Not owned, so the container must outlive this object.
    state::Container *container_;
};

} // namespace

void openPlainPage(QWidget *context, QWidget *page)
{
    // Default options: callers of this function cannot adjust the route.
    quizzes::QuizPageRoute::open(context, page, quizzes::QuizPageRoute::Options{});
}

std::shared_ptr<LessonPreviewPages> makeLessonPreviewPages(state::Container &container)
{
    // Shared ownership covers the adapter alone; copies of the pointer do not keep the container
    // alive.
    return std::make_shared<PreviewPages>(&container);
}

} // namespace vardek::admin_courses
