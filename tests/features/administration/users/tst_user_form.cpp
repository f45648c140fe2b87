// The user form against the fake: the dirty test as typed, editing only the phone of a user with
// both roles keeps both roles, creating a student enrolled in two courses with an expiry, an
// e-mail in use keeping the form open, and a role the service lacks sending nothing.

#include "core/errors/snack_bar.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "features/administration/enrollments/domain/admin_enrollment.h"
#include "features/administration/people_fixture.h"
#include "features/administration/shared/presentation/admin_form_dialog.h"
#include "features/administration/users/application/admin_users_providers.h"
#include "features/administration/users/presentation/admin_user_form.h"
#include "support/await.h"
#include "support/enrollments_module.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_users;

// Drives the user dialog in a shown window and judges it by the requests and users that the fake
// service records. Each test opens the dialog through open(), works on fields found by name, and
// keeps the dialog's task. That task ends when the route closes, so it is awaited last, after a
// cancel, a successful submit or closeWith().
class UserFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::PeopleFixture> f_;
    // The dialogs under this window use the container of f_, so the window must go first.
    // cleanup() resets it before f_, and the member order gives the same result.
    std::unique_ptr<QWidget> window_;

    AdminUser userOf(const QString &id)
    {
        return test::await(f_->container().read(adminUsersRepositoryProvider)->getById(id));
    }

    // Hands back two things: the form, and through the out parameter the running dialog task,
    // which the caller must keep and await. The form is a descendant of the route, so it is for
    // use while the route is open.
    AdminUserForm *open(std::optional<AdminUser> user, std::optional<QCoro::Task<>> &task)
    {
        // The coroutine runs at once up to its first suspension, which is why the route can be
        // looked up on the next line without turning the event loop.
        task = showAdminUserFormDialog(window_.get(), f_->container(), user);
        auto *route = window_->findChild<AppModalRoute *>();
        if (!route) {
            return nullptr;
        }
        auto *form = route->findChild<AdminUserForm *>();
        QDeadlineTimer deadline(5000);
        // The role widget appears only after events have been processed. Waiting for it, for up to
        // five seconds, means that tests start with the roles in place.
        while (!form->findChild<QWidget *>("role-Student") && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return form;
    }

private Q_SLOTS:
    void init()
    {
        f_ = std::make_unique<test::PeopleFixture>(test::PeopleFixture::Options{.platform = true});
        window_ = std::make_unique<QWidget>();
        window_->resize(1000, 800);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup()
    {
        window_.reset();
        f_.reset();
    }

    void typingAndUndoingLeavesItClean()
    {
        std::optional<QCoro::Task<>> task;
        AdminUserForm *form = open(userOf(f_->app->student().id), task);
        QVERIFY(form);
        QVERIFY(!form->isDirty());
        form->field("user-phone")->setText("1");
        QVERIFY(form->isDirty());
        // The phone goes from empty to "1" and back to empty. The form is clean again because
        // values are compared, not because edits are counted.
        form->field("user-phone")->setText("");
        QVERIFY(!form->isDirty());
        // Clean: Cancel closes at once.
        form->cancelButton()->click();
        // Nothing else here closes the route, so the end of the task shows that the click alone
        // was enough.
        test::await(std::move(*task));
    }

    void changingOnlyThePhoneKeepsBothRoles()
    {
        test::FakeUser &both = f_->service().addUser(
            test::FakeUser{.email = "both@x.io", .firstName = "Bo", .lastName = "Th", .roles = {"Student", "Administrator"}});
        std::optional<QCoro::Task<>> task;
        AdminUserForm *form = open(userOf(both.id), task);
        // The form shows one role, Administrator, although Student comes first in the user's list.
        // The roles sent therefore can't come from this choice alone.
        QCOMPARE(form->values().roleName, QString("Administrator"));
        form->field("user-phone")->setText("+46 70 123");
        test::await(form->submit());
        test::await(std::move(*task));
        QCOMPARE(f_->service().user(both.id)->roles, (QStringList{"Student", "Administrator"}));
        const QJsonObject body = f_->service().last("PATCH", "/users/:id")->jsonObject();
        // The stored roles alone could also stay intact if the request left them out. This shows
        // that both ids were sent.
        QCOMPARE(body.value("roleIds").toArray().size(), 2);
        QCOMPARE(body.value("phone").toString(), QString("+46 70 123"));
    }

    void createsAStudentInTwoCoursesWithAnExpiry()
    {
        std::optional<QCoro::Task<>> task;
        AdminUserForm *form = open(std::nullopt, task);
        form->field("user-email")->setText(" lena@x.io ");
        form->field("user-first-name")->setText("Lena");
        form->field("user-last-name")->setText("Lund");
        // The selection order matters below: course-1 is posted first and without an expiry,
        // course-2 second and with one.
        form->setSelectedCourses({{"course-1", "Anatomy"}, {"course-2", "Physiology"}});
        const QDateTime expiry = admin_enrollments::endOfDay(QDate(2026, 9, 30));
        form->setCourseExpiry("course-2", expiry);
        QVERIFY(form->isDirty());
        test::await(form->submit());
        test::await(std::move(*task));
        // The address was typed with spaces around it and is found here without them.
        const test::FakeUser *lena = f_->service().userByEmail("lena@x.io");
        QVERIFY(lena);
        const QJsonArray enrolled = f_->app->enrollments().enrollments(lena->id);
        QCOMPARE(enrolled.size(), 2);
        const auto posts = f_->service().requests("POST", "/enrollments");
        QVERIFY(!posts.at(0).jsonObject().contains("expiresAt"));
        QCOMPARE(posts.at(1).jsonObject().value("expiresAt").toString(), admin_enrollments::expiryWireText(expiry));
        // The snack bar belongs to the window, not to the dialog, so it can be read after the
        // route has closed.
        AppSnackBar *bar = SnackBarHost::of(*window_).current();
        QVERIFY(bar);
        QCOMPARE(bar->text(), QString("User created and enrolled in 2 courses. A temporary password was emailed."));
    }

    void anEmailInUseKeepsTheFormOpen()
    {
        std::optional<QCoro::Task<>> task;
        AdminUserForm *form = open(std::nullopt, task);
        form->field("user-email")->setText("student@halvora.example");
        form->field("user-first-name")->setText("A");
        form->field("user-last-name")->setText("B");
        // The submit finishes although the save was refused. The dialog task must not be awaited
        // yet, because the route is still open.
        test::await(form->submit());
        QVERIFY(window_->findChild<AppModalRoute *>());
        QCOMPARE(form->field("user-email")->text(), QString("student@halvora.example"));
        QVERIFY(form->primaryButton()->isEnabled());
        // Closes the route by hand so that the task can end before cleanup() destroys the window.
        window_->findChild<AppModalRoute *>()->closeWith();
        test::await(std::move(*task));
    }

    void validationMessages()
    {
        std::optional<QCoro::Task<>> task;
        AdminUserForm *form = open(std::nullopt, task);
        form->field("user-email")->setText("not-an-address");
        const int posts = f_->service().count("POST", "/users");
        test::await(form->submit());
        QCOMPARE(f_->service().count("POST", "/users"), posts);
        // Both messages appear after one submit: checking doesn't stop at the first bad field.
        QCOMPARE(form->findChild<QLabel *>("user-email-error")->text(), QString("Enter a valid email address"));
        QCOMPARE(form->findChild<QLabel *>("user-first-name-error")->text(), QString("First name is required"));
        window_->findChild<AppModalRoute *>()->closeWith();
        test::await(std::move(*task));
    }
};

QTEST_MAIN(UserFormTest)
#include "tst_user_form.moc"
