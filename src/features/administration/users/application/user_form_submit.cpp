/*
 * Turns a submitted user form into repository calls that run strictly one after another: resolve
 * the role ids, save the user, enrol a new student, then reload the list. A missing role ends the
 * run before any request and is returned in the outcome, while a failed save leaves as an
 * exception. Enrolment needs the id that the create call answers, so it can only follow the save,
 * and its failures affect nothing but the count in the message.
 */
#include "features/administration/users/application/user_form_submit.h"

#include "features/administration/enrollments/application/admin_enrollment_providers.h"
#include "features/administration/users/application/admin_users_providers.h"

namespace vardek::admin_users {

namespace {

// Enrols the new user in the chosen courses, in selection order, one at a time, each with its
// own expiry; a failed enrolment is skipped. The number that succeeded.
QCoro::Task<int> enrollInSelectedCourses(std::shared_ptr<admin_enrollments::AdminEnrollmentsRepository> enrollments,
                                         QString userId, QList<CourseChoice> courses)
{
    int enrolled = 0;
    for (const CourseChoice &course : courses) {
        // The try sits inside the loop so that one refusal does not end it: with three courses and
        // the second refused, the third is still sent and the result is 2.
        try {
            (void)co_await enrollments->enroll(course.courseId, userId, course.expiresAt);
            ++enrolled;
        } catch (...) {
        }
    }
    co_return enrolled;
}

} // namespace

AdminUserInput userInputFrom(const UserFormValues &values, const QStringList &roleIds)
{
    // A phone of only spaces becomes none. An update then sends null for it, while a create leaves
    // the key out.
    const QString phone = values.phone.trimmed();
    return AdminUserInput{
        .email = values.email.trimmed(),
        .firstName = values.firstName.trimmed(),
        .lastName = values.lastName.trimmed(),
        .phone = phone.isEmpty() ? std::nullopt : std::optional<QString>(phone),
        .roleIds = roleIds,
    };
}

QCoro::Task<UserFormOutcome> submitUserForm(state::Container &container, UserFormSubmission submission)
{
    const QStringList roleIds =
        roleIdsToSend(submission.user, submission.initialRole, submission.values.roleName, submission.roles);
    // Returned with saved and message still empty, so a caller can tell this case by roleError.
    if (roleIds.isEmpty()) {
        co_return UserFormOutcome{.roleError = noRoleMessage};
    }
    auto users = container.read(adminUsersRepositoryProvider);
    auto enrollments = container.read(admin_enrollments::adminEnrollmentsRepositoryProvider);
    const AdminUserInput input = userInputFrom(submission.values, roleIds);
    UserFormOutcome outcome;
    if (submission.user) {
        outcome.saved = co_await users->update(submission.user->id, input);
        outcome.message = userFormSuccessMessage(true, 0, 0);
    } else {
        outcome.saved = co_await users->create(input);
        // Courses count only for the student role. If they were chosen and the role then changed,
        // nothing is enrolled and the message gets 0 selected and 0 enrolled.
        const bool enrols = submission.values.roleName == studentRoleName;
        int enrolled = 0;
        const int selected = enrols ? int(submission.courses.size()) : 0;
        if (enrols) {
            const QString userId = outcome.saved->id;
            enrolled = co_await enrollInSelectedCourses(enrollments, userId, submission.courses);
        }
        outcome.message = userFormSuccessMessage(false, selected, enrolled);
    }
    // The list shows its own error when the reload fails; the save stands.
    if (container.exists(adminUserListControllerProvider)) {
        co_await state::notifierOf(container, adminUserListControllerProvider).reloadFirstPage();
    }
    co_return outcome;
}

} // namespace vardek::admin_users
