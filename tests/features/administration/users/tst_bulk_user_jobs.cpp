// The bulk import and export as the dialogs run them, against the fake on a manual clock: the
// upload limit (10,485,760 bytes pass, one more is refused unsent), a file gone after picking,
// the import's row errors and the list reload, failed readings ignored, polling that stops with
// the dialog, and the export's download opened only for https or loopback http.

#include "core/theme/app_theme.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/progress_ring.h"
#include "features/administration/people_fixture.h"
#include "features/administration/users/application/admin_users_providers.h"
#include "features/administration/users/application/bulk_user_jobs.h"
#include "features/administration/users/presentation/bulk_user_dialogs.h"
#include "core/async/clock_provider.h"
#include "support/await.h"
#include "support/user_workbook.h"
#include "support/open_dialogs.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_users;
using namespace std::chrono_literals;

namespace {

// Presses the button by its action, not by a mouse position: a button just shown may not have
// its final place yet (its layout runs later, the dialog may still be moving in), and a click at
// a stale position would land elsewhere.
void press(QWidget *root, const QString &label)
{
    AppButton *button = test::buttonLabelled(root, label);
    QVERIFY2(button, qPrintable(label));
    button->click();
}

} // namespace

class BulkUserJobsTest : public QObject {
    Q_OBJECT

    test::ManualClock clock_{QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC)};
    std::unique_ptr<test::PeopleFixture> f_;
    QTemporaryDir files_;

    QString fileOfSize(qint64 size)
    {
        const QString path = files_.filePath(QString("size-%1.xlsx").arg(size));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) {
            qFatal("cannot make the file");
        }
        return path;
    }

private Q_SLOTS:
    void init()
    {
        f_ = std::make_unique<test::PeopleFixture>(test::PeopleFixture::Options{.clock = &clock_, .platform = true});
    }
    void cleanup()
    {
        f_.reset();
    }

    void uploadLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("sent");
        QTest::newRow("10,485,760 bytes") << qint64(10'485'760) << true;
        QTest::newRow("10,485,761 bytes") << qint64(10'485'761) << false;
    }

    void uploadLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, sent);
        BulkImportJob job(f_->container());
        test::await(job.upload(fileOfSize(size)));
        QCOMPARE(f_->service().count("POST", "/users/bulk-import"), sent ? 1 : 0);
        if (!sent) {
            QCOMPARE(job.errorText(), importTooLargeMessage);
        } else {
            // The service read it and refused it: its message is shown, "Choose file" is offered again.
            QVERIFY(job.errorText().contains("not an .xlsx workbook"));
            QVERIFY(!job.isUploading());
        }
    }

    void aFileGoneAfterPicking()
    {
        BulkImportJob job(f_->container());
        test::await(job.upload(files_.filePath("gone.xlsx")));
        QCOMPARE(job.errorText(), importFileGoneMessage);
        QCOMPARE(f_->service().count("POST", "/users/bulk-import"), 0);
    }

    void importFollowsTheJobAndReloadsTheList()
    {
        auto subscription = f_->container().listen(adminUserListControllerProvider, [](auto, auto) {});
        QTRY_VERIFY(f_->container().read(adminUserListControllerProvider).isData());
        const int listReads = f_->service().count("GET", "/users");
        const QString path = files_.filePath("users.xlsx");
        QVERIFY(test::writeWorkbook(path, {"email", "firstName", "lastName"},
                                    {{"a@x.io", "A", "One"}, {"bad", "B", "Two"}, {"c@x.io", "C", ""}}));
        f_->people.failJobPolls(1);
        BulkImportJob job(f_->container());
        test::await(job.upload(path));
        QVERIFY(job.jobId());
        // The first reading failed and is ignored; the next comes 2 s later. The service counting
        // the reading is not enough: time moves on only once its answer has been handled.
        QTRY_COMPARE(f_->service().count("GET", "/users/bulk-import/:jobId"), 1);
        QTRY_VERIFY(!job.isReadingStatus());
        QVERIFY(!job.status());
        QVERIFY(job.isPolling());
        clock_.advance(2000ms);
        QTRY_VERIFY(job.status());
        QCOMPARE(job.status()->state, BulkJobState::processing);
        QCOMPARE(f_->service().count("GET", "/users"), listReads);
        clock_.advance(2000ms);
        QTRY_VERIFY(job.status()->isFinished());
        QCOMPARE(job.status()->result->successCount, 1);
        QCOMPARE(job.status()->result->errors.size(), 2);
        QTRY_COMPARE(f_->service().count("GET", "/users"), listReads + 1);
        QVERIFY(!job.isPolling());
    }

    void downloadAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("openable");
        QTest::newRow("https") << "https://files.halvora.example/u.xlsx" << true;
        QTest::newRow("loopback http") << "http://127.0.0.1:8080/downloads/u.xlsx" << true;
        QTest::newRow("localhost http") << "http://localhost/u.xlsx" << true;
        QTest::newRow("ipv6 loopback") << "http://[::1]:80/u.xlsx" << true;
        QTest::newRow("plain http elsewhere") << "http://files.example/u.xlsx" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("not an address") << "::::" << false;
    }

    void downloadAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, openable);
        QCOMPARE(isOpenableDownloadUrl(QUrl(url)), openable);
    }

    void exportDialogOpensTheWorkbookAndStopsWhenClosed()
    {
        QWidget window;
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto task = showBulkExportDialog(&window, f_->container(), QString("okafor"), std::nullopt);
        auto *route = window.findChild<AppModalRoute *>();
        QVERIFY(route);
        auto *state = route->findChild<QLabel *>("export-state");
        // The kit's ring before "Preparing export..." while the job prepares.
        auto *preparing = route->findChild<QWidget *>("export-preparing");
        QTRY_VERIFY(preparing && preparing->isVisible());
        QVERIFY(preparing->findChild<AppProgressRing *>());
        QCOMPARE(preparing->findChild<QLabel *>()->text(), QString("Preparing export..."));
        QTRY_COMPARE(f_->service().count("GET", "/users/bulk-export/:jobId"), 1);
        auto *job = route->findChild<BulkExportJob *>();
        QVERIFY(job);
        QTRY_VERIFY(!job->isReadingStatus());
        QCOMPARE(job->status()->state, BulkJobState::processing);
        clock_.advance(2000ms);
        QTRY_COMPARE(state->text(), QString("1 user(s) ready to download."));
        QVERIFY(!preparing->isVisible());
        // The dialog grows to hold the button: the whole of it shows.
        QTRY_VERIFY(test::isShownWhole(test::buttonLabelled(route, "Download .xlsx")));
        press(route, "Download .xlsx");
        QCOMPARE(f_->platform().urlLauncher->opened.size(), 1);
        QCOMPARE(f_->platform().urlLauncher->opened.first().host(), QString("127.0.0.1"));
        press(route, "Close");
        test::await(std::move(task));
        clock_.advance(10000ms);
        QCOMPARE(f_->service().count("GET", "/users/bulk-export/:jobId"), 2);
    }

    // A refused export says why in the error colour; nothing is read after it.
    void aRefusedExportIsShownAsAnError()
    {
        QWidget window;
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        f_->service().script("POST", "/users/bulk-export",
                             test::FakeProviderService::failure(503, "SERVICE_UNAVAILABLE", "Exports are paused."));
        auto task = showBulkExportDialog(&window, f_->container(), std::nullopt, std::nullopt);
        auto *route = window.findChild<AppModalRoute *>();
        QVERIFY(route);
        auto *state = route->findChild<QLabel *>("export-state");
        QTRY_COMPARE(state->text(), QString("Exports are paused."));
        QVERIFY(state->isVisible());
        QCOMPARE(state->palette().color(QPalette::WindowText), AppTheme::colorScheme().error);
        QVERIFY(!route->findChild<QWidget *>("export-preparing")->isVisible());
        QCOMPARE(f_->service().count("GET", "/users/bulk-export/:jobId"), 0);
        press(route, "Close");
        test::await(std::move(task));
    }

    void importDialogShowsRowErrors()
    {
        QWidget window;
        window.resize(1000, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString path = files_.filePath("rows.xlsx");
        QVERIFY(test::writeWorkbook(path, {"email", "firstName", "lastName"}, {{"x", "A", "B"}, {"ok@x.io", "O", "K"}}));
        f_->platform().filePicker->answerFiles({path});
        f_->service().script("POST", "/users/bulk-import", test::FakeResponse::fromRoute().withDelay(1000ms));
        auto task = showBulkImportDialog(&window, f_->container());
        auto *route = window.findChild<AppModalRoute *>();
        AppButton *choose = test::buttonLabelled(route, "Choose file");
        press(route, "Choose file");
        // While the file goes up: the ring before "Uploading...", and no second press.
        QTRY_VERIFY(choose->isBusy());
        QCOMPARE(choose->label(), QString("Uploading..."));
        QVERIFY(!choose->isEnabled());
        QTRY_COMPARE(f_->service().count("POST", "/users/bulk-import"), 1);
        clock_.advance(1000ms);
        QTRY_COMPARE(f_->service().count("GET", "/users/bulk-import/:jobId"), 1);
        auto *job = route->findChild<BulkImportJob *>();
        QVERIFY(job);
        QTRY_VERIFY(!job->isReadingStatus());
        // Processing: the ring before "Processing...".
        auto *processing = route->findChild<QWidget *>("import-processing");
        QTRY_VERIFY(processing && processing->isVisible() && processing->findChild<AppProgressRing *>());
        QCOMPARE(processing->findChild<QLabel *>()->text(), QString("Processing..."));
        clock_.advance(2000ms);
        auto *rows = route->findChild<QListWidget *>("import-row-errors");
        QTRY_COMPARE(rows->count(), 1);
        QCOMPARE(rows->item(0)->text(), QString("Row 2: \"x\" is not an e-mail address."));
        QVERIFY(route->findChild<QLabel *>("import-state")->text().startsWith("1 of 2 row(s) imported successfully."));
        press(route, "Close");
        test::await(std::move(task));
    }
};

QTEST_MAIN(BulkUserJobsTest)
#include "tst_bulk_user_jobs.moc"
