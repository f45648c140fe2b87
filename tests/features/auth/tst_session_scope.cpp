// The session reset: which providers it resets, in which order, and that resetting brings each
// back to its initial state. The providers join it where they are defined ({.sessionRank}), so
// this is the one place that sees the whole order.

#include "core/state/session_scope.h"
#include "features/administration/categories/application/admin_category_providers.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/assignments/application/assignment_providers.h"
#include "features/course_content/application/course_content_providers.h"
#include "features/murvex/application/course_chat_providers.h"
#include "features/pdf_annotations/application/pdf_annotations_session.h"
#include "features/shell/application/shell_tab_providers.h"

#include <QTest>

using namespace vardek;

// Pins down what the session reset does to a container. One test records the provider names as an
// observer hears them and compares them with the full expected order, including the moment at
// which a cache clearing hook runs between two providers. The other moves several providers away
// from their initial values, resets, and reads them back. Both use a fresh container, but the
// embed cache generation is shared by the whole process and is therefore compared only by its
// difference.
class SessionScopeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // No provider has been read in this container, yet each one of the session is reported, so the
    // list does not depend on what was in use.
    void resetsEveryProviderOfTheSessionInOrder()
    {
        state::Container container;
        QStringList resets;
        // Stays -1 if fewer than nine resets are reported, and then fails the comparison at the
        // end.
        int embedGenerationAtNinth = -1;
        // The counter takes no container, so its absolute value may depend on what ran earlier;
        // only the step from here counts.
        const int embedGenerationBefore = course_content::hotlinkedEmbedCacheGeneration();
        // Has to be in place before the reset, since it hears only the invalidations that follow.
        container.setInvalidationObserver([&](const state::ProviderBase &provider) {
            resets << provider.name();
            // The name has just been added, so size 9 means that documentAuthHeadersProvider is
            // being reported. The hook stands right before it in the order and must have raised
            // the generation by then.
            if (resets.size() == 9) {
                embedGenerationAtNinth = course_content::hotlinkedEmbedCacheGeneration();
            }
        });

        state::invalidateSessionScopedProviders(container);

        // Order matters as well as content: a provider that joins the session, leaves it or
        // changes its rank needs the same change here. Two providers share the name
        // assignmentSubmissionsProvider and are told apart by the suffix in brackets.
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
            "pdfAnnotationsSessionProvider",
            "documentViewMemoryProvider",
            "quizAttemptHistoryProvider",
            "quizAttemptControllerProvider",
            "assignmentSubmissionsProvider (assignments)",
            "assignmentTextDraftProvider",
            "quizIdForGradingProvider",
            "assignmentIdForLessonProvider",
            "quizAttemptsProvider",
            "assignmentSubmissionsProvider (grading)",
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
            "adminEnrollmentListControllerProvider",
            "adminUserEnrollmentsProvider",
            "adminUserDevicesProvider",
            "questionBankListControllerProvider",
            "quizQuestionsProvider",
            "adminContentEditModeProvider",
            "courseEmailTemplateProvider",
            "courseEmailCourseOptionsProvider",
            "studentShellTabProvider",
            "adminShellTabProvider",
            "courseChatControllerProvider",
            "murvexIsStaffProvider",
            "openCourseChatConversationProvider",
            "courseChatLaunchCourseIdProvider",
        };
        // The hook is no provider and is missing from this list; it appears only in
        // sessionScopeOrder(), at index 8, after the eight providers from dashboardProvider to
        // lessonDetailProvider.
        QCOMPARE(resets, expected);
        // The hook runs at its rank, between the lessons and the document headers.
        QCOMPARE(state::sessionScopeOrder().mid(8, 2),
                 QStringList({"clearHotlinkedEmbedDocumentCache", "documentAuthHeadersProvider"}));
        // The embedded player pages are dropped between the lesson details and the document headers.
        QCOMPARE(embedGenerationAtNinth, embedGenerationBefore + 1);
        // Read once more after the whole reset: the cache was cleared exactly once, not again by a
        // later step.
        QCOMPARE(course_content::hotlinkedEmbedCacheGeneration(), embedGenerationBefore + 1);
    }

    // Each provider gets a value that differs from its initial one, as otherwise the reads after
    // the reset would prove nothing.
    void resetStateGoesBackToItsInitialValues()
    {
        state::Container container;
        // The draft provider is looked up by course and lesson, so the same key has to be used for
        // the write and for the read after the reset.
        const assignments::CourseLessonKey draftKey{QStringLiteral("c1"), QStringLiteral("l1")};
        state::setState(container, shell::studentShellTabProvider, shell::StudentTab::alerts);
        state::setState(container, shell::adminShellTabProvider, shell::AdminTab::auditLog);
        state::setState(container, murvex::courseChatLaunchCourseIdProvider, std::optional<QString>(QStringLiteral("c1")));
        state::setState(container, admin_courses::adminContentEditModeProvider, true);
        state::setState(container, assignments::assignmentTextDraftProvider(draftKey), QStringLiteral("half an essay"));
        QStringList heard;
        // The listener joins after the tab was set to alerts, so it hears only the reset. The
        // single "0" is the number of the home tab.
        auto tabs = container.listen(shell::studentShellTabProvider,
                                     [&heard](const shell::StudentTab *, const shell::StudentTab &next) { heard << QString::number(int(next)); });

        state::invalidateSessionScopedProviders(container);

        QCOMPARE(heard, QStringList{"0"}); // a watched provider is rebuilt at once
        // The draft, the launch course and the admin states have no listener here; reading them
        // must give the initial value all the same.
        QCOMPARE(container.read(shell::studentShellTabProvider), shell::StudentTab::home);
        QCOMPARE(container.read(shell::adminShellTabProvider), shell::AdminTab::overview);
        QCOMPARE(container.read(murvex::courseChatLaunchCourseIdProvider), std::optional<QString>());
        QCOMPARE(container.read(admin_courses::adminContentEditModeProvider), false);
        QCOMPARE(container.read(assignments::assignmentTextDraftProvider(draftKey)), QString());
    }
};

// No widgets are involved, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(SessionScopeTest)
#include "tst_session_scope.moc"
