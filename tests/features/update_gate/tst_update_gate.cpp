// The update gate against the fake service's GET "/app/config": what it shows for each answer,
// "Later" and its keychain entry, checks on returning to the foreground, older answers dropped,
// failures kept quiet, and the download link opened only when it is an https address.

#include "core/storage/secure_storage.h"
#include "core/system/first_frame_gate.h"
#include "features/update_gate/data/update_config_repository.h"
#include "features/update_gate/presentation/update_gate.h"
#include "features/update_gate/presentation/update_gate_views.h"
#include "platform/first_frame_hold.h"
#include "support/app_config_module.h"
#include "support/await.h"
#include "support/fake_url_launcher.h"
#include "support/test_app.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace vardek;
using namespace vardek::test;

// Needed for the answer column of failuresKeepTheDecision_data; it has to stand at global scope.
Q_DECLARE_METATYPE(vardek::test::FakeResponse)

namespace {

// Taken from the gate's own storage key, so entries and faults set by the tests hit the entry that
// the gate uses.
const QString kDismissedKey = dismissedUpdateBuildKey.text();
const QString kLink = QStringLiteral("https://downloads.halvora.example/vardek/macos/latest");
// The build that is running in nearly all tests; the others are given relative to it, so kBuild +
// 1 is 11.
constexpr int kBuild = 10;

// Only a null link leaves the field out. An empty text or one of spaces is still sent, which lets
// a row tell a missing link from a blank one.
QJsonObject configWith(int minSupported, int latest, const QString &link = kLink)
{
    QJsonObject data{{QStringLiteral("minSupportedBuild"), minSupported}, {QStringLiteral("latestBuild"), latest}};
    if (!link.isNull()) {
        data.insert(QStringLiteral("macosDownloadUrl"), link);
    }
    return data;
}

// What the gate shows: "app", "bar" (above the app), or "required".
// The bar and the screen exist once they have been shown.
QString shown(const AppUpdateGate &gate)
{
    // Visibility is asked relative to the gate, so the answer is right even while the gate itself
    // has not been shown, as in many tests here. The pointer is checked first because the view may
    // not exist yet.
    if (gate.requiredScreen() && gate.requiredScreen()->isVisibleTo(&gate)) {
        // The blocking screen must replace the app. If the child is still visible, the odd text
        // matches no expected value and names the problem in the failure message.
        return gate.child()->isVisibleTo(&gate) ? QStringLiteral("required over the app?") : QStringLiteral("required");
    }
    return gate.availableBar() && gate.availableBar()->isVisibleTo(&gate) ? QStringLiteral("bar") : QStringLiteral("app");
}

// Whether the visible view offers "Update".
bool offersUpdate(const AppUpdateGate &gate)
{
    return (gate.requiredScreen() && gate.requiredScreen()->updateButton()->isVisibleTo(&gate))
           || (gate.availableBar() && gate.availableBar()->updateButton()->isVisibleTo(&gate));
}

// The order of the members matters: appConfig is taken from app's service, so app must be built
// first, and gate stands last so that it is destroyed before the app whose api and storage it was
// given.
struct Fixture {
    TestApp app;
    AppConfigModule &appConfig = app.service.addModule<AppConfigModule>();
    // Shared with the gate, so a test can still read which links were opened.
    std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
    std::unique_ptr<AppUpdateGate> gate;

    // Makes the gate (which starts its first check) around a stand-in for the app.
    AppUpdateGate &open(int build = kBuild)
    {
        gate = std::make_unique<AppUpdateGate>(app.api, app.storage, new QLabel(QStringLiteral("the app")),
                                               AppUpdateGate::Options{.buildNumber = build, .urlLauncher = launcher});
        gate->resize(800, 600);
        return *gate;
    }
    // Makes the gate and waits until it has applied an answer (or given up).
    AppUpdateGate &openSettled(int build = kBuild)
    {
        open(build);
        // Checks run one after the other through the keychain, so the first is done as well.
        vardek::test::await(gate->check());
        return *gate;
    }
    int configRequests() const { return app.service.count("GET", QStringLiteral("/app/config")); }
};

} // namespace

class UpdateGateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whatTheGateShows_data()
    {
        // Holds any JSON value and not just an object, because some rows answer with a list or a
        // text.
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<int>("build");
        QTest::addColumn<QString>("storedDismissed"); // null: none
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("update");
        // The latest build is 10 and so is the running one; only a greater number counts as newer.
        QTest::newRow("same build: the app alone") << QJsonValue(configWith(1, kBuild)) << kBuild << QString() << "app"
                                                   << false;
        QTest::newRow("newer build: the bar") << QJsonValue(configWith(1, kBuild + 1)) << kBuild << QString() << "bar"
                                              << true;
        QTest::newRow("newer build without a link: Later only")
            << QJsonValue(configWith(1, kBuild + 1, QString())) << kBuild << QString() << "bar" << false;
        // The field is present here, but a link that is blank once trimmed counts as none.
        QTest::newRow("link of spaces only: Later only")
            << QJsonValue(configWith(1, kBuild + 1, QStringLiteral("   "))) << kBuild << QString() << "bar" << false;
        QTest::newRow("that build was dismissed in an earlier run")
            << QJsonValue(configWith(1, kBuild + 1)) << kBuild << QString::number(kBuild + 1) << "app" << false;
        // 11 was dismissed and 12 is now the latest: a dismissal covers the build it was made for,
        // not later ones.
        QTest::newRow("an older build was dismissed")
            << QJsonValue(configWith(1, kBuild + 2)) << kBuild << QString::number(kBuild + 1) << "bar" << true;
        QTest::newRow("unreadable dismissed build reads as none")
            << QJsonValue(configWith(1, kBuild + 1)) << kBuild << QStringLiteral("eleven") << "bar" << true;
        // The limit itself is still supported: build 10 with a minimum of 10 passes, and a minimum
        // of 11 blocks in the next row.
        QTest::newRow("minimum equal to the build") << QJsonValue(configWith(kBuild, kBuild)) << kBuild << QString()
                                                    << "app" << false;
        QTest::newRow("minimum above the build: blocked") << QJsonValue(configWith(kBuild + 1, kBuild + 1)) << kBuild
                                                          << QString() << "required" << true;
        QTest::newRow("blocked without a link: no button")
            << QJsonValue(configWith(kBuild + 1, kBuild + 1, QString())) << kBuild << QString() << "required" << false;
        // Both conditions hold here, 10 being below the minimum of 11 and the latest of 15. The
        // blocking screen wins and no bar appears.
        QTest::newRow("below minimum and latest: only the screen")
            << QJsonValue(configWith(kBuild + 1, kBuild + 5)) << kBuild << QString() << "required" << true;
        // With a minimum of 50, any comparison would block build 0, so this row shows that it is
        // left out before comparing.
        QTest::newRow("build 0 is never gated") << QJsonValue(configWith(50, 60)) << 0 << QString() << "app" << false;
        // The fraction is cut off. Rounded up to 13, it would show the bar to build 12.
        QTest::newRow("latest 12.9 reads as 12") << QJsonValue(QJsonObject{{"latestBuild", 12.9}}) << 12 << QString()
                                                 << "app" << false;
        // The list contains a config that would block build 10 if the gate looked inside it.
        QTest::newRow("a list changes nothing") << QJsonValue(QJsonArray({configWith(50, 60)})) << kBuild << QString()
                                                << "app" << false;
        QTest::newRow("a text changes nothing") << QJsonValue(QStringLiteral("update!")) << kBuild << QString()
                                                << "app" << false;
        // The newer build is still announced; only the button is missing.
        QTest::newRow("an http link is never offered")
            << QJsonValue(configWith(1, kBuild + 1, QStringLiteral("http://downloads.halvora.example/latest"))) << kBuild
            << QString() << "bar" << false;
    }
    void whatTheGateShows()
    {
        QFETCH(QJsonValue, data);
        QFETCH(int, build);
        QFETCH(QString, storedDismissed);
        Fixture f;
        // Answer and keychain entry are set before the gate is made, because its first check
        // starts at creation.
        f.appConfig.setConfig(data);
        // A null text means no entry at all, unlike an entry that cannot be read as a number.
        if (!storedDismissed.isNull()) {
            f.app.keychain->entries().insert(kDismissedKey, storedDismissed);
        }
        AppUpdateGate &gate = f.openSettled(build);
        QTEST(shown(gate), "expected");
        QTEST(offersUpdate(gate), "update");
        // A gate that lets the app through has built neither view (the window's first frame
        // waits for none of their text).
        QFETCH(QString, expected);
        if (expected == QLatin1String("app")) {
            QVERIFY(!gate.availableBar());
            QVERIFY(!gate.requiredScreen());
        }
    }

    void checksAtCreationWithoutAToken()
    {
        Fixture f;
        // Stored so that there is a token that could be sent; without a session the missing header
        // below would prove nothing.
        f.app.storeSession(f.app.student());
        f.appConfig.setConfig(configWith(1, kBuild + 1));
        AppUpdateGate &gate = f.open();
        // The event loop has not run since the gate was made, so no answer can have been applied:
        // until then the app is shown.
        QCOMPARE(shown(gate), QStringLiteral("app"));
        QTRY_COMPARE(shown(gate), QStringLiteral("bar"));
        QCOMPARE(f.configRequests(), 1);
        QVERIFY(!f.app.service.last("GET", QStringLiteral("/app/config"))->hasHeader("Authorization"));
        QCOMPARE(gate.updateLink(), std::optional(kLink));
        QCOMPARE(gate.latestBuild(), std::optional(kBuild + 1));
    }

    void theStartUpCheckWaitsForTheFirstFrame()
    {
        Fixture f;
        f.appConfig.setConfig(configWith(1, kBuild + 1));
        QWidget window;
        window.resize(400, 300);
        // Must come before open(), which starts the check. The limit of a minute is far longer
        // than this test waits, so it is the painting of the window that lets the check go.
        holdUntilPainted(window, std::chrono::minutes(1));
        AppUpdateGate &gate = f.open();
        // Gives a check that does not wait the chance to send its request, so the zero below means
        // something.
        QCoreApplication::processEvents();
        QCOMPARE(f.configRequests(), 0);

        window.show();

        QTRY_COMPARE(shown(gate), QStringLiteral("bar"));
        QCOMPARE(f.configRequests(), 1);
    }

    void laterHidesTheBarAtOnceAndRemembersTheBuild()
    {
        Fixture f;
        f.appConfig.setConfig(configWith(1, kBuild + 1));
        AppUpdateGate &gate = f.openSettled();
        gate.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gate));
        QCOMPARE(shown(gate), QStringLiteral("bar"));

        // The write is held back so that the test can look at the moment between the click and the
        // stored entry.
        f.app.keychain->hang(MemoryKeychainBackend::Operation::write, kDismissedKey);
        QTest::mouseClick(gate.availableBar()->laterButton(), Qt::LeftButton);
        // Gone before the keychain has answered.
        QCOMPARE(shown(gate), QStringLiteral("app"));
        // The write has been started but not finished, so the entry must still be missing. It
        // appears, as "11", once the call is released.
        QTRY_COMPARE(f.app.keychain->hungCalls(), 1);
        QVERIFY(!f.app.keychain->entries().contains(kDismissedKey));
        f.app.keychain->releaseHung();
        QTRY_COMPARE(f.app.keychain->entries().value(kDismissedKey), QString::number(kBuild + 1));

        // A check of the same answer keeps it away.
        vardek::test::await(gate.check());
        QCOMPARE(shown(gate), QStringLiteral("app"));
        // A still newer build brings it back.
        f.appConfig.setConfig(configWith(1, kBuild + 2));
        // 12 is above the dismissed 11, so the bar may show again.
        vardek::test::await(gate.check());
        QCOMPARE(shown(gate), QStringLiteral("bar"));
    }

    void dismissalOutlivesAFailedKeychainWrite()
    {
        Fixture f;
        f.appConfig.setConfig(configWith(1, kBuild + 1));
        AppUpdateGate &gate = f.openSettled();
        gate.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gate));
        // Only writing fails; reading still works and finds no entry. It is set after the gate has
        // settled, so it concerns just the click on "Later".
        f.app.keychain->failAlways(MemoryKeychainBackend::Operation::write, kDismissedKey);
        QTest::mouseClick(gate.availableBar()->laterButton(), Qt::LeftButton);
        // Known right after the click, before the event loop has had time to learn how the write
        // ended.
        QCOMPARE(gate.dismissedBuild(), std::optional(kBuild + 1));
        vardek::test::await(gate.check());
        QVERIFY(!f.app.keychain->entries().contains(kDismissedKey));
        // The build dismissed in this run wins over the (missing) stored one.
        QCOMPARE(shown(gate), QStringLiteral("app"));
    }

    void newerCheckWinsOverAnOlderAnswer()
    {
        Fixture f;
        f.appConfig.setConfig(configWith(1, kBuild + 1));
        // The first check has its answer but waits for the keychain.
        f.app.keychain->hang(MemoryKeychainBackend::Operation::read, kDismissedKey);
        AppUpdateGate &gate = f.open();
        // One hung read means the first check already has its answer, so the config set below can
        // only reach the second check.
        QTRY_COMPARE(f.app.keychain->hungCalls(), 1);
        QCOMPARE(f.configRequests(), 1);

        // Meanwhile the service now blocks this build, and a second check starts.
        f.appConfig.setConfig(configWith(kBuild + 1, kBuild + 1));
        // The first check has not applied its answer yet, so if it did so later the spy would
        // count that as well.
        QSignalSpy changes(&gate, &AppUpdateGate::stateChanged);
        auto second = gate.check();
        // The second request goes out while the first check is still waiting for the keychain;
        // requests do not queue behind it.
        QTRY_COMPARE(f.configRequests(), 2);
        // The fault is lifted before the held read is released. In the other order, the second
        // check's own read could hang too and the await below would not end.
        f.app.keychain->clearFaults();
        f.app.keychain->releaseHung();
        vardek::test::await(std::move(second));

        // Only the newer answer applied: the older one (a bar) never showed.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(shown(gate), QStringLiteral("required"));
    }

    void failuresKeepTheDecision_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        // The rows fail at different stages: no answer, an error status, a good status with a body
        // that is not JSON, and valid JSON of the wrong shape.
        QTest::newRow("no answer") << FakeResponse::drop();
        QTest::newRow("service error") << FakeProviderService::failure(500, "INTERNAL_SERVER_ERROR", "Down.");
        QTest::newRow("not JSON") << FakeResponse::text(200, "<html>maintenance</html>", "text/html");
        QTest::newRow("a list") << FakeProviderService::ok(QJsonArray{1, 2});
    }
    void failuresKeepTheDecision()
    {
        QFETCH(FakeResponse, answer);
        Fixture f;
        // Starts from the bar and not from the plain app, so a failed check that reset the gate
        // would be noticed.
        f.appConfig.setConfig(configWith(1, kBuild + 1));
        AppUpdateGate &gate = f.openSettled();
        QCOMPARE(shown(gate), QStringLiteral("bar"));
        // Applies to every later request, so a repeated attempt would meet the same failure.
        f.app.service.scriptForever("GET", QStringLiteral("/app/config"), answer);
        // Made after the gate has settled, so the change that first brought up the bar is not
        // counted.
        QSignalSpy changes(&gate, &AppUpdateGate::stateChanged);
        vardek::test::await(gate.check());
        QCOMPARE(shown(gate), QStringLiteral("bar"));
        QCOMPARE(changes.count(), 0);
    }

    // Here no earlier decision exists to be kept: without any answer the gate must not block the
    // app.
    void startUpFailureLetsTheAppThrough()
    {
        Fixture f;
        f.app.service.scriptForever("GET", QStringLiteral("/app/config"), FakeResponse::drop());
        AppUpdateGate &gate = f.openSettled();
        QCOMPARE(shown(gate), QStringLiteral("app"));
    }

    void checksAgainOnReturningToTheForeground()
    {
        Fixture f;
        f.appConfig.setConfig(configWith(1, kBuild));
        AppUpdateGate &gate = f.openSettled();
        // The app comes to the foreground (at start-up this only arms the gate).
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        vardek::test::processEventsFor(std::chrono::milliseconds(50));
        // Taken after the short wait, so a request from the gate's start or from this first
        // activation does not count as one from the return.
        const int before = f.configRequests();

        f.appConfig.setConfig(configWith(kBuild + 1, kBuild + 1));
        // Leaving the foreground must not cause a check; only coming back does, with exactly one
        // request.
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
        vardek::test::processEventsFor(std::chrono::milliseconds(50));
        QCOMPARE(f.configRequests(), before);
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        QTRY_COMPARE(shown(gate), QStringLiteral("required"));
        QCOMPARE(f.configRequests(), before + 1);

        // No way past the screen but a later check that no longer finds the build too old.
        f.appConfig.setConfig(configWith(kBuild, kBuild));
        // The way out goes through the same pair of changes: the return starts a check, and the
        // minimum of 10 no longer blocks build 10.
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        QTRY_COMPARE(shown(gate), QStringLiteral("app"));
    }

    void updateOpensOnlyHttpsLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << kLink << true;
        // The spaces around the link are removed before it is judged and opened, so the launcher
        // gets exactly kLink.
        QTest::newRow("https, trimmed") << "  " + kLink + "  " << true;
        QTest::newRow("http") << "http://downloads.halvora.example/latest" << false;
        QTest::newRow("local file") << "file:///tmp/installer.sh" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("no scheme") << "downloads.halvora.example/latest" << false;
    }
    void updateOpensOnlyHttpsLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        // Both views have their own button, so each link is tried on the bar and on the blocking
        // screen, with a new fixture each time.
        for (const bool blocking : {false, true}) {
            Fixture f;
            f.appConfig.setConfig(blocking ? configWith(kBuild + 1, kBuild + 1, link) : configWith(1, kBuild + 1, link));
            AppUpdateGate &gate = f.openSettled();
            gate.show();
            QVERIFY(QTest::qWaitForWindowExposed(&gate));
            QPushButton *update = blocking ? gate.requiredScreen()->updateButton() : gate.availableBar()->updateButton();
            // isVisible is enough here because the gate is really on screen, which the mouse click
            // needs as well.
            QCOMPARE(update->isVisible(), opens);
            if (opens) {
                QTest::mouseClick(update, Qt::LeftButton);
                QCOMPARE(f.launcher->opened, QList<QUrl>{QUrl(kLink)});
            } else {
                // Even asked directly, the gate hands nothing to the system.
                Q_EMIT update->clicked();
                QVERIFY(f.launcher->opened.isEmpty());
            }
        }
    }

    // Destroys the gate while its check is waiting for the keychain, then lets the check go on.
    // Nothing is compared after the release: the test passes if the process survives the resumed
    // check.
    void closingTheGateDuringACheckIsSafe()
    {
        Fixture f;
        // A blocking answer gives the resumed check a change to apply, which would touch the views
        // of a gate that is gone.
        f.appConfig.setConfig(configWith(kBuild + 1, kBuild + 1));
        f.app.keychain->hang(MemoryKeychainBackend::Operation::read, kDismissedKey);
        f.open();
        QTRY_COMPARE(f.app.keychain->hungCalls(), 1);
        // Has to come before releaseHung; the other way round, the check could finish while the
        // gate still exists.
        f.gate.reset();
        f.app.keychain->releaseHung();
        // Runs the event loop, so the released read can resume its check before the fixture is
        // taken down.
        vardek::test::processEventsFor(std::chrono::milliseconds(50));
    }
};

QTEST_MAIN(UpdateGateTest)
#include "tst_update_gate.moc"
