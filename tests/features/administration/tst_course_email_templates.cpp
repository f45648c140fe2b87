// The e-mail templates against the fake service: the path of each kind by scope, the strict
// template read, a template without "isCustom" failing on the page with Retry, the kind and course
// the page opens on, refilling on a change of kind or course, the leave guard (the page's own
// controls and the window's back request), the trimmed save and its notice, and "Reset to
// default" only for a custom template.

#include "core/errors/snack_bar.h"
#include "core/router/router.h"
#include "core/router/router_provider.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/feedback/progress_ring.h"
#include "core/widgets/web_engine_test_main.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/fields/select_field.h"
#include "features/administration/courses/application/course_email_template_providers.h"
#include "features/administration/courses/data/course_email_templates_repository.h"
#include "features/administration/courses/presentation/course_email_templates_screen.h"
#include "features/administration/shared/presentation/admin_text_field.h"
#include "features/auth/domain/auth_state.h"
#include "support/admin_courses_module.h"
#include "support/await.h"
#include "support/catalog_module.h"
#include "support/manual_clock.h"
#include "support/test_app.h"
#include "support/open_dialogs.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <stdexcept>

using namespace vardek;
using namespace vardek::admin_courses;

namespace {

// QTRY_VERIFY polls while events run, because the dialog opens some time after the action that
// asked for it. The assignment inside the condition keeps the button that was found. On a timeout
// the macro records the failure and returns, so click() is not reached with a null pointer; the
// return leaves this helper, not the test that called it.
void pressInDialog(const QString &label)
{
    AppButton *button = nullptr;
    QTRY_VERIFY((button = test::dialogButton(label)));
    button->click();
}

} // namespace


// Each test, and each row of its table, gets a new clock, service, router and window from init().
// The screen under test is built by hand as a child of window_, not by the router, whose routes
// are empty widgets. A test therefore reads the page through its own accessors, reads leaving
// through router_'s location, and reads saving through the requests the fake service recorded.
class CourseEmailTemplatesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ManualClock> clock_;
    // Holds a raw pointer to clock_, so the clock has to be created first and destroyed last.
    std::unique_ptr<test::TestApp> app_;
    std::unique_ptr<QWidget> window_;
    std::shared_ptr<Router> router_;

    state::Container &container() { return *app_->container; }
    // The window owns the returned page, so tests keep a plain pointer and cleanup() frees it with
    // window_. Without a course id the page opens as it does from the settings.
    CourseEmailTemplatesScreen *openPage(std::optional<QString> courseId = std::nullopt)
    {
        auto *page = new CourseEmailTemplatesScreen(container(), std::move(courseId), window_.get());
        page->resize(window_->size());
        page->show();
        return page;
    }
    // Static because Qt Test calls a _data function before init(), when app_ is still null. The
    // table of opensOnTheKindOfItsEntry needs these subjects at that point.
    static QString builtInSubject(const QString &kind) { return test::AdminCoursesModule::builtInEmailTemplates().value(kind).first; }
    test::AdminCoursesModule &adminCourses() { return *app_->service.module<test::AdminCoursesModule>(); }
    // An empty string stands for "no bar shown", so a comparison with an expected notice fails
    // with a readable difference instead of crashing on a null bar.
    QString snackBarText() const
    {
        const AppSnackBar *bar = SnackBarHost::of(*window_).current();
        return bar ? bar->text() : QString();
    }
    // Opens the page and waits until its template fills the fields.
    CourseEmailTemplatesScreen *openLoadedPage(std::optional<QString> courseId = std::nullopt)
    {
        // The QTRY macros leave with a bare return and do not fit a function that returns a page,
        // hence qWaitFor. Its result is dropped: after five seconds without a template the page is
        // returned all the same, and the caller's own checks report what is missing.
        CourseEmailTemplatesScreen *page = openPage(std::move(courseId));
        (void)QTest::qWaitFor([page] { return page->isLoaded(); }, 5000);
        return page;
    }

private Q_SLOTS:
    void initTestCase() { setShouldReduceMotion(true); }
    void init()
    {
        // The delays scripted in these tests are released by advancing this clock, so a
        // five-second answer costs no five seconds of waiting.
        clock_ = std::make_unique<test::ManualClock>();
        app_ = std::make_unique<test::TestApp>(test::TestApp::Options{.clock = clock_.get()});
        auto page = [](const RouteMatch &) { return new QWidget; };
        // Two places are enough to see a leave: /home at the bottom and the templates page pushed
        // on top. Staying keeps the location at /admin/email-templates, leaving brings back /home.
        // The last argument is a redirect that answers nullopt, so no location is diverted.
        router_ = std::make_shared<Router>(
            QList<RouteDefinition>{{.path = "/home", .build = page}, {.path = "/admin/email-templates", .build = page}},
            "/home", [](const RouteLocation &) { return std::optional<QString>(); });
        router_->start();
        router_->push("/admin/email-templates");
        // The override comes before a page is built, so the page's way back acts on the router
        // whose location the tests read.
        container().overrideWithValue(routerProvider, router_);
        // The tests name course-001 and course-002 from this catalogue; a smaller count would
        // leave the course tests without their courses.
        app_->service.module<test::CatalogModule>()->addCourses(3);
        app_->storeSession(app_->admin());
        app_->authState();
        window_ = std::make_unique<QWidget>();
        window_->resize(1280, 800);
        window_->show();
    }
    void cleanup()
    {
        // The window goes first because the page inside it works on the app's container. The app
        // follows, then the test's own share of the router, and last the clock that the app points
        // to.
        window_.reset();
        app_.reset();
        router_.reset();
        clock_.reset();
    }

    // Empty strings carry two meanings in this table: an empty courseId becomes nullopt, and an
    // empty path marks a pair of kind and course that has no address at all.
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
        // The id holds the three characters that would end a path segment or the path itself.
        // Encoded as %2F, %3F and %23 they stay inside one segment; left raw, "a/b?c#d" would
        // address another path with a query and a fragment.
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
        // Table columns hold the kind as an int, and this turns it back into the enum's value.
        const CourseEmailKind value = CourseEmailKind::Value(kind);
        // The question and the path builder must agree: when the key check says no, the builder
        // throws invalid_argument instead of returning a partial path. Enrollment without a course
        // is the row that takes this branch.
        QCOMPARE(hasCourseEmailTemplateKey(course, value), !path.isEmpty());
        if (path.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, courseEmailTemplatePath(course, value));
        } else {
            QCOMPARE(courseEmailTemplatePath(course, value), path);
        }
        // Whatever the scope, the wire name has to lead back to the same kind, since it is what
        // stands in the paths and in the answers.
        QCOMPARE(CourseEmailKind::fromWireValue(value.wireValue()), value);
    }

    // Each refused row carries a single defect, so a failure names the field whose check has gone.
    // The text "true" is refused as well: a string is not taken for a bool.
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
        // fromJson reports a bad template by throwing, and the flag turns that into a value.
        // Comparing it with !valid catches both mistakes: a complete template that throws gives
        // true against false, and a template without isCustom that is accepted gives false against
        // true.
        bool failed = false;
        try {
            const CourseEmailTemplate read = CourseEmailTemplate::fromJson(QJsonDocument::fromJson(json).object());
            QCOMPARE(read.subject, QStringLiteral("S"));
        } catch (const std::exception &) {
            failed = true;
        }
        QCOMPARE(failed, !valid);
    }

    void opensOnTheKindOfItsEntry_data()
    {
        QTest::addColumn<QString>("courseId");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("custom");
        QTest::newRow("from settings: account welcome") << "" << int(CourseEmailKind::welcome) << builtInSubject("WELCOME")
                                                       << false;
        QTest::newRow("with a course: its enrolment e-mail")
            << "course-001" << int(CourseEmailKind::enrollment) << "Own welcome" << true;
    }
    void opensOnTheKindOfItsEntry()
    {
        QFETCH(QString, courseId);
        QFETCH(int, kind);
        QFETCH(QString, subject);
        QFETCH(bool, custom);
        // Stored before the page opens, in both rows. In the settings row it belongs to another
        // key, so the welcome template must still show its built-in subject and no reset.
        adminCourses().setCustomEmailTemplate("course-001", "ENROLLMENT", "Own welcome", "<p>Own</p>");
        CourseEmailTemplatesScreen *page =
            openLoadedPage(courseId.isEmpty() ? std::nullopt : std::optional<QString>(courseId));
        QCOMPARE(page->kind(), CourseEmailKind::Value(kind));
        QCOMPARE(page->subjectText(), subject);
        // isVisibleTo(page) asks whether the select would show with the page, independent of the
        // window's own state on the screen.
        QCOMPARE(page->courseSelect()->isVisibleTo(page), !courseId.isEmpty());
        if (!courseId.isEmpty()) {
            // Polled because isLoaded() speaks for the template alone; the course list arrives by
            // a request of its own and may fill the select later.
            QTRY_COMPARE(page->courseSelect()->value().toString(), courseId);
        }
        QCOMPARE(page->showsReset(), custom);
        QVERIFY(page->showsSaveBar());
        QVERIFY(!page->isDirty());
    }

    // The selectors drop an edit silently, unlike the ways out of the page, which ask. The test
    // makes an edit before a change of kind and another before a change of course, and expects the
    // stored texts and a clean page after each.
    void aChangeOfKindOrCourseRefillsWithoutAsking()
    {
        adminCourses().setCustomEmailTemplate("course-002", "ENROLLMENT", "Second course", "<p>Two</p>");
        CourseEmailTemplatesScreen *page = openLoadedPage(QStringLiteral("course-001"));
        page->setSubjectText("An edit");
        QVERIFY(page->isDirty());
        page->chooseKind(CourseEmailKind::expiringSoon);
        QTRY_VERIFY(page->isLoaded());
        // A null button means that no discard dialog is open.
        QVERIFY(!test::dialogButton("Discard"));
        QCOMPARE(page->subjectText(), builtInSubject("COURSE_EXPIRING_SOON"));
        QVERIFY(!page->isDirty());
        page->chooseKind(CourseEmailKind::enrollment);
        QTRY_VERIFY(page->isLoaded());
        page->setSubjectText("Another edit");
        // The second course has a custom enrollment template and the first does not. The subject
        // "Second course" together with a visible reset shows that the template was read under the
        // new course's key.
        page->chooseCourse("course-002");
        QTRY_VERIFY(page->isLoaded());
        QCOMPARE(page->subjectText(), QStringLiteral("Second course"));
        QVERIFY(page->showsReset());
        QVERIFY(!page->isDirty());
    }

    void aCourseKindWithoutACourseAsksForOne()
    {
        CourseEmailTemplatesScreen *page = openLoadedPage();
        page->chooseKind(CourseEmailKind::expiringSoon);
        // This pair of kind and course has no path, so there is no request to wait for: the page
        // shows a prompt in place of the fields, hides the save bar and brings up the course
        // select, which stays hidden when the page opens without a course.
        QTRY_COMPARE(page->stateText(), QStringLiteral("Select a course to edit this email."));
        QVERIFY(!page->showsSaveBar());
        QVERIFY(page->courseSelect()->isVisibleTo(page));
    }

    // Both ways out cross with both answers, so the page's own control and the window's back
    // request are held to the same rule.
    void leavingWithAnEditAsksFirst_data()
    {
        QTest::addColumn<bool>("systemBack");
        QTest::addColumn<QString>("answer");
        QTest::newRow("page's back, kept") << false << "Cancel";
        QTest::newRow("page's back, discarded") << false << "Discard";
        QTest::newRow("window's back request, kept") << true << "Cancel";
        QTest::newRow("window's back request, discarded") << true << "Discard";
    }
    void leavingWithAnEditAsksFirst()
    {
        QFETCH(bool, systemBack);
        QFETCH(QString, answer);
        CourseEmailTemplatesScreen *page = openLoadedPage();
        // A single trailing space is enough to make the page dirty. The comparison is made on the
        // text as typed; trimming belongs to the save.
        page->setBodyText(page->bodyText() + " ");
        if (systemBack) {
            // A false answer stops the window's back request at once. The question is put in a
            // dialog afterwards, and pressInDialog waits for it.
            QVERIFY(!page->willPop());
        } else {
            page->requestLeave();
        }
        pressInDialog(answer);
        const QString expected = answer == QStringLiteral("Discard") ? "/home" : "/admin/email-templates";
        QTRY_COMPARE(router_->currentLocation().path, expected);
    }

    void saveSendsTrimmedTextsAndLeavesClean()
    {
        CourseEmailTemplatesScreen *page = openLoadedPage(QStringLiteral("course-001"));
        // The spaces and line breaks around both texts must be gone from the request, while the
        // placeholders in double braces inside them go out unchanged.
        page->setSubjectText("  Welcome to {{courseName}}  ");
        page->setBodyText("\n <p>Hi {{firstName}}</p>\n ");
        test::await(page->save());
        const auto puts = app_->service.requests("PUT", "/courses/course-001/email-templates/ENROLLMENT");
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts.first().jsonObject(),
                 (QJsonObject{{"subject", "Welcome to {{courseName}}"}, {"body", "<p>Hi {{firstName}}</p>"}}));
        QCOMPARE(snackBarText(), QStringLiteral("Enrollment email saved."));
        // The fields take over the trimmed text along with the saved state. If they kept the typed
        // spaces, the page would count as edited right after its own save.
        QCOMPARE(page->subjectText(), QStringLiteral("Welcome to {{courseName}}"));
        QVERIFY(!page->isDirty());
        // A saved template is a custom one, so the reset is offered now although this course
        // started with the built-in text.
        QTRY_VERIFY(page->showsReset());
        // With nothing left to lose the guard lets the request through without a dialog.
        QVERIFY(page->willPop());
    }

    void invalidInputSendsNothing_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::newRow("blank subject") << "   " << "<p>B</p>";
        QTest::newRow("empty body") << "Subject" << "";
        // setSubjectText can put 201 characters in the field, one more than typing allows, so the
        // save needs its own length check and cannot rely on the field's limit.
        QTest::newRow("a stored subject of 201 characters") << QString(201, QLatin1Char('s')) << "<p>B</p>";
    }
    void invalidInputSendsNothing()
    {
        QFETCH(QString, subject);
        QFETCH(QString, body);
        CourseEmailTemplatesScreen *page = openLoadedPage();
        page->setSubjectText(subject);
        page->setBodyText(body);
        test::await(page->save());
        QVERIFY(app_->service.requests("PUT", "/email-templates/WELCOME").isEmpty());
        // The refused texts stay in the fields, still unsaved.
        QVERIFY(page->isDirty());
    }

    void typingStopsAtTheSubjectsLimit()
    {
        CourseEmailTemplatesScreen *page = openLoadedPage();
        // Fills the field to exactly its limit, so that one more key is the first one too many.
        page->setSubjectText(QString(200, QLatin1Char('s')));
        auto *field = page->findChild<QWidget *>("course-email-subject");
        QVERIFY(field);
        auto *line = field->findChild<QLineEdit *>();
        QVERIFY(line);
        line->setFocus();
        // Moves the cursor to the end without selecting. With a selection the X would replace the
        // text, and the length would no longer show whether the limit held.
        line->end(false);
        QTest::keyClick(line, Qt::Key_X);
        QCOMPARE(page->subjectText().size(), 200);
    }

    void resetOnlyForACustomTemplate_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("notice");
        QTest::newRow("enrolment of a course") << int(CourseEmailKind::enrollment)
                                               << "/courses/course-001/email-templates/ENROLLMENT"
                                               << "Reverted to the default enrollment email.";
        QTest::newRow("forgotten password") << int(CourseEmailKind::forgotPassword) << "/email-templates/FORGOT_PASSWORD"
                                            << "Reverted to the default forgot password email.";
    }
    void resetOnlyForACustomTemplate()
    {
        QFETCH(int, kind);
        QFETCH(QString, path);
        QFETCH(QString, notice);
        const CourseEmailKind value = CourseEmailKind::Value(kind);
        // A kind that belongs to the platform is stored under an empty course id. The page is
        // still opened with course-001 in both rows, so the password row also shows that the page
        // ignores the course for such a kind.
        adminCourses().setCustomEmailTemplate(value.courseScoped() ? "course-001" : "", value.wireValue(), "Own", "<p>Own</p>");
        CourseEmailTemplatesScreen *page = openLoadedPage(QStringLiteral("course-001"));
        page->chooseKind(value);
        QTRY_VERIFY(page->isLoaded());
        QCOMPARE(page->subjectText(), QStringLiteral("Own"));
        QVERIFY(page->showsReset());

        page->reset();
        pressInDialog("Cancel");
        // Waits until the first dialog is gone. Otherwise the check for no DELETE could run too
        // early, and the next pressInDialog could find a button of the old dialog.
        QTRY_VERIFY(!test::dialogButton("Reset"));
        QVERIFY(app_->service.requests("DELETE", path).isEmpty());

        page->reset();
        pressInDialog("Reset");
        // Exactly one DELETE, from the confirmed attempt; the cancelled one before it must not be
        // counted here.
        QTRY_COMPARE(app_->service.requests("DELETE", path).size(), 1);
        QTRY_COMPARE(snackBarText(), notice);
        QCOMPARE(page->subjectText(), builtInSubject(value.wireValue()));
        QVERIFY(!page->isDirty());
        QTRY_VERIFY(!page->showsReset());
    }

    void anAnswerFillsOnlyTheTemplateItWasAskedFor_data()
    {
        QTest::addColumn<bool>("resetting");
        QTest::newRow("save") << false;
        QTest::newRow("reset") << true;
    }
    void anAnswerFillsOnlyTheTemplateItWasAskedFor()
    {
        QFETCH(bool, resetting);
        const QString path = "/courses/course-001/email-templates/ENROLLMENT";
        adminCourses().setCustomEmailTemplate("course-001", "ENROLLMENT", "Own welcome", "<p>Own</p>");
        CourseEmailTemplatesScreen *page = openLoadedPage(QStringLiteral("course-001"));
        // The route still gives its normal answer, but holds it until the manual clock has moved
        // five seconds. This opens a window in which the page is busy and the selection can
        // change.
        app_->service.script(resetting ? "DELETE" : "PUT", path, test::FakeResponse::fromRoute().withDelay(std::chrono::seconds(5)));
        if (resetting) {
            page->reset();
            pressInDialog("Reset");
        } else {
            page->setSubjectText("Mine");
            // Not awaited, because the answer cannot arrive before the clock is advanced further
            // down.
            page->save();
        }
        QTRY_VERIFY(page->isBusy());
        // The selection holds while its answer is on its way.
        QVERIFY(!page->kindSelect()->isEnabled());
        QVERIFY(!page->courseSelect()->isEnabled());

        // Should it change all the same, the late answer leaves the new template's fields alone.
        page->chooseKind(CourseEmailKind::expiringSoon);
        QTRY_VERIFY(page->isLoaded());
        QCOMPARE(page->subjectText(), builtInSubject("COURSE_EXPIRING_SOON"));
        // The request must have reached the service before the clock moves, so that the delay
        // being advanced is the one of this answer.
        QTRY_COMPARE(app_->service.count(resetting ? "DELETE" : "PUT", path), 1);
        clock_->advance(std::chrono::seconds(5));
        QTRY_VERIFY(!page->isBusy());
        QVERIFY(page->kindSelect()->isEnabled());
        QCOMPARE(page->subjectText(), builtInSubject("COURSE_EXPIRING_SOON"));
        QVERIFY(!page->isDirty());
        // The notice names the enrollment e-mail, the kind the request was sent for, although the
        // page shows another kind by now.
        QTRY_COMPARE(snackBarText(), resetting ? QStringLiteral("Reverted to the default enrollment email.")
                                               : QStringLiteral("Enrollment email saved."));

        // A second save stores the shown kind's own texts under that kind.
        test::await(page->save());
        const auto put = app_->service.last("PUT", "/courses/course-001/email-templates/COURSE_EXPIRING_SOON");
        QVERIFY(put);
        QCOMPARE(put->jsonObject().value("subject").toString(), builtInSubject("COURSE_EXPIRING_SOON"));
        // Reads the first template back from the service: the late answer left the fields alone,
        // yet its save or reset did take effect. The second save must not have written over it
        // either.
        auto repository = container().read(courseEmailTemplatesRepositoryProvider);
        const CourseEmailTemplate enrollment =
            test::await(repository->getOne(QStringLiteral("course-001"), CourseEmailKind::enrollment));
        QCOMPARE(enrollment.subject, resetting ? builtInSubject("ENROLLMENT") : QStringLiteral("Mine"));
    }

    // While the course list and the template load, the kit's rings show; no text stands for them.
    void loadingShowsRings()
    {
        app_->service.script("GET", "/courses", test::FakeResponse::fromRoute().withDelay(std::chrono::seconds(2)));
        app_->service.script("GET", "/courses/course-001/email-templates/ENROLLMENT",
                             test::FakeResponse::fromRoute().withDelay(std::chrono::seconds(2)));
        // openPage, not openLoadedPage: the template cannot load until the clock moves, and
        // waiting for it would use up the whole timeout.
        CourseEmailTemplatesScreen *page = openPage(QStringLiteral("course-001"));
        auto *courses = page->findChild<AppLoadingIndicator *>("course-email-course-loading");
        auto *email = page->findChild<AppLoadingIndicator *>("course-email-loading");
        QVERIFY(courses && email);
        QTRY_VERIFY(courses->isVisible() && email->isVisible());
        QVERIFY(!page->findChild<QLabel *>("course-email-course-state")->isVisible());
        QCOMPARE(page->stateText(), QString());
        // Both requests have to be waiting at the service before the one advance of two seconds
        // below, which releases the two answers together.
        QTRY_COMPARE(app_->service.count("GET", "/courses"), 1);
        QTRY_COMPARE(app_->service.count("GET", "/courses/:id/email-templates/:kind"), 1);
        clock_->advance(std::chrono::seconds(2));
        QTRY_VERIFY(page->isLoaded());
        QVERIFY(!courses->isVisible() && !email->isVisible());
        QVERIFY(page->courseSelect()->isVisible());
    }

    void aFailedCourseListOffersRetry()
    {
        // The scripted failure serves one request. The retry falls through to the normal route,
        // which is why the list appears after one click and the count ends at two.
        app_->service.script("GET", "/courses", test::FakeProviderService::failure(500, "INTERNAL", "Courses are down"));
        CourseEmailTemplatesScreen *page = openPage(QStringLiteral("course-001"));
        auto *state = page->findChild<QLabel *>("course-email-course-state");
        auto *retry = page->findChild<AppButton *>("course-email-course-retry");
        QVERIFY(state && retry);
        QTRY_COMPARE(state->text(), QStringLiteral("Courses are down"));
        QVERIFY(retry->isVisibleTo(page));
        QVERIFY(!page->courseSelect()->isVisibleTo(page));
        retry->click();
        QTRY_VERIFY(page->courseSelect()->isVisibleTo(page));
        QTRY_COMPARE(page->courseSelect()->value().toString(), QStringLiteral("course-001"));
        QVERIFY(!retry->isVisibleTo(page));
        QCOMPARE(app_->service.count("GET", "/courses"), 2);
    }

    void aTemplateWithoutIsCustomFailsWithRetry()
    {
        app_->service.script("GET", "/email-templates/WELCOME",
                             test::FakeProviderService::ok(QJsonObject{{"kind", "WELCOME"}, {"subject", "S"}, {"body", "B"}}));
        CourseEmailTemplatesScreen *page = openPage();
        // The state text passes through empty and "Loading…" before the failure, so the wait ends
        // at the first text that is neither.
        QTRY_VERIFY(!page->stateText().isEmpty() && page->stateText() != QStringLiteral("Loading…"));
        QVERIFY(!page->isLoaded());
        AppButton *retry = nullptr;
        // Searched by label and visibility, because the course list has a retry button of its own
        // that must not be pressed here.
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

// The class is declared with Q_OBJECT in this .cpp file, so the .moc include below must stay, and
// its name must follow the file's name.
VARDEK_WEB_ENGINE_TEST_MAIN(CourseEmailTemplatesTest)
#include "tst_course_email_templates.moc"
