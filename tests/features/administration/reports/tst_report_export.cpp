// The export of a report on a manual clock against the fake: one job per dialog, its state read at
// once and every 2 s while it is processing and never after the dialog closed (nor at all when it
// closed before the job id came), what the dialog shows for each outcome, and "Download .xlsx"
// opening only https or loopback http addresses.

#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "features/administration/reports/application/report_export_job.h"
#include "features/administration/reports/presentation/report_export_dialog.h"
#include "features/administration/reports/reports_fixture.h"
#include "support/await.h"
#include "support/fake_platform_services.h"
#include "support/open_dialogs.h"

#include <QLabel>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_reports;
using namespace std::chrono_literals;

namespace {

// Requests are counted under the route's pattern, with :jobId left as it is, so a test can count
// readings without knowing which id the job got.
const QString readingPath = QStringLiteral("/reports/grades/export/:jobId");
const QString enqueuePath = QStringLiteral("/reports/grades/export");

// Gives null both when no button has the label and when the button exists but is hidden. The tests
// can therefore use it to ask whether the user could press "Download .xlsx" at all.
AppButton *visibleButton(QWidget *root, const QString &label)
{
    for (AppButton *button : root->findChildren<AppButton *>()) {
        if (button->label() == label && button->isVisible()) {
            return button;
        }
    }
    return nullptr;
}

} // namespace

class ReportExportTest : public QObject {
    Q_OBJECT

    test::ManualClock clock_{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    std::unique_ptr<test::FakePlatformServices> platform_;
    std::unique_ptr<test::ReportsFixture> f_;
    std::unique_ptr<QWidget> window_;

    // The caller owns the task, because the dialog's coroutine must stay alive while the test
    // works with it. A QCoro task runs at once up to its first suspension, so the route can be
    // looked up right after emplace; the result is null if none was created.
    AppModalRoute *openDialog(std::optional<QCoro::Task<>> &task, ReportFilters filters = {})
    {
        task.emplace(showReportExportDialog(window_.get(), f_->container(), filters, ReportType::grades));
        return window_->findChild<AppModalRoute *>();
    }

    // Awaiting the task after the click means the dialog's coroutine has ended by the time this
    // returns, so whatever a test checks next happens after closing. The task is moved out and
    // can't be awaited again.
    void close(AppModalRoute *route, std::optional<QCoro::Task<>> &task)
    {
        AppButton *button = visibleButton(route, "Close");
        QVERIFY(button);
        button->click();
        test::await(std::move(*task));
    }

private Q_SLOTS:
    // Runs before each test function and each data row, so request counts and the launcher's list
    // start empty. The clock is not rebuilt and keeps the time earlier tests moved it to, which is
    // why the tests only advance it by durations.
    void init()
    {
        platform_ = std::make_unique<test::FakePlatformServices>();
        f_ = std::make_unique<test::ReportsFixture>(&clock_);
        window_ = std::make_unique<QWidget>();
        window_->resize(1000, 700);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup()
    {
        // Torn down in reverse order of creation: the window's dialogs use the fixture's
        // container, and the app inside the fixture is set up while the platform fakes exist.
        window_.reset();
        f_.reset();
        platform_.reset();
    }

    void pollsAtOnceThenEveryTwoSecondsUntilClosed()
    {
        f_->reports.setExportPollsUntilDone(-1); // stuck in "processing"
        std::optional<QCoro::Task<>> task;
        AppModalRoute *route = openDialog(task, {.courseId = "c 1"});
        QVERIFY(route);
        auto *job = route->findChild<ReportExportJob *>();
        QVERIFY(job);
        // The first reading follows the job id without waiting for the clock.
        QTRY_COMPARE(f_->service().count("GET", readingPath), 1);
        // The request is counted before its answer has been handled. The clock may only move once
        // the reading is over, or the steps below would not be measured from a settled state.
        QTRY_VERIFY(!job->isReadingStatus());
        QCOMPARE(job->status()->state, admin_users::BulkJobState::processing);
        // For reading 2 the count is still 1 after 1999 ms and becomes 2 once the last millisecond
        // completes the interval. The loop ends with 4 readings, 6 s after the first.
        for (int reading = 2; reading <= 4; ++reading) {
            clock_.advance(1999ms);
            QCOMPARE(f_->service().count("GET", readingPath), reading - 1);
            clock_.advance(1ms);
            QTRY_COMPARE(f_->service().count("GET", readingPath), reading);
            QTRY_VERIFY(!job->isReadingStatus());
        }
        close(route, task);
        // Long enough for ten more intervals, so a timer that survived the dialog would push the
        // count past 4.
        clock_.advance(20s);
        QCOMPARE(f_->service().count("GET", readingPath), 4);
        QCOMPARE(f_->service().count("POST", enqueuePath), 1);
    }

    void closedBeforeTheJobIdLeavesNoTimer()
    {
        // The delay runs on the manual clock, so the answer is held back until the test advances
        // it by 3 s.
        f_->service().script("POST", enqueuePath, test::FakeResponse::fromRoute().withDelay(3s));
        std::optional<QCoro::Task<>> task;
        AppModalRoute *route = openDialog(task);
        // The enqueue request has to reach the service before the dialog closes; otherwise the
        // test would not cover a job id that arrives late.
        QTRY_COMPARE(f_->service().server().requests().size() > 0, true);
        close(route, task);
        clock_.advance(3s); // the job id arrives now, for a dialog that is gone
        QTRY_COMPARE(f_->reports.exportJobCount(), 1);
        // No timer was started for it: no tick ever reads the job.
        clock_.advance(2s);
        // The 2 s before this cover a first tick, and these 10 s cover any later ones.
        clock_.advance(10s);
        QCOMPARE(f_->service().count("GET", readingPath), 0);
    }

    void outcomes_data()
    {
        QTest::addColumn<int>("knob"); // 0 completed, 1 completed without address, 2 failed, 3 enqueue refused
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("download");
        QTest::newRow("completed") << 0 << "12 row(s) ready to download." << true;
        QTest::newRow("no download address") << 1 << "12 row(s) ready to download." << false;
        QTest::newRow("failed") << 2 << "The export job failed. Please try again." << false;
        QTest::newRow("enqueue refused") << 3 << "The report service is busy." << false;
    }

    void outcomes()
    {
        QFETCH(int, knob);
        QFETCH(QString, text);
        QFETCH(bool, download);
        // With 0 the first reading already finds the job finished, so no row has to advance the
        // clock.
        f_->reports.setExportPollsUntilDone(0);
        // Seven quiz rows here and five assignment rows below add up to the 12 in the expected
        // text.
        f_->reports.setQuizRows(test::ReportsModule::quizRows(7));
        f_->reports.setAssignmentRows(test::ReportsModule::assignmentRows(5));
        f_->reports.setExportWithoutDownload(knob == 1);
        f_->reports.setExportFails(knob == 2);
        // The dialog is expected to show the service's own message, so the text in this failure
        // must match the one in the data row.
        if (knob == 3) {
            f_->service().script("POST", enqueuePath,
                                 test::FakeProviderService::failure(503, "SERVICE_UNAVAILABLE", "The report service is busy."));
        }
        std::optional<QCoro::Task<>> task;
        AppModalRoute *route = openDialog(task);
        // The title is marked up; the angle brackets around the text check that it fills its
        // element with nothing before or after it.
        QVERIFY(route->findChild<AppDialogFrame *>()->titleLabel()->text().contains(">Export Grades report<"));
        auto *state = route->findChild<QLabel *>("report-export-state");
        QTRY_COMPARE(state->text(), text);
        QCOMPARE(visibleButton(route, "Download .xlsx") != nullptr, download);
        if (download) {
            // The dialog grows to hold it: the whole button shows, not a sliver of it.
            QTRY_VERIFY(test::isShownWhole(visibleButton(route, "Download .xlsx")));
        }
        // A refused enqueue yields no job id, so there is nothing to read.
        if (knob == 3) {
            QCOMPARE(f_->service().count("GET", readingPath), 0);
        }
        close(route, task);
    }

    void downloadOpensOnlySafeAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://files.halvora.example/r/1.xlsx" << true;
        QTest::newRow("loopback http") << "" << true; // the fake's own address
        QTest::newRow("http elsewhere") << "http://files.halvora.example/r/1.xlsx" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
    }

    void downloadOpensOnlySafeAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        f_->reports.setExportPollsUntilDone(0);
        // An empty address leaves the fake's download address in place, which is what the loopback
        // row needs.
        if (!address.isEmpty()) {
            f_->reports.setExportDownloadUrl(address);
        }
        std::optional<QCoro::Task<>> task;
        AppModalRoute *route = openDialog(task);
        QTRY_VERIFY(visibleButton(route, "Download .xlsx"));
        visibleButton(route, "Download .xlsx")->click();
        auto *error = route->findChild<QLabel *>("report-export-download-error");
        // Checked without waiting: the click itself must have reached the launcher or shown the
        // error by the time it returns.
        QCOMPARE(platform_->urlLauncher->opened.size(), opened ? 1 : 0);
        QCOMPARE(error->isVisible(), !opened);
        if (opened) {
            // The dialog stays open and the button works again.
            visibleButton(route, "Download .xlsx")->click();
            QCOMPARE(platform_->urlLauncher->opened.size(), 2);
        } else {
            QCOMPARE(error->text(), admin_users::unsafeDownloadMessage);
        }
        close(route, task);
    }

    void theWorkbookHoldsTheReport()
    {
        f_->reports.setExportPollsUntilDone(0);
        f_->reports.setCourseRows(test::ReportsModule::courseRows(3));
        // Drives the job directly, without a dialog, to check the file the fake wrote rather than
        // what is displayed.
        ReportExportJob job(f_->container(), ReportType::courseProgress, {});
        test::await(job.start());
        // The end of start() is not taken as the end of the job. The status may still be unset at
        // this point, so it is tested before it is read.
        QTRY_VERIFY(job.status() && job.status()->isFinished());
        QCOMPARE(job.status()->result->rowCount, 3);
        QFile file(f_->reports.lastExportFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(2) == "PK"); // a real workbook (zip)
    }
};

QTEST_MAIN(ReportExportTest)
#include "tst_report_export.moc"
