#pragma once

// The providers through which every course screen reaches course content: the repository, a
// course's outline and progress, one lesson, the view memory of a course's pages and the headers
// of a document read. The outline, progress and lesson families keep their members until the
// session reset (or a screen) invalidates them; the view memory lives for the whole run.

#include "core/network/network_providers.h"
#include "core/state/providers.h"
#include "core/state/session_rank.h"
#include "features/course_content/data/course_content_repository_impl.h"
#include "features/course_content/domain/course_outline.h"
#include "features/course_content/domain/embed_player_policy.h"
#include "features/course_content/domain/lesson_detail.h"

#include <QString>

#include <memory>
#include <tuple>

namespace vardek::course_content {

using CourseLessonKey = std::tuple<QString, QString>; // course id, lesson id

// The one CourseContentRepository, over the ApiClient of apiClientProvider (watched).
inline const state::Provider<std::shared_ptr<CourseContentRepository>> courseContentRepositoryProvider{
    [](state::Ref &ref) -> std::shared_ptr<CourseContentRepository> {
        return std::make_shared<CourseContentRepositoryImpl>(ref.watch(apiClientProvider));
    },
    {.name = "courseContentRepositoryProvider"}};

inline const state::FutureProviderFamily<QString, CourseOutline> courseOutlineProvider{
    [](state::Ref ref, QString courseId) -> QCoro::Task<CourseOutline> {
        auto repository = ref.watch(courseContentRepositoryProvider);
        co_return co_await repository->getOutline(courseId);
    },
    {.name = "courseOutlineProvider", .sessionRank = state::session_rank::coursePlayer + 1}};

inline const state::FutureProviderFamily<QString, CourseProgressSummary> courseProgressProvider{
    [](state::Ref ref, QString courseId) -> QCoro::Task<CourseProgressSummary> {
        auto repository = ref.watch(courseContentRepositoryProvider);
        co_return co_await repository->getCourseProgress(courseId);
    },
    {.name = "courseProgressProvider", .sessionRank = state::session_rank::coursePlayer + 2}};

inline const state::FutureProviderFamily<CourseLessonKey, LessonDetail> lessonDetailProvider{
    [](state::Ref ref, CourseLessonKey key) -> QCoro::Task<LessonDetail> {
        auto repository = ref.watch(courseContentRepositoryProvider);
        co_return co_await repository->getLesson(std::get<0>(key), std::get<1>(key));
    },
    {.name = "lessonDetailProvider", .sessionRank = state::session_rank::coursePlayer + 3}};

// The view memory of one course's pages (scroll offsets), changed in place by the screens. Lives
// for the whole run; never reset, also not at sign-out.
inline const state::ProviderFamily<QString, std::shared_ptr<OutlineViewSession>> outlineViewSessionProvider{
    [](state::Ref &, const QString &) { return std::make_shared<OutlineViewSession>(); },
    {.name = "outlineViewSessionProvider"}};

// The headers of a document read, with a fresh token; released when nothing reads it.
inline const state::FutureProvider<DocumentHeaders> documentAuthHeadersProvider{
    [](state::Ref ref) -> QCoro::Task<DocumentHeaders> {
        auto repository = ref.watch(courseContentRepositoryProvider);
        co_return co_await repository->documentAuthHeaders();
    },
    {.autoDispose = true,
     .name = "documentAuthHeadersProvider",
     .sessionRank = state::session_rank::coursePlayer + 5}};

// The older course site the lesson player reads from: the build's configuration. The demo tools
// and the end-to-end tests point it at the fake site on loopback.
inline const state::Provider<LegacySite> legacySiteProvider{[](state::Ref &) { return LegacySite::configured(); },
                                                             {.name = "legacySiteProvider"}};

// Raises the embed cache's generation and empties the cache of embedded player pages and the
// table of their downloads in flight.
void clearHotlinkedEmbedDocumentCache();
// The embed cache's generation (raised by every clear).
int hotlinkedEmbedCacheGeneration();

} // namespace vardek::course_content
