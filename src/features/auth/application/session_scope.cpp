/*
 * Walks through the features' providers and invalidates them one by one on the container it is
 * given, with the embed document cache emptied along the way. The calls are unconditional and
 * nothing is returned, so a caller needs to know nothing about which features were in use. The
 * list is kept by hand: a new provider that holds data of the signed-in user has to be added here,
 * or its data outlives the change of user.
 */
#include "features/auth/application/session_scope.h"

#include "features/administration/assessments/application/grading_providers.h"
#include "features/administration/audit/application/admin_audit_providers.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/administration/users/application/admin_people_providers.h"
#include "features/assignments/application/assignment_providers.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/course_content/application/course_content_providers.h"
#include "features/dashboard/application/dashboard_providers.h"
#include "features/enrollments/application/enrollment_providers.h"
#include "features/murvex/application/course_chat_providers.h"
#include "features/notifications/application/notification_providers.h"
#include "features/profile/application/profile_providers.h"
#include "features/quizzes/application/quiz_providers.h"
#include "features/search/application/search_providers.h"
#include "features/shell/application/shell_tab_providers.h"

namespace vardek::auth {

// authControllerProvider is not in the list: the new session state has just been set when this
// runs, and resetting it here would throw that state away. The header only forward-declares
// Container, so callers do not pull in the feature headers that this list needs.
void invalidateSessionScopedProviders(state::Container &c)
{
    // Student home
    c.invalidate(dashboard::dashboardProvider);
    c.invalidate(enrollments::enrollmentListControllerProvider);
    c.invalidate(notifications::notificationListControllerProvider);
    c.invalidate(notifications::unreadCountControllerProvider);
    c.invalidate(profile::myDevicesProvider);
    // Course player
    c.invalidate(course_content::courseOutlineProvider);
    c.invalidate(course_content::courseProgressProvider);
    c.invalidate(course_content::lessonDetailProvider);
    // This cache is emptied by a free function and not through the container, so no invalidate
    // call in this list stands in for it.
    course_content::clearHotlinkedEmbedDocumentCache();
    c.invalidate(course_content::documentAuthHeadersProvider);
    // Quizzes and assignments
    c.invalidate(quizzes::quizAttemptHistoryProvider);
    c.invalidate(quizzes::quizAttemptControllerProvider);
    // Not the same provider as grading::assignmentSubmissionsProvider further down: the two share
    // a name but live in different namespaces, so each needs its own line.
    c.invalidate(assignments::assignmentSubmissionsProvider);
    c.invalidate(assignments::assignmentTextDraftProvider);
    // Grading and people
    c.invalidate(grading::assignmentSubmissionsProvider);
    c.invalidate(grading::assignmentIdForLessonProvider);
    c.invalidate(grading::quizIdForGradingProvider);
    c.invalidate(admin_people::adminUserDevicesProvider);
    // Catalog and search
    c.invalidate(catalog::courseListControllerProvider);
    c.invalidate(catalog::courseDetailProvider);
    c.invalidate(catalog::categoryTreeProvider);
    c.invalidate(search::courseSearchControllerProvider);
    c.invalidate(search::lessonSearchControllerProvider);
    // Administration
    c.invalidate(admin_people::adminUserListControllerProvider);
    c.invalidate(admin_courses::adminCourseListControllerProvider);
    c.invalidate(admin_audit::adminAuditListControllerProvider);
    // Separate from catalog::categoryTreeProvider above; resetting one does not replace the call
    // for the other.
    c.invalidate(admin_audit::adminCategoryTreeProvider);
    c.invalidate(admin_people::adminRolesProvider);
    c.invalidate(admin_courses::courseCategoryOptionsProvider);
    c.invalidate(admin_courses::adminCourseByIdProvider);
    c.invalidate(admin_courses::courseSectionsProvider);
    c.invalidate(admin_courses::sectionLessonsProvider);
    c.invalidate(admin_courses::courseEmailCourseOptionsProvider);
    c.invalidate(admin_courses::courseEmailTemplateProvider);
    c.invalidate(admin_people::adminEnrollmentListControllerProvider);
    c.invalidate(admin_people::adminUserEnrollmentsProvider);
    c.invalidate(grading::quizQuestionsProvider);
    c.invalidate(grading::questionBankListControllerProvider);
    c.invalidate(grading::quizAttemptsProvider);
    // Like the shell tab providers below, this is reset along with the data, so the next user does
    // not start from the previous user's choice.
    c.invalidate(admin_courses::adminContentEditModeProvider);
    // Shells
    c.invalidate(shell::studentShellTabProvider);
    c.invalidate(shell::adminShellTabProvider);
    // Course chat
    c.invalidate(murvex::courseChatControllerProvider);
    c.invalidate(murvex::murvexIsStaffProvider);
    c.invalidate(murvex::openCourseChatConversationProvider);
    c.invalidate(murvex::courseChatLaunchCourseIdProvider);
}

} // namespace vardek::auth
