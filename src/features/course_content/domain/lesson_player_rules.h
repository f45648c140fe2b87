#pragma once

// The lesson player's rules that need no screen: how a lesson is classified and which pane shows
// it, what the document pane is given, the layout by width, the curriculum panel's header and
// labels, the footer's labels and the shared PDF's file name.

#include "features/course_content/domain/course_outline.h"
#include "features/course_content/domain/embed_player_policy.h"
#include "features/course_content/domain/lesson_detail.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <variant>

namespace vardek::course_content {

// --- classification (by the loaded lesson, else by the outline's entry) ---

// The type and content the player classifies by: the loaded lesson's, else the outline entry's
// type without content.
struct LessonShape {
    LessonType type{};
    std::optional<LessonContent> content{};

    static LessonShape of(const LessonDetail &lesson) { return {lesson.type, lesson.content}; }
};

// VIDEO with a VideoLessonContent whose playerUrl is not on the older site's PDF host.
bool isHostedVideo(const LessonShape &lesson, const LegacySite &site);
std::optional<QString> hostedVideoUrl(const LessonShape &lesson, const LegacySite &site);
// PDF or POWERPOINT, or VIDEO whose playerUrl is on the older site's PDF host.
bool hasDocumentToolbar(const LessonShape &lesson, const LegacySite &site);
// TEXT, or a lesson with a document toolbar.
bool overlaysCurriculum(const LessonShape &lesson, const LegacySite &site);
// TEXT, PDF, POWERPOINT, or VIDEO on the older site's PDF host.
bool shouldStampEmail(const LessonShape &lesson, const LegacySite &site);

inline const QString kNoContentMessage = QStringLiteral("This lesson has no content yet.");
inline const QString kMissingPdfFileMessage =
    QStringLiteral("This PDF link is missing the file. It cannot be opened in the document reader.");

// The pane of a loaded lesson.
enum class LessonPaneKind { noContent, hostedVideo, document, quiz, assignment, text };
LessonPaneKind lessonPaneKind(const LessonDetail &lesson, const LegacySite &site);

// --- the document pane's inputs ---

struct DocumentPaneInputs {
    enum class Headers { service, legacySite };
    QString documentUrl;
    Headers headers = Headers::service;
    // None: the viewer's default (45 s).
    std::optional<std::chrono::seconds> loadTimeout;
    bool shareable = false;

    friend bool operator==(const DocumentPaneInputs &, const DocumentPaneInputs &) = default;
};
// The document pane's inputs, or the message shown instead of the pane. `serviceDocumentUrl` is
// the service's document address of the lesson. A legacy address that names no file, names a
// viewer page, or is not one the app may read shows the missing-file message.
std::variant<DocumentPaneInputs, QString> documentPaneInputs(const LessonDetail &lesson, const QUrl &serviceDocumentUrl,
                                                             const LegacySite &site);

// --- layout ---

inline constexpr int kWideLayoutWidth = 1200;
// The page is wide at 1200 px or more.
bool isWideLayout(int width);
// The curriculum pane's width: the available width minus 576, at most 402, not below 0.
int curriculumPaneWidth(int availableWidth);
// The framed video's height: the smaller of 9/16 of the stage's width and the stage's height.
int framedPlayerHeight(int stageWidth, int stageHeight);
// A hosted video in a page narrower than 1200 px, in a window wider than tall.
bool isLandscapeVideoLayout(int pageWidth, int windowWidth, int windowHeight, bool hostedVideo);

// The article's inner spacing for the available width: left max(32, (width − 720) / 2), right
// left + 12, top 36, bottom 64.
struct ArticlePadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const ArticlePadding &, const ArticlePadding &) = default;
};
ArticlePadding articlePadding(int availableWidth);

// "Previous"/"Next" below 600 px, "Previous lesson"/"Next lesson" from 600 px.
QString previousLessonLabel(int windowWidth);
QString nextLessonLabel(int windowWidth);

// The title bar's course percentage: "N%" when the outline is loaded, has lessons and N ≥ 1.
QString coursePercentLabel(const std::optional<CourseOutline> &outline);

// --- the curriculum panel ---

// The line under "COURSE CONTENT": the context title (else the current lesson's section title)
// followed by " · " when not empty, then "position / count", or the count alone when the current
// lesson is not listed; nothing of the second part when the queue is empty.
QString curriculumHeaderLine(const CourseOutline &outline, const QString &currentLessonId,
                             const std::optional<QString> &contextTitle);
// "Video", "PDF", "Slides", "Quiz", "Assignment", "Article".
QString curriculumTypeLabel(LessonType type);

// --- the administrators' lesson menu ---

enum class AdminLessonAction { editLesson, questions, attempts, submissions };
// The menu's entries for a lesson of the type: "Edit lesson" always, "Questions" and "Attempts" for
// quizzes, "Submissions" for assignments.
QList<AdminLessonAction> adminLessonActions(LessonType type);
QString adminLessonActionLabel(AdminLessonAction action);

// --- sharing ---

// The file name of a shared or saved PDF lesson.
QString pdfShareFileName(const QString &title);

} // namespace vardek::course_content
