/*
 * Decides what the lesson page shows for a lesson: the kind of pane, where a document is loaded
 * from, the sizes of the layout and the short texts around it. A video lesson whose link lies on
 * the legacy PDF host is handled as a document throughout, and isLegacyPdfVideo is the shared test
 * for that. documentPaneInputs supplies the source, or a message, for the lessons that
 * lessonPaneKind calls documents. Results depend on the arguments alone; the only objects kept
 * between calls are two constant patterns.
 */
#include "features/course_content/domain/lesson_player_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace vardek::course_content {

namespace {

const VideoLessonContent *videoContent(const LessonShape &lesson)
{
    // Type and content are separate fields, so both are checked: null means another type, no
    // content, or content of another kind. The result points into existing content and is not
    // owned by the caller.
    if (lesson.type != LessonType::video || !lesson.content) {
        return nullptr;
    }
    return std::get_if<VideoLessonContent>(&*lesson.content);
}

bool isLegacyPdfVideo(const LessonShape &lesson, const LegacySite &site)
{
    const auto *video = videoContent(lesson);
    return video && isMoodlePdfJsPlayerUrl(video->playerUrl, site);
}

// The file address of a legacy link, or none when it names no readable file.
std::optional<QString> legacyFile(const QString &link, const LegacySite &site)
{
    const auto file = moodlePdfFileUrl(link, site);
    // The "file" parameter can name any address, so the result is tested again: another viewer
    // page is not a file, and the address must be one the app may fetch.
    if (!file || isPdfJsViewerUrl(*file) || !isAllowedContentAddress(QUrl(*file), site)) {
        return std::nullopt;
    }
    return file;
}

} // namespace

bool isHostedVideo(const LessonShape &lesson, const LegacySite &site)
{
    const auto *video = videoContent(lesson);
    // A link that does not parse is on no known host, so it counts as hosted video rather than as
    // a document.
    return video && !isMoodlePdfJsPlayerUrl(video->playerUrl, site);
}

std::optional<QString> hostedVideoUrl(const LessonShape &lesson, const LegacySite &site)
{
    if (!isHostedVideo(lesson, site)) {
        return std::nullopt;
    }
    // Dereferenced without a test because isHostedVideo has just shown that the content is there.
    return videoContent(lesson)->playerUrl;
}

bool hasDocumentToolbar(const LessonShape &lesson, const LegacySite &site)
{
    return lesson.type == LessonType::pdf || lesson.type == LessonType::powerPoint || isLegacyPdfVideo(lesson, site);
}

bool overlaysCurriculum(const LessonShape &lesson, const LegacySite &site)
{
    return lesson.type == LessonType::text || hasDocumentToolbar(lesson, site);
}

bool shouldStampEmail(const LessonShape &lesson, const LegacySite &site)
{
    // Covers the same lessons as overlaysCurriculum but lists the types itself, so giving another
    // type a toolbar does not also stamp it.
    return lesson.type == LessonType::text || lesson.type == LessonType::pdf || lesson.type == LessonType::powerPoint
           || isLegacyPdfVideo(lesson, site);
}

LessonPaneKind lessonPaneKind(const LessonDetail &lesson, const LegacySite &site)
{
    const LessonShape shape = LessonShape::of(lesson);
    // The type cannot be deduced from an argument, which is why the calls below spell out
    // operator() with it.
    const auto holds = [&lesson]<typename T>() {
        return lesson.content && std::holds_alternative<T>(*lesson.content);
    };
    switch (lesson.type) {
    case LessonType::video:
        // Tested first because isLegacyPdfVideo is also false for missing content, which would
        // then be shown as a hosted video.
        if (!videoContent(shape)) {
            return LessonPaneKind::noContent;
        }
        return isLegacyPdfVideo(shape, site) ? LessonPaneKind::document : LessonPaneKind::hostedVideo;
    // No content is needed here: documentPaneInputs falls back to the service's document when a
    // lesson names no source.
    case LessonType::pdf:
    case LessonType::powerPoint:
        return LessonPaneKind::document;
    case LessonType::quiz:
        return holds.template operator()<QuizLessonContent>() ? LessonPaneKind::quiz : LessonPaneKind::noContent;
    case LessonType::assignment:
        return holds.template operator()<AssignmentLessonContent>() ? LessonPaneKind::assignment
                                                                     : LessonPaneKind::noContent;
    case LessonType::text:
        return holds.template operator()<TextLessonContent>() ? LessonPaneKind::text : LessonPaneKind::noContent;
    }
    return LessonPaneKind::noContent;
}

std::variant<DocumentPaneInputs, QString> documentPaneInputs(const LessonDetail &lesson, const QUrl &serviceDocumentUrl,
                                                             const LegacySite &site)
{
    using namespace std::chrono_literals;
    const QString service = serviceDocumentUrl.toString();
    if (lesson.type == LessonType::video) {
        const auto *video = videoContent(LessonShape::of(lesson));
        const auto file = video ? legacyFile(video->playerUrl, site) : std::nullopt;
        // A video lesson has no service document to fall back on, so an unusable link ends in the
        // message.
        if (!file) {
            return kMissingPdfFileMessage;
        }
        return DocumentPaneInputs{*file, DocumentPaneInputs::Headers::legacySite, 180s, false};
    }
    if (lesson.type == LessonType::pdf) {
        const PdfLessonContent *pdf = lesson.content ? std::get_if<PdfLessonContent>(&*lesson.content) : nullptr;
        const bool shareable = pdf && pdf->allowShare;
        // The service's document is used only when no source is given. A source that legacyFile
        // refuses gives the message instead of quietly switching to another document.
        if (pdf && pdf->sourceUrl) {
            const auto file = legacyFile(*pdf->sourceUrl, site);
            if (!file) {
                return kMissingPdfFileMessage;
            }
            return DocumentPaneInputs{*file, DocumentPaneInputs::Headers::legacySite, 180s, shareable};
        }
        return DocumentPaneInputs{service, DocumentPaneInputs::Headers::service, std::nullopt, shareable};
    }
    // Slide lessons end here and are never shareable, since only PDF content carries that
    // permission.
    return DocumentPaneInputs{service, DocumentPaneInputs::Headers::service, std::nullopt, false};
}

bool isWideLayout(int width)
{
    return width >= kWideLayoutWidth;
}

int curriculumPaneWidth(int availableWidth)
{
    // The first 576 pixels are kept for the rest of the page: a width of 900 leaves 324 for the
    // pane, 1000 is capped at 402, and 576 or less gives 0.
    return std::clamp(availableWidth - 576, 0, 402);
}

int framedPlayerHeight(int stageWidth, int stageHeight)
{
    // Keeps 16:9 rounded down, within the stage: a width of 1000 gives 562, or 500 when the stage
    // is only 500 high.
    return std::min(static_cast<int>(std::floor(stageWidth * 9.0 / 16.0)), stageHeight);
}

bool isLandscapeVideoLayout(int pageWidth, int windowWidth, int windowHeight, bool hostedVideo)
{
    // The page's width decides whether the layout is narrow, but the window's shape decides
    // whether it is landscape.
    return hostedVideo && !isWideLayout(pageWidth) && windowWidth > windowHeight;
}

ArticlePadding articlePadding(int availableWidth)
{
    // Centres a column of about 720: a width of 1000 gives 140 on the left and 152 on the right.
    // Up to a width of 784 the left side stays at its minimum of 32.
    const int left = std::max(32, (availableWidth - 720) / 2);
    return ArticlePadding{.left = left, .top = 36, .right = left + 12, .bottom = 64};
}

QString previousLessonLabel(int windowWidth)
{
    return windowWidth < 600 ? QStringLiteral("Previous") : QStringLiteral("Previous lesson");
}

QString nextLessonLabel(int windowWidth)
{
    return windowWidth < 600 ? QStringLiteral("Next") : QStringLiteral("Next lesson");
}

QString coursePercentLabel(const std::optional<CourseOutline> &outline)
{
    // An outline without lessons has no meaningful percentage, so it gets no label; progress below
    // 1 percent is left blank too.
    if (!outline || outline->totalLessonCount() == 0) {
        return {};
    }
    const int percent = outline->overallProgressPercent();
    return percent >= 1 ? QString::number(percent) + QLatin1Char('%') : QString();
}

QString curriculumHeaderLine(const CourseOutline &outline, const QString &currentLessonId,
                             const std::optional<QString> &contextTitle)
{
    QString context;
    // A given title wins even when it is empty; the section's title is looked up only when none is
    // given.
    if (contextTitle) {
        context = *contextTitle;
    } else if (const auto section = outline.sectionForLesson(currentLessonId)) {
        context = section->title;
    }
    const QList<OutlineLesson> queue = outline.allLessons();
    QString counts;
    if (!queue.isEmpty()) {
        qsizetype position = -1;
        for (qsizetype i = 0; i < queue.size(); ++i) {
            if (queue[i].id == currentLessonId) {
                position = i;
                break;
            }
        }
        // The position counts through the whole course, not the section: the third of 12 lessons
        // gives "3 / 12", and an id not in the outline gives just "12".
        counts = position >= 0 ? QStringLiteral("%1 / %2").arg(position + 1).arg(queue.size())
                               : QString::number(queue.size());
    }
    if (context.isEmpty()) {
        return counts;
    }
    // The dot appears only between two non-empty parts, as in "Intro · 3 / 12".
    return counts.isEmpty() ? context : context + QStringLiteral(" · ") + counts;
}

QString curriculumTypeLabel(LessonType type)
{
    switch (type) {
    case LessonType::video:
        return QStringLiteral("Video");
    case LessonType::pdf:
        return QStringLiteral("PDF");
    case LessonType::powerPoint:
        return QStringLiteral("Slides");
    case LessonType::quiz:
        return QStringLiteral("Quiz");
    case LessonType::assignment:
        return QStringLiteral("Assignment");
    case LessonType::text:
        return QStringLiteral("Article");
    }
    return QStringLiteral("Article");
}

QString pdfShareFileName(const QString &title)
{
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|\\n\\r]"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString name = title;
    // Forbidden characters become spaces before runs of blanks are merged, so the gaps they leave
    // close up: "Unit 1: Cells/Intro" ends as "Unit 1 Cells Intro.pdf".
    name.replace(forbidden, QStringLiteral(" "));
    name.replace(blanks, QStringLiteral(" "));
    name = name.trimmed();
    if (name.isEmpty()) {
        name = QStringLiteral("lesson");
    }
    // The test ignores case, so "Notes.PDF" keeps its ending and does not become "Notes.PDF.pdf".
    if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        name += QLatin1String(".pdf");
    }
    return name;
}

QList<AdminLessonAction> adminLessonActions(LessonType type)
{
    // Editing is offered for each type and comes first; quizzes and assignments add their own
    // actions after it.
    QList<AdminLessonAction> actions{AdminLessonAction::editLesson};
    if (type == LessonType::quiz) {
        actions << AdminLessonAction::questions << AdminLessonAction::attempts;
    } else if (type == LessonType::assignment) {
        actions << AdminLessonAction::submissions;
    }
    return actions;
}

QString adminLessonActionLabel(AdminLessonAction action)
{
    switch (action) {
    case AdminLessonAction::editLesson:
        return QStringLiteral("Edit lesson");
    case AdminLessonAction::questions:
        return QStringLiteral("Questions");
    case AdminLessonAction::attempts:
        return QStringLiteral("Attempts");
    case AdminLessonAction::submissions:
        return QStringLiteral("Submissions");
    }
    return {};
}

} // namespace vardek::course_content
