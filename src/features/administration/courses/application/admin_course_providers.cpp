#include "features/administration/courses/application/admin_course_providers.h"

#include "features/auth/application/auth_controller.h"
#include "features/course_content/application/course_content_providers.h"

namespace vardek::admin_courses {

bool isAdminViewer(state::Ref &ref)
{
    const auto session = ref.watch(auth::authControllerProvider);
    const auth::AuthState *state = session.valueOrNull();
    return state && state->user && state->user->isAdministrator();
}

bool watchAdminEditMode(state::Ref &ref)
{
    return isAdminViewer(ref) && ref.watch(adminContentEditModeProvider);
}

const state::Provider<bool> isAdminViewerProvider{[](state::Ref &ref) { return isAdminViewer(ref); },
                                                  {.name = "isAdminViewerProvider"}};

const state::Provider<bool> adminEditModeShownProvider{[](state::Ref &ref) { return watchAdminEditMode(ref); },
                                                       {.name = "adminEditModeShownProvider"}};

void invalidateAdminCourseView(state::Container &container, const QString &courseId,
                               const std::optional<QString> &sectionId)
{
    container.invalidate(course_content::courseOutlineProvider(courseId));
    container.invalidate(courseSectionsProvider(courseId));
    if (sectionId) {
        container.invalidate(sectionLessonsProvider(*sectionId));
    }
}

QCoro::Task<std::optional<AttachedLesson>> findAttachedLesson(state::Container &container, QString courseId,
                                                             QString lessonId)
{
    auto repository = container.read(adminCourseStructureRepositoryProvider);
    const QList<CourseSection> sections = co_await repository->listCourseSections(courseId);
    for (const CourseSection &link : sections) {
        const QList<SectionLesson> lessons = co_await repository->listSectionLessons(link.section.id);
        for (const SectionLesson &lesson : lessons) {
            if (lesson.lessonId == lessonId) {
                co_return AttachedLesson{lesson, link.section.id};
            }
        }
    }
    co_return std::nullopt;
}

} // namespace vardek::admin_courses
