// Administrators' edit mode: nobody is an administrator viewer while the session loads, a student
// never sees edit mode even with the flag left on, and findAttachedLesson walks the course's
// sections in course order, answers the first link, none when no section holds the lesson, and
// fails when a read fails.

#include "core/network/api_exception.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "core/state/settled_value.h"
#include "features/auth/domain/auth_state.h"
#include "support/await.h"
#include "support/course_content_module.h"
#include "support/test_app.h"

#include <QTest>

using namespace vardek;
using namespace vardek::admin_courses;

// Reads the providers straight from the container, without a screen. Unlike a fixture with a fixed
// user, init() stores no session, so each test decides who is signed in and when loading begins.
class AdminEditModeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestApp> app_;
    state::Container &container() { return *app_->container; }

    // course-1: sections A then B; lesson "l-twice" is in both, "l-b" only in B.
    void seedCourse()
    {
        // The order of the linkSection() calls is the course order the search must follow. In B,
        // "l-b" is linked before "l-twice", and "l-none" exists in the library without a link, so
        // a search for it has to go through both sections.
        auto &content = app_->courseContent();
        content.addLesson({.id = "l-twice", .title = "Skull"});
        content.addLesson({.id = "l-b", .title = "Spine"});
        content.addLesson({.id = "l-none", .title = "Elsewhere"});
        content.addSection({.id = "sA", .title = "Head"});
        content.addSection({.id = "sB", .title = "Back"});
        content.linkLesson("sA", "l-twice");
        content.linkLesson("sB", "l-b");
        content.linkLesson("sB", "l-twice");
        content.linkSection("course-1", "sA");
        content.linkSection("course-1", "sB");
    }

private Q_SLOTS:
    void init() { app_ = std::make_unique<test::TestApp>(); }
    void cleanup() { app_.reset(); }

    void nobodyIsAnAdministratorWhileTheSessionLoads()
    {
        // The session is stored but not yet loaded. Both providers must answer false at once in
        // this state; authState() then starts the loading, and the role turns true later, hence
        // the retrying check.
        app_->storeSession(app_->admin());
        QVERIFY(!container().read(isAdminViewerProvider));
        QVERIFY(!container().read(adminEditModeShownProvider));
        app_->authState();
        QTRY_VERIFY(container().read(isAdminViewerProvider));
    }

    void editModeFollowsTheFlagForAdministratorsOnly_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("shown");
        QTest::newRow("administrator, off") << true << false << false;
        QTest::newRow("administrator, on") << true << true << true;
        // The flag alone is not enough: for a student the shown value stays false although the
        // flag is true.
        QTest::newRow("student, flag left on") << false << true << false;
    }
    void editModeFollowsTheFlagForAdministratorsOnly()
    {
        QFETCH(bool, administrator);
        QFETCH(bool, flag);
        QFETCH(bool, shown);
        app_->storeSession(administrator ? app_->admin() : app_->student());
        app_->authState();
        state::setState(container(), adminContentEditModeProvider, flag);
        // Waits for the role before looking at the shown value. For an administrator, a check made
        // while the session still loads would see false whatever the flag says.
        QTRY_COMPARE(container().read(isAdminViewerProvider), administrator);
        QCOMPARE(container().read(adminEditModeShownProvider), shown);
    }

    void findsTheFirstLinkInCourseOrder_data()
    {
        QTest::addColumn<QString>("lessonId");
        QTest::addColumn<QString>("sectionId");
        QTest::newRow("in two sections: the first") << "l-twice" << "sA";
        QTest::newRow("in the second section") << "l-b" << "sB";
        // An empty section id stands for "no link expected" and is turned into the has_value()
        // check below.
        QTest::newRow("in none") << "l-none" << "";
    }
    void findsTheFirstLinkInCourseOrder()
    {
        QFETCH(QString, lessonId);
        QFETCH(QString, sectionId);
        seedCourse();
        app_->storeSession(app_->admin());
        app_->authState();
        const std::optional<AttachedLesson> found = test::await(findAttachedLesson(container(), "course-1", lessonId));
        QCOMPARE(found.has_value(), !sectionId.isEmpty());
        if (found) {
            QCOMPARE(found->sectionId, sectionId);
            QCOMPARE(found->lesson.lessonId, lessonId);
            // The expected link id comes from the service's own list, because the result must
            // carry the id of the link and not that of the lesson. value(0) picks the first link
            // and gives an empty string when there is none.
            const QJsonArray links = app_->courseContent().sectionLessonsJson(sectionId);
            QStringList ids;
            for (const QJsonValue &link : links) {
                if (link[u"lessonId"].toString() == lessonId) {
                    ids.append(link[u"id"].toString());
                }
            }
            QCOMPARE(found->lesson.id, ids.value(0));
        }
    }

    void usesWhatTheProvidersHold()
    {
        seedCourse();
        app_->storeSession(app_->admin());
        app_->authState();
        // Adds up the reads of the course's sections and of the lessons of any section, so one
        // number shows whether a search caused requests.
        const auto reads = [this] {
            return app_->service.count("GET", "/courses/course-1/sections") + app_->service.count("GET", "/sections/:id/lessons");
        };
        // The builder or the outline has read the course's sections and the first one's lessons.
        (void)test::await(state::settledValue(container(), courseSectionsProvider("course-1")));
        (void)test::await(state::settledValue(container(), sectionLessonsProvider("sA")));
        const int before = reads();
        // "l-twice" is found in A, whose lessons are already held, so the search stops there
        // without reading B.
        QCOMPARE(test::await(findAttachedLesson(container(), "course-1", "l-twice"))->sectionId, QString("sA"));
        QCOMPARE(reads(), before);
        // Only what is not held yet is read, once.
        QCOMPARE(test::await(findAttachedLesson(container(), "course-1", "l-b"))->sectionId, QString("sB"));
        // "l-b" needs the lessons of B, the one list not yet held: exactly one more read.
        QCOMPARE(reads(), before + 1);
        QCOMPARE(test::await(findAttachedLesson(container(), "course-1", "l-b"))->sectionId, QString("sB"));
        // A search without a match visits both sections, yet both lists are held by now and the
        // count stays at one more than before.
        QVERIFY(!test::await(findAttachedLesson(container(), "course-1", "l-none")));
        QCOMPARE(reads(), before + 1);
        // A change of the course's structure is read again where it was invalidated.
        invalidateAdminCourseView(container(), "course-1", QString("sB"));
        QCOMPARE(test::await(findAttachedLesson(container(), "course-1", "l-b"))->sectionId, QString("sB"));
        // Two further reads after the invalidation: the course's sections and the lessons of B.
        // The lessons of A were not named and are still held.
        QCOMPARE(reads(), before + 3);
    }

    void aFailedReadFailsTheSearch_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("the course's sections") << "/courses/course-1/sections";
        // The failing list belongs to B because "l-b" is there; the search passes A successfully
        // and fails on its second step.
        QTest::newRow("a section's lessons") << "/sections/sB/lessons";
    }
    void aFailedReadFailsTheSearch()
    {
        QFETCH(QString, path);
        seedCourse();
        app_->storeSession(app_->admin());
        app_->authState();
        // Answers one request with the failure. The next request for the same path reaches the
        // normal route, which the second search below depends on.
        app_->service.script("GET", path, test::FakeProviderService::failure(500, "INTERNAL", "Boom"));
        bool failed = false;
        try {
            test::await(findAttachedLesson(container(), "course-1", "l-b"));
        } catch (const ApiException &) {
            failed = true;
        }
        QVERIFY(failed);
        // The failure is not kept: the next search reads again.
        QCOMPARE(test::await(findAttachedLesson(container(), "course-1", "l-b"))->sectionId, QString("sB"));
    }
};

// Runs with a full application object, not the guiless one.
QTEST_MAIN(AdminEditModeTest)
#include "tst_admin_edit_mode.moc"
