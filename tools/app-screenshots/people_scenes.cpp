// The pictures of the people pages, each in a plain window, signed in as the demo administrator
// against the demo service: the users table (cards at 700 px), the user form (editing a user with
// both roles), the user workspace's profile, enrolments, devices and security tabs, its enrol-course
// dialog, the import of the sample workbook with its row errors, the roster of the 60-student
// course, the enrol dialog, the access expiry dialog and the devices page with a user picked.

#include "people_scenes.h"
#include "scene_session.h"

#include "dialog_grab.h"

#include "core/device/device_providers.h"
#include "core/network/network_providers.h"
#include "core/storage/storage_providers.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "features/administration/devices/presentation/admin_device_tile.h"
#include "features/administration/devices/presentation/administrator_devices_screen.h"
#include "features/administration/enrollments/presentation/access_duration_dialog.h"
#include "features/administration/enrollments/presentation/course_enrollments_screen.h"
#include "features/administration/enrollments/domain/admin_enrollment.h"
#include "features/administration/enrollments/presentation/enroll_course_dialog.h"
#include "features/administration/enrollments/presentation/enroll_user_dialog.h"
#include "features/administration/users/application/bulk_user_jobs.h"
#include "features/administration/users/presentation/bulk_user_dialogs.h"
#include "features/administration/users/application/admin_users_providers.h"
#include "features/administration/users/presentation/admin_user_detail_screen.h"
#include "features/administration/users/presentation/admin_user_form.h"
#include "features/administration/users/presentation/administrator_users_screen.h"
#include "features/auth/application/auth_controller.h"
#include "support/await.h"
#include "support/catalog_module.h"
#include "support/fake_device_info_source.h"
#include "support/memory_keychain.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPainter>
#include <QJsonArray>
#include <QTextStream>

using namespace std::chrono_literals;

namespace vardek::screenshots {

namespace {

// The demo user holding both roles, with a phone, devices and enrolments.
const QString kWorkspaceUser = QStringLiteral("user-demo-015");
// The id is used both to find the title in the catalog and to open the roster, so both steps work
// on the same course.
const QString kRosterCourse = QStringLiteral("course-001");

// The stream is a function-local static, built on first use and shared by every helper and scene
// here. It buffers its text and '\n' does not flush it, so messages can appear later than the step
// that wrote them.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Each saved scene gives one picture per entry. The first entry is also the size at which every
// page opens, so its place in the list matters.
const QList<QSize> kSizes{QSize(1280, 800), QSize(700, 900)};

// Polls `done` while keeping the event loop turning, because the loads being waited for finish
// through events on this thread and a plain sleep would stall them. The condition is tested before
// the deadline, so one that already holds returns true at once without processing events.
template <typename F>
bool waitFor(F done, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Resizes the window to each size in turn and writes one file for each, so "admin-users" gives
// admin-users-1280x800.png and admin-users-700x900.png. A failed write makes the result false but
// does not stop the other size. The window is left at the last size.
bool save(QWidget &window, const QDir &out, const QString &name)
{
    bool saved = true;
    for (const QSize &size : kSizes) {
        window.resize(size);
        // A resize only takes effect through events, so the layout gets a second to settle, and
        // pending loads a second to arrive, before the grab.
        test::processEventsFor(1000ms);
        const QString file = out.filePath(QStringLiteral("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height()));
        if (!grabWithDialogs(window).save(file)) {
            err() << "app-screenshots: cannot write " << file << '\n';
            saved = false;
        }
    }
    return saved;
}

// Closes the dialog open over `window` and waits for its task.
template <typename T>
void closeDialog(QCoro::Task<T> task)
{
    // The search covers the whole application and asks every open route to close, whichever task
    // it belongs to. Scenes therefore keep one dialog open at a time.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *route = qobject_cast<AppModalRoute *>(widget); route && !route->isClosing()) {
            route->closeWith();
        }
    }
    // The task is awaited only after its route was told to close, since awaiting it first would
    // wait for a user who never answers. Finishing it here also matters because the callers'
    // windows are destroyed right afterwards. An error is reported but does not count as a failed
    // picture.
    try {
        test::await(std::move(task), 10s);
    } catch (const std::exception &error) {
        err() << "app-screenshots: a dialog did not close: " << error.what() << '\n';
    }
}

} // namespace

// Returns 1 without taking a picture if the sign-in or the read of the demo user fails, and
// otherwise the number of `save` calls that could not write all their files, at most 12. A page
// that loads too slowly is only reported and is still pictured. Each scene has its own block, so
// its window is gone before the next scene looks through the top-level widgets.
int shootPeopleScenes(test::FakeProviderService &service, const test::FakeUser &administrator, const QString &appData,
                      const QDir &out)
{
    // All scenes share this container and its signed-in session. It is declared before the pages
    // that hold a reference to it, so it outlives them.
    auto container = sceneContainer(service, appData);
    if (!signInForScene(*container, administrator.email, administrator.password)) {
        return 1;
    }
    std::optional<admin_users::AdminUser> user;
    try {
        user = test::await(container->read(admin_users::adminUsersRepositoryProvider)->getById(kWorkspaceUser));
    } catch (const std::exception &error) {
        err() << "app-screenshots: reading the demo user failed: " << error.what() << '\n';
        return 1;
    }
    // This title stays in use when the service has no catalog module or no course carries the id.
    QString courseTitle = QStringLiteral("Course");
    if (const test::CatalogModule *catalog = service.module<test::CatalogModule>()) {
        for (const QJsonValue &course : catalog->courses()) {
            if (course[u"id"].toString() == kRosterCourse) {
                courseTitle = course[u"title"].toString();
            }
        }
    }
    int failures = 0;
    {
        admin_users::AdministratorUsersScreen page(*container);
        page.resize(kSizes.first());
        page.show();
        // Waiting for data keeps a loading state out of the picture. After 10 seconds the scene
        // goes on with whatever the page shows.
        if (!waitFor([&container] { return container->read(admin_users::adminUserListControllerProvider).isData(); }, 10s)) {
            err() << "app-screenshots: the users did not load\n";
        }
        failures += save(page, out, QStringLiteral("admin-users")) ? 0 : 1;
    }
    {
        admin_users::AdministratorUsersScreen window(*container);
        window.resize(kSizes.first());
        window.show();
        test::processEventsFor(1000ms);
        // The call returns while the dialog is still open, so the task is kept and handed to
        // `closeDialog` once the picture is taken.
        auto task = admin_users::showAdminUserFormDialog(&window, *container, user);
        test::processEventsFor(500ms);
        failures += save(window, out, QStringLiteral("admin-user-form")) ? 0 : 1;
        closeDialog(std::move(task));
    }
    {
        admin_users::AdminUserDetailScreen page(*container, kWorkspaceUser, user);
        page.resize(kSizes.first());
        page.show();
        const QStringList names{QStringLiteral("admin-user-details"), QStringLiteral("admin-user-enrollments"),
                                QStringLiteral("admin-user-devices"), QStringLiteral("admin-user-security")};
        // The tab index doubles as the index into `names`, so the list must follow the tab order
        // of the page. The four tabs give eight files.
        for (int tab = 0; tab < names.size(); ++tab) {
            page.selectTab(tab);
            failures += save(page, out, names.at(tab)) ? 0 : 1;
        }
    }
    {
        // The workspace's enrol-course dialog with two courses ticked and an expiry.
        admin_users::AdminUserDetailScreen page(*container, kWorkspaceUser, user);
        page.resize(kSizes.first());
        page.show();
        page.selectTab(admin_users::AdminUserDetailScreen::enrollmentsTab);
        test::processEventsFor(500ms);
        auto task = page.enrollInCourse();
        admin_enrollments::EnrollCourseDialog *dialog = nullptr;
        // Looks through the children of each top-level widget and keeps the first enrol-course
        // dialog found in a route that is not closing.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            for (AppModalRoute *route : widget->findChildren<AppModalRoute *>()) {
                if (!route->isClosing() && !dialog) {
                    dialog = route->findChild<admin_enrollments::EnrollCourseDialog *>();
                }
            }
        }
        // Three courses are needed because the entries at 1 and 2 are ticked below. `courses()` is
        // tested first, since it can be unset while the list is loading.
        if (!dialog || !waitFor([dialog] { return dialog->courses() && dialog->courses()->size() >= 3; }, 10s)) {
            err() << "app-screenshots: the enrol-course dialog found no courses\n";
        } else {
            dialog->toggle(dialog->courses()->at(1));
            dialog->toggle(dialog->courses()->at(2));
            // The expiry is counted from the current time, so it moves with the day of the run.
            dialog->setExpiry(admin_enrollments::enrollmentExpiryFromMonths(6, QDateTime::currentDateTime()));
        }
        failures += save(page, out, QStringLiteral("admin-enroll-course-dialog")) ? 0 : 1;
        closeDialog(std::move(task));
    }
    {
        // The import of the sample workbook, with its row errors.
        admin_users::AdministratorUsersScreen window(*container);
        window.resize(kSizes.first());
        window.show();
        test::processEventsFor(1000ms);
        auto task = admin_users::showBulkImportDialog(&window, *container);
        // The job is looked up as a descendant of the window straight after the call, with no
        // events processed in between, so the dialog must have created it by the time the call
        // returns.
        admin_users::BulkImportJob *job = window.findChild<admin_users::BulkImportJob *>();
        if (!job) {
            err() << "app-screenshots: the import dialog has no job\n";
        } else {
            // The source directory is a string literal joined to the path at compile time, so the
            // workbook is read from the source tree whatever the working directory.
            auto upload = job->upload(QStringLiteral(VARDEK_SOURCE_DIR "/docs/samples/users-import-sample.xlsx"));
            // Completion is read from the job's status, which can be unset at first, and not from
            // the upload itself.
            if (!waitFor([job] { return job->status() && job->status()->isFinished(); }, 15s)) {
                err() << "app-screenshots: the sample import did not finish\n";
            }
        }
        failures += save(window, out, QStringLiteral("admin-users-import-result")) ? 0 : 1;
        closeDialog(std::move(task));
    }
    {
        admin_enrollments::CourseEnrollmentsScreen page(*container, kRosterCourse, courseTitle, false);
        page.resize(kSizes.first());
        page.show();
        // An empty roster cannot be told from one still loading, so it too waits the full 10
        // seconds and is reported.
        if (!waitFor([&page] { return !page.rows().isEmpty(); }, 10s)) {
            err() << "app-screenshots: the roster did not load\n";
        }
        failures += save(page, out, QStringLiteral("admin-course-roster")) ? 0 : 1;
    }
    {
        admin_enrollments::CourseEnrollmentsScreen window(*container, kRosterCourse, courseTitle, false);
        window.resize(kSizes.first());
        window.show();
        test::processEventsFor(1000ms);
        auto task = admin_enrollments::showEnrollUserDialog(&window, *container, courseTitle);
        admin_enrollments::EnrollUserDialog *dialog = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // Here the route itself must be a top-level widget, and its dialog is then sought
            // among its children.
            if (auto *route = qobject_cast<AppModalRoute *>(widget); route && !route->isClosing() && !dialog) {
                dialog = route->findChild<admin_enrollments::EnrollUserDialog *>();
            }
        }
        // The wait also guards the pick below, because `first()` must not be called on an empty
        // list.
        if (!dialog || !waitFor([dialog] { return !dialog->found().isEmpty(); }, 10s)) {
            err() << "app-screenshots: the enrol dialog found no users\n";
        } else {
            dialog->pick(dialog->found().first());
        }
        failures += save(window, out, QStringLiteral("admin-enroll-dialog")) ? 0 : 1;
        closeDialog(std::move(task));
    }
    {
        admin_enrollments::CourseEnrollmentsScreen window(*container, kRosterCourse, courseTitle, false);
        window.resize(kSizes.first());
        window.show();
        test::processEventsFor(1000ms);
        // Gives the dialog a current expiry 20 days ahead, so it opens on access that has not yet
        // run out.
        const QDateTime current = QDateTime::currentDateTimeUtc().addDays(20);
        auto task = admin_enrollments::showAccessDurationDialog(&window, current, courseTitle);
        failures += save(window, out, QStringLiteral("admin-access-expiry-dialog")) ? 0 : 1;
        closeDialog(std::move(task));
    }
    {
        admin_devices::AdministratorDevicesScreen page(*container);
        page.resize(kSizes.first());
        page.show();
        // Without a user the page is still pictured, with nobody picked. With one, the wait lasts
        // until at least one device tile exists.
        if (user) {
            page.selectUser(*user);
            if (!waitFor([&page] { return !page.deviceTiles().isEmpty(); }, 10s)) {
                err() << "app-screenshots: the devices of the demo user did not load\n";
            }
        }
        failures += save(page, out, QStringLiteral("admin-devices")) ? 0 : 1;
    }
    // Zero means that every picture was written, not that every page finished loading.
    return failures;
}

} // namespace vardek::screenshots
