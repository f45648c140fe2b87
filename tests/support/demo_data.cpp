#include "support/admin_courses_module.h"
#include "support/authoring_demo_module.h"
#include "support/demo_data.h"

#include "support/annotations_module.h"
#include "support/app_config_module.h"
#include "support/audit_categories_module.h"
#include "support/catalog_module.h"
#include "support/course_content_module.h"
#include "support/search_module.h"
#include "support/devices_module.h"
#include "support/notifications_module.h"
#include "support/enrollments_module.h"
#include "support/quizzes_module.h"
#include "support/assignments_module.h"
#include "support/documents_module.h"
#include "support/legacy_site_module.h"
#include "support/questions_module.h"
#include "support/people_module.h"
#include "support/reports_module.h"

namespace vardek::demo {

QList<DemoAccount> demoAccounts()
{
    return {
        DemoAccount{
            QStringLiteral("Student"),
            test::FakeUser{
                .id = QStringLiteral("user-student-1"),
                .email = QStringLiteral("student@halvora.example"),
                .password = QStringLiteral("Student#2026"),
                .firstName = QStringLiteral("Amara"),
                .lastName = QStringLiteral("Okafor"),
                .roles = {QStringLiteral("Student")},
                .permissions = {QStringLiteral("courses.read")},
                .maxDevices = 2,
            },
        },
        DemoAccount{
            QStringLiteral("Administrator"),
            test::FakeUser{
                .id = QStringLiteral("user-admin-1"),
                .email = QStringLiteral("admin@halvora.example"),
                .password = QStringLiteral("Admin#Vardek2026"),
                .firstName = QStringLiteral("Jonas"),
                .lastName = QStringLiteral("Lindqvist"),
                .roles = {QStringLiteral("Administrator")},
                .permissions =
                    {
                        QStringLiteral("users.read"),
                        QStringLiteral("users.create"),
                        QStringLiteral("users.update"),
                        QStringLiteral("users.delete"),
                        QStringLiteral("courses.read"),
                        QStringLiteral("courses.manage"),
                        QStringLiteral("enrollments.manage"),
                        QStringLiteral("devices.manage"),
                        QStringLiteral("categories.manage"),
                        QStringLiteral("questions.manage"),
                        QStringLiteral("grading.manage"),
                        QStringLiteral("reports.read"),
                        QStringLiteral("audit.read"),
                    },
                .maxDevices = 5,
            },
        },
    };
}

void installDemoData(test::FakeProviderService &service, const DemoOptions &options)
{
    for (const DemoAccount &account : demoAccounts()) {
        service.addUser(account.user);
    }
    service.addModule<test::AppConfigModule>();
    service.addModule<test::CatalogModule>();
    service.addModule<test::NotificationsModule>();
    service.addModule<test::DevicesModule>();
    service.addModule<test::EnrollmentsModule>();
    // After the catalog and the enrolments: every course gets an outline, progress follows them.
    service.addModule<test::CourseContentModule>();
    service.addModule<test::AdminCoursesModule>();
    // After the content: the lesson hits are lessons of the outlines.
    service.addModule<test::SearchModule>();
    service.addModule<test::QuizzesModule>();
    service.addModule<test::AssignmentsModule>();
    service.addModule<test::AnnotationsModule>();
    // After the quizzes and assignments: the question bank links their lessons for grading.
    service.addModule<test::QuestionsModule>();
    // After the catalog, the enrolments and the devices: the administrators' people endpoints.
    service.addModule<test::PeopleModule>();
    // After the content: a draft course for the authoring, and the shared library sections that
    // some of the catalog's courses link.
    service.addModule<test::AuthoringDemoModule>();
    // After every lesson exists: the documents of the document lessons, then the older site's
    // video and PDF addresses for the lessons that play from it.
    service.addModule<test::DocumentsModule>();
    service.addModule<test::LegacySiteModule>().setHosts(options.legacySite);
    // After the people: the reports are computed from the enrolments (spread over 18 months).
    service.addModule<test::ReportsModule>();
    // Last: the audit log's seeded entries name every user; the category tree is the catalog's.
    service.addModule<test::AuditLogModule>();
    service.addModule<test::AdminCategoriesModule>();
    service.seedDemoData();
}

} // namespace vardek::demo
