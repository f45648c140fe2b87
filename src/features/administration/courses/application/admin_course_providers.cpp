/*
 * Decides whether the course screens show the administrators' edit mode, and finds where a lesson
 * is linked in a course. The flags are derived from the watched session and the edit mode switch.
 * findAttachedLesson() goes through the section links and then each section's lesson links by way
 * of heldOrRead(), and invalidateAdminCourseView() drops those same lists after a change.
 */
#include "features/administration/courses/application/admin_course_providers.h"

#include "features/auth/application/auth_controller.h"
#include "features/course_content/application/course_content_providers.h"
#include "core/async/shared_future.h"

namespace vardek::admin_courses {

bool isAdminViewer(state::Ref &ref)
{
    // Kept in a local because the pointer below refers to the value inside it.
    const auto session = ref.watch(auth::authControllerProvider);
    const auth::AuthState *state = session.valueOrNull();
    return state && state->user && state->user->isAdministrator();
}

bool watchAdminEditMode(state::Ref &ref)
{
    // The switch is watched only for an administrator; for others the first test ends the
    // expression, and a change of session evaluates it again.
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

namespace {

// What the provider holds, or its first read; a failure it holds is read again once.
template <typename P>
QCoro::Task<typename P::Value::ValueType> heldOrRead(state::Container &container, P provider)
{
    using V = typename P::Value;
    // A held error would otherwise be returned at once. The retry happens a single time: if the
    // new read fails too, requireValue() passes that failure to the caller.
    if (container.read(provider).isError()) {
        container.invalidate(provider);
    }
    if (container.read(provider).isLoading()) {
        SharedPromise<V> promise;
        state::Subscription subscription = container.listen(provider, [promise](const V *, const V &next) mutable {
            // Loading states are skipped, and trySetValue() lets the first settled value win if
            // the provider changes again before the subscription is closed.
            if (!next.isLoading()) {
                promise.trySetValue(next);
            }
        });
        const SharedFuture<V> settled = promise.future();
        const V value = co_await settled;
        subscription.close();
        co_return value.requireValue();
    }
    co_return container.read(provider).requireValue();
}

} // namespace

QCoro::Task<std::optional<AttachedLesson>> findAttachedLesson(state::Container &container, QString courseId,
                                                             QString lessonId)
{
    const QList<CourseSection> sections = co_await heldOrRead(container, courseSectionsProvider(courseId));
    for (const CourseSection &link : sections) {
        // Sections are read one after another and the search stops at the first match: a lesson in
        // the second of five sections needs two lesson lists, not five.
        const QList<SectionLesson> lessons = co_await heldOrRead(container, sectionLessonsProvider(link.section.id));
        for (const SectionLesson &lesson : lessons) {
            if (lesson.lessonId == lessonId) {
                co_return AttachedLesson{lesson, link.section.id};
            }
        }
    }
    co_return std::nullopt;
}

} // namespace vardek::admin_courses
