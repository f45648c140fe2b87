#pragma once

// What the student course screens use of course authoring: the administrators' edit mode, the
// course structure repository with a course's section links and a section's lesson links, and
// (through admin_courses_providers.h) one administrators' course record.

#include "core/network/network_providers.h"
#include "core/state/providers.h"
#include "core/state/session_rank.h"
#include "features/administration/courses/application/admin_courses_providers.h"
#include "features/administration/courses/data/admin_course_structure_repository_impl.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace vardek::admin_courses {

// The course structure repository, over the ApiClient of apiClientProvider (watched).
inline const state::Provider<std::shared_ptr<AdminCourseStructureRepository>> adminCourseStructureRepositoryProvider{
    [](state::Ref &ref) -> std::shared_ptr<AdminCourseStructureRepository> {
        return std::make_shared<AdminCourseStructureRepositoryImpl>(ref.watch(apiClientProvider));
    },
    {.name = "adminCourseStructureRepositoryProvider"}};

// A course's section links in course order, kept until invalidated.
inline const state::FutureProviderFamily<QString, QList<CourseSection>> courseSectionsProvider{
    [](state::Ref ref, QString courseId) -> QCoro::Task<QList<CourseSection>> {
        auto repository = ref.watch(adminCourseStructureRepositoryProvider);
        co_return co_await repository->listCourseSections(courseId);
    },
    {.name = "courseSectionsProvider", .sessionRank = state::session_rank::administration + 8}};

// A library section's lesson links in order, keyed by the library section id.
inline const state::FutureProviderFamily<QString, QList<SectionLesson>> sectionLessonsProvider{
    [](state::Ref ref, QString sectionId) -> QCoro::Task<QList<SectionLesson>> {
        auto repository = ref.watch(adminCourseStructureRepositoryProvider);
        co_return co_await repository->listSectionLessons(sectionId);
    },
    {.name = "sectionLessonsProvider", .sessionRank = state::session_rank::administration + 9}};

// Whether an administrator has switched the student course screens into edit mode (off at start).
inline const state::StateProvider<bool> adminContentEditModeProvider{
    [](state::Ref &) { return false; }, {.name = "adminContentEditModeProvider", .sessionRank = state::session_rank::administration + 17}};

// True when the signed-in user is an administrator; false while signed out or while the session
// loads. Watches the session state.
bool isAdminViewer(state::Ref &ref);
// The edit mode for an administrator; false for anyone else. Watches both.
bool watchAdminEditMode(state::Ref &ref);
// The two as providers, for screens to bind to.
extern const state::Provider<bool> isAdminViewerProvider;
extern const state::Provider<bool> adminEditModeShownProvider;

// Reads the course's views again after a change of its structure: its outline and section links
// and, when a library section id is given, that section's lesson links.
void invalidateAdminCourseView(state::Container &container, const QString &courseId,
                               const std::optional<QString> &sectionId = std::nullopt);

// Where a lesson of the course is linked: the first link, section by section in course order,
// whose lesson id matches.
struct AttachedLesson {
    SectionLesson lesson{};
    QString sectionId{};
};
// Takes the course's section links and each section's lesson links in order from what
// courseSectionsProvider and sectionLessonsProvider hold, reading only what they do not hold yet
// (or hold as a failure); a failing read fails the task.
QCoro::Task<std::optional<AttachedLesson>> findAttachedLesson(state::Container &container, QString courseId,
                                                             QString lessonId);

} // namespace vardek::admin_courses
