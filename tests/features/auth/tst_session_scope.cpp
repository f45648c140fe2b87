// The session reset: which providers it resets, in which order, and that resetting brings each
// back to its initial state.

#include "features/administration/courses/application/admin_course_providers.h"
#include "features/assignments/application/assignment_providers.h"
#include "features/auth/application/session_scope.h"
#include "features/course_content/application/course_content_providers.h"
#include "features/murvex/application/course_chat_providers.h"
#include "features/shell/application/shell_tab_providers.h"

#include <QTest>

using namespace vardek;

class SessionScopeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resetsEveryProviderOfTheSessionInOrder()
    {
        state::Container container;
        QStringList resets;
        int embedGenerationAtNinth = -1;
        const int embedGenerationBefore = course_content::hotlinkedEmbedCacheGeneration();
        container.setInvalidationObserver([&](const state::ProviderBase &provider) {
            resets << provider.name();
            if (resets.size() == 9) {
                embedGenerationAtNinth = course_content::hotlinkedEmbedCacheGeneration();
            }
        });

        auth::invalidateSessionScopedProviders(container);

        const QStringList expected{
            "dashboardProvider",
            "enrollmentListControllerProvider",
            "notificationListControllerProvider",
            "unreadCountControllerProvider",
            "myDevicesProvider",
            "courseOutlineProvider",
            "courseProgressProvider",
            "lessonDetailProvider",
            "documentAuthHeadersProvider",
            "quizAttemptHistoryProvider",
            "quizAttemptControllerProvider",
            "assignmentSubmissionsProvider (assignments)",
            "assignmentTextDraftProvider",
            "assignmentSubmissionsProvider (grading)",
            "assignmentIdForLessonProvider",
            "quizIdForGradingProvider",
            "adminUserDevicesProvider",
            "courseListControllerProvider",
            "courseDetailProvider",
            "categoryTreeProvider",
            "courseSearchControllerProvider",
            "lessonSearchControllerProvider",
            "adminUserListControllerProvider",
            "adminCourseListControllerProvider",
            "adminAuditListControllerProvider",
            "adminCategoryTreeProvider",
            "adminRolesProvider",
            "courseCategoryOptionsProvider",
            "adminCourseByIdProvider",
            "courseSectionsProvider",
            "sectionLessonsProvider",
            "courseEmailCourseOptionsProvider",
            "courseEmailTemplateProvider",
            "adminEnrollmentListControllerProvider",
            "adminUserEnrollmentsProvider",
            "quizQuestionsProvider",
            "questionBankListControllerProvider",
            "quizAttemptsProvider",
            "adminContentEditModeProvider",
            "studentShellTabProvider",
            "adminShellTabProvider",
            "courseChatControllerProvider",
            "murvexIsStaffProvider",
            "openCourseChatConversationProvider",
            "courseChatLaunchCourseIdProvider",
        };
        QCOMPARE(resets, expected);
        // The embedded player pages are dropped between the lesson details and the document headers.
        QCOMPARE(embedGenerationAtNinth, embedGenerationBefore + 1);
        QCOMPARE(course_content::hotlinkedEmbedCacheGeneration(), embedGenerationBefore + 1);
    }

    void resetStateGoesBackToItsInitialValues()
    {
        state::Container container;
        const assignments::CourseLessonKey draftKey{QStringLiteral("c1"), QStringLiteral("l1")};
        state::setState(container, shell::studentShellTabProvider, 3);
        state::setState(container, shell::adminShellTabProvider, 7);
        state::setState(container, admin_courses::adminContentEditModeProvider, true);
        state::setState(container, murvex::courseChatLaunchCourseIdProvider, std::optional<QString>(QStringLiteral("c1")));
        state::setState(container, assignments::assignmentTextDraftProvider(draftKey), QStringLiteral("half an essay"));
        QStringList heard;
        auto tabs = container.listen(shell::studentShellTabProvider,
                                     [&heard](const int *, const int &next) { heard << QString::number(next); });

        auth::invalidateSessionScopedProviders(container);

        QCOMPARE(heard, QStringList{"0"}); // a watched provider is rebuilt at once
        QCOMPARE(container.read(shell::studentShellTabProvider), 0);
        QCOMPARE(container.read(shell::adminShellTabProvider), 0);
        QCOMPARE(container.read(admin_courses::adminContentEditModeProvider), false);
        QCOMPARE(container.read(murvex::courseChatLaunchCourseIdProvider), std::optional<QString>());
        QCOMPARE(container.read(assignments::assignmentTextDraftProvider(draftKey)), QString());
    }
};

QTEST_GUILESS_MAIN(SessionScopeTest)
#include "tst_session_scope.moc"
