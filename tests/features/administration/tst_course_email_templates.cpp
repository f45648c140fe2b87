// The e-mail templates against the fake service: the path of each kind by scope, the strict
// template read, and a template without "isCustom" failing on the page with Retry.

#include "core/errors/snack_bar.h"
#include "core/router/router.h"
#include "core/router/router_provider.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/web_engine_test_main.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/fields/select_field.h"
#include "features/administration/courses/data/course_email_templates_repository.h"
#include "features/administration/courses/presentation/course_email_templates_screen.h"
#include "features/administration/shared/presentation/admin_text_field.h"
#include "features/auth/domain/auth_state.h"
#include "support/admin_courses_module.h"
#include "support/catalog_module.h"
#include "support/test_app.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <stdexcept>

using namespace vardek;
using namespace vardek::admin_courses;


class CourseEmailTemplatesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestApp> app_;
    std::unique_ptr<QWidget> window_;
    std::shared_ptr<Router> router_;

    state::Container &container() { return *app_->container; }
    CourseEmailTemplatesScreen *openPage(std::optional<QString> courseId = std::nullopt)
    {
        auto *page = new CourseEmailTemplatesScreen(container(), std::move(courseId), window_.get());
        page->resize(window_->size());
        page->show();
        return page;
    }
    static QString builtInSubject(const QString &kind) { return test::AdminCoursesModule::builtInEmailTemplates().value(kind).first; }

private Q_SLOTS:
    void initTestCase() { setShouldReduceMotion(true); }
    void init()
    {
        app_ = std::make_unique<test::TestApp>();
        auto page = [](const RouteMatch &) { return new QWidget; };
        router_ = std::make_shared<Router>(
            QList<RouteDefinition>{{.path = "/home", .build = page}, {.path = "/admin/email-templates", .build = page}},
            "/home", [](const RouteLocation &) { return std::optional<QString>(); });
        router_->start();
        router_->push("/admin/email-templates");
        container().overrideWithValue(routerProvider, router_);
        app_->service.module<test::CatalogModule>()->addCourses(3);
        app_->storeSession(app_->admin());
        app_->authState();
        window_ = std::make_unique<QWidget>();
        window_->resize(1280, 800);
        window_->show();
    }
    void cleanup()
    {
        window_.reset();
        app_.reset();
        router_.reset();
    }

    void pathFollowsTheScope_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("courseId");
        QTest::addColumn<QString>("path");
        QTest::newRow("platform kind, no course") << int(CourseEmailKind::welcome) << "" << "/email-templates/WELCOME";
        QTest::newRow("platform kind, course ignored")
            << int(CourseEmailKind::forgotPassword) << "c-1" << "/email-templates/FORGOT_PASSWORD";
        QTest::newRow("course kind") << int(CourseEmailKind::expiringSoon) << "c-1"
                                     << "/courses/c-1/email-templates/COURSE_EXPIRING_SOON";
        QTest::newRow("course id as one segment") << int(CourseEmailKind::assignmentReminder) << "a/b?c#d"
                                                  << "/courses/a%2Fb%3Fc%23d/email-templates/ASSIGNMENT_REMINDER";
        QTest::newRow("course kind without a course") << int(CourseEmailKind::enrollment) << "" << "";
    }
    void pathFollowsTheScope()
    {
        QFETCH(int, kind);
        QFETCH(QString, courseId);
        QFETCH(QString, path);
        const std::optional<QString> course = courseId.isEmpty() ? std::nullopt : std::optional<QString>(courseId);
        const CourseEmailKind value = CourseEmailKind::Value(kind);
        QCOMPARE(hasCourseEmailTemplateKey(course, value), !path.isEmpty());
        if (path.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, courseEmailTemplatePath(course, value));
        } else {
            QCOMPARE(courseEmailTemplatePath(course, value), path);
        }
        QCOMPARE(CourseEmailKind::fromWireValue(value.wireValue()), value);
    }

    void templateReadIsStrict_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::newRow("complete") << QByteArray(R"({"kind":"WELCOME","subject":"S","body":"<p>B</p>","isCustom":false})") << true;
        QTest::newRow("no isCustom") << QByteArray(R"({"kind":"WELCOME","subject":"S","body":"B"})") << false;
        QTest::newRow("isCustom as text") << QByteArray(R"({"kind":"WELCOME","subject":"S","body":"B","isCustom":"true"})")
                                          << false;
        QTest::newRow("no kind") << QByteArray(R"({"subject":"S","body":"B","isCustom":true})") << false;
        QTest::newRow("subject null") << QByteArray(R"({"kind":"WELCOME","subject":null,"body":"B","isCustom":true})")
                                      << false;
    }
    void templateReadIsStrict()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        bool failed = false;
        try {
            const CourseEmailTemplate read = CourseEmailTemplate::fromJson(QJsonDocument::fromJson(json).object());
            QCOMPARE(read.subject, QStringLiteral("S"));
        } catch (const std::exception &) {
            failed = true;
        }
        QCOMPARE(failed, !valid);
    }

    void aTemplateWithoutIsCustomFailsWithRetry()
    {
        app_->service.script("GET", "/email-templates/WELCOME",
                             test::FakeProviderService::ok(QJsonObject{{"kind", "WELCOME"}, {"subject", "S"}, {"body", "B"}}));
        CourseEmailTemplatesScreen *page = openPage();
        QTRY_VERIFY(!page->stateText().isEmpty() && page->stateText() != QStringLiteral("Loading…"));
        QVERIFY(!page->isLoaded());
        AppButton *retry = nullptr;
        for (AppButton *button : page->findChildren<AppButton *>()) {
            if (button->label() == QStringLiteral("Retry") && button->isVisible()) {
                retry = button;
            }
        }
        QVERIFY(retry);
        retry->click();
        QTRY_VERIFY(page->isLoaded());
        QCOMPARE(page->subjectText(), builtInSubject("WELCOME"));
    }
};

VARDEK_WEB_ENGINE_TEST_MAIN(CourseEmailTemplatesTest)
#include "tst_course_email_templates.moc"
