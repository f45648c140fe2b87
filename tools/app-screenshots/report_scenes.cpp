// The pictures of the Reports tab, each in a plain window, signed in as the demo administrator
// against the demo service (reports computed from the demo enrolments over 18 months): course
// progress, grades and enrolment, and the export dialog once its workbook is ready.

#include "report_scenes.h"

#include "core/device/device_providers.h"
#include "core/network/network_providers.h"
#include "core/storage/storage_providers.h"
#include "features/administration/reports/application/reports_page_controller.h"
#include "features/administration/reports/presentation/administrator_reports_screen.h"
#include "features/administration/reports/presentation/report_export_dialog.h"
#include "features/auth/application/auth_controller.h"
#include "scene_capture.h"
#include "scene_session.h"
#include "support/fake_device_info_source.h"
#include "support/memory_keychain.h"

#include <QLabel>

using namespace std::chrono_literals;

namespace vardek::screenshots {

// All pictures come from one page: the report kinds are selected on it in turn, then the export
// dialog is opened over it. The count goes up by one for each picture name that could not be
// written at either size.
int shootReportScenes(test::FakeProviderService &service, const test::FakeUser &administrator, const QString &appData,
                      const QDir &out)
{
    auto container = sceneContainer(service, appData);
    if (!signInForScene(*container, administrator.email, administrator.password)) {
        return 1;
    }
    int failures = 0;
    // Declared after the container, so it is destroyed first and does not outlive what it was
    // built on.
    admin_reports::AdministratorReportsScreen page(*container);
    page.show();
    auto settled = [&page] {
        test::processEventsFor(600ms);
        return !page.controller().isLoading();
    };
    const std::pair<admin_reports::ReportType, QString> kinds[] = {
        {admin_reports::ReportType::courseProgress, QStringLiteral("admin-reports-progress")},
        {admin_reports::ReportType::grades, QStringLiteral("admin-reports-grades")},
        {admin_reports::ReportType::enrollment, QStringLiteral("admin-reports-enrollment")}};
    for (const auto &[kind, name] : kinds) {
        page.controller().selectKind(kind);
        // A report still loading after ten seconds is named on the error stream, and its picture
        // is taken as it stands.
        if (!waitForScene([&page] { return !page.controller().isLoading(); }, 10s)) {
            sceneErrors() << "app-screenshots: the report " << name << " did not load\n";
        }
        failures += saveScene(page, out, name, settled) ? 0 : 1;
    }
    // The last saveScene() left the page at 700 × 900; the dialog is to open over the wide page.
    page.resize(kSceneSizes.first());
    auto task = admin_reports::showReportExportDialog(&page, *container, {}, admin_reports::ReportType::enrollment);
    const bool ready = waitForScene(
        [] {
            // The dialog is a window of its own, not a child of the page, so the search goes
            // through the top-level windows. It depends on the label's object name and its
            // wording; changing either one makes this wait run out after 15 seconds.
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *state = widget->findChild<QLabel *>(QStringLiteral("report-export-state"));
                    state && state->text().contains(QStringLiteral("ready to download"))) {
                    return true;
                }
            }
            return false;
        },
        15s);
    if (!ready) {
        sceneErrors() << "app-screenshots: the report export did not finish\n";
    }
    failures += saveScene(page, out, QStringLiteral("admin-report-export"), [] { test::processEventsFor(600ms); }) ? 0 : 1;
    // The task ends only once its dialog is closed, so this comes before the wait. A route that is
    // already closing is left alone.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *route = qobject_cast<AppModalRoute *>(widget); route && !route->isClosing()) {
            route->closeWith();
        }
    }
    try {
        // The dialog was given the page and the container, so it has to finish before both are
        // destroyed on return. An exception is printed here and the failure count is still
        // returned.
        test::await(std::move(task), 10s);
    } catch (const std::exception &error) {
        sceneErrors() << "app-screenshots: the export dialog did not close: " << error.what() << '\n';
    }
    return failures;
}

} // namespace vardek::screenshots
