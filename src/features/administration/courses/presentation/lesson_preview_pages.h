#pragma once

// The pages the builder opens to preview a lesson's content: a PDF or PowerPoint document, a
// video player address, a text lesson's HTML. lessonPreviewPagesProvider gives them; until the
// preview screens are plugged in, each opens a plain page with the lesson's title.

#include "core/state/providers.h"

#include <QString>

#include <memory>

class QWidget;

namespace vardek::admin_courses {

class LessonPreviewPages {
public:
    virtual ~LessonPreviewPages() = default;
    virtual void openDocumentPreview(QWidget *context, const QString &courseId, const QString &lessonId,
                                     const QString &title) = 0;
    virtual void openVideoPreview(QWidget *context, const QString &playerUrl, const QString &title) = 0;
    virtual void openHtmlPreview(QWidget *context, const QString &html, const QString &title) = 0;
};

std::shared_ptr<LessonPreviewPages> makePlainLessonPreviewPages();

// Opens `page` (owned by the page route) as a page of its own over the window of `context`.
void openPlainPage(QWidget *context, QWidget *page);

inline const state::Provider<std::shared_ptr<LessonPreviewPages>> lessonPreviewPagesProvider{
    [](state::Ref &) { return makePlainLessonPreviewPages(); }, {.name = "lessonPreviewPagesProvider"}};

} // namespace vardek::admin_courses
