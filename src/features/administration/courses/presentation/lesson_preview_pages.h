#pragma once

// The pages the builder's section cards open to preview a lesson's content: a PDF or PowerPoint
// document (the administrators' PDF preview), a video player address (the video preview) and a
// text lesson's HTML (the text preview). lessonPreviewPagesProvider gives them; tests override it
// to see what a row opens.

#include "core/state/providers.h"

#include <QString>

#include <memory>

class QWidget;

namespace vardek::state {
class Container;
}

namespace vardek::admin_courses {

class LessonPreviewPages {
public:
    virtual ~LessonPreviewPages() = default;
    virtual void openDocumentPreview(QWidget *context, const QString &courseId, const QString &lessonId,
                                     const QString &title) = 0;
    virtual void openVideoPreview(QWidget *context, const QString &playerUrl, const QString &title) = 0;
    virtual void openHtmlPreview(QWidget *context, const QString &html, const QString &title) = 0;
};

// The preview pages over the container that holds the provider.
std::shared_ptr<LessonPreviewPages> makeLessonPreviewPages(state::Container &container);

// Opens `page` (owned by the page route) as a page of its own over the window of `context`.
void openPlainPage(QWidget *context, QWidget *page);

inline const state::Provider<std::shared_ptr<LessonPreviewPages>> lessonPreviewPagesProvider{
    [](state::Ref &ref) { return makeLessonPreviewPages(ref.container()); }, {.name = "lessonPreviewPagesProvider"}};

} // namespace vardek::admin_courses
