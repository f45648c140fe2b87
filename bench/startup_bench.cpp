// startup_bench: how fast the program shows its first frame and how much memory it holds once a
// student is signed in, beside a bare Qt Widgets window (startup_floor) as the floor.
//
//   - First frame: the real program (halvora-vardek of this build tree) is started N times with
//     VARDEK_REPORT_FIRST_FRAME set and reports the milliseconds from its process start to its
//     window's first painted frame; the floor program does the same. A signed-out start shows the
//     splash page first (the sign-in page follows after the splash hold).
//   - Memory after sign-in: the product has no way to sign in without a person typing, and gets
//     none for this benchmark. Instead this program starts itself as a child that composes the
//     host's start-up steps (platform services, channels, media engine, main window, the library's
//     entry) around a container whose client talks to the demo service, signs the demo student in
//     through the session owner, waits until the router shows "/home" and a little longer for the
//     shell to load, and reports its resident memory (VmRSS). The floor reports its own after the
//     same wait.
//   - The demo service runs inside this process on 127.0.0.1. The program reaches it only when
//     this build's service address is a loopback origin (cmake -DVARDEK_API_ORIGIN=
//     http://127.0.0.1:PORT); its first frame does not wait for the service either way.
//   - Children run offscreen with throwaway application-data folders. The keychain: when
//     dbus-daemon and gnome-keyring-daemon are installed, this program runs itself inside
//     scripts/private-keyring-session (a private bus with an empty, throwaway keyring, gone when
//     the benchmark ends); otherwise the children get a bus address that leads nowhere, so keychain
//     reads fail and the program starts signed out. The user's own keychain is never reached. The
//     signed-in child keeps its session in memory, so the keyring stays empty and every program
//     run starts signed out.
//
// Usage: startup_bench [--runs N] [--breakdown]   (default 10; --breakdown prints the signed-in
// memory of the last run by mapping). Prints medians, maxima and the goals:
// first frame at most 300 ms and at most 1.5 times the floor, memory after sign-in at most 80 MB
// with neither the web engine nor the media library (libmpv) mapped. Exits with 1 when a goal is
// missed and 2 when a measurement could not be taken.

#include "app/app_router.h"
#include "app/entry.h"
#include "core/config/build_config.h"
#include "core/network/network_providers.h"
#include "core/router/app_routes.h"
#include "core/router/router.h"
#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_controller.h"
#include "core/system/desktop_notifier.h"
#include "platform/first_frame_report.h"
#include "platform/host_startup.h"
#include "platform/host_session.h"
#include "support/await.h"
#include "support/demo_data.h"
#include "support/memory_keychain.h"
#include "support/process_probe.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace vardek;
using namespace std::chrono_literals;

namespace {

constexpr char kKeyringVariable[] = "VARDEK_BENCH_KEYRING"; // "private" or "none", set by this program
constexpr char kSignedInChildOption[] = "--signed-in-child";
// How long the signed-in child (and the floor) wait after reaching their state before measuring:
// the student shell builds its first tab and loads its data in that time.
constexpr auto kSettle = 1500ms;
constexpr auto kChildLimit = 30s;

constexpr qint64 kFirstFrameGoalMs = 300;
constexpr double kFloorRatioGoal = 1.5;
constexpr qint64 kResidentGoalKb = 80 * 1024;

// ---- The signed-in child --------------------------------------------------------------------

int fail(const char *what)
{
    std::fprintf(stderr, "startup_bench (signed-in child): %s\n", what);
    return 1;
}

// Resident memory by mapping (a library, the heap, anonymous memory), largest first, as
// "breakdown <kB> <name>" lines.
void printBreakdown()
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) {
        return;
    }
    QHash<QString, qint64> byName;
    QString current;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 5 && words.at(0).contains('-') && !line.startsWith("Rss")) {
            const QString name = words.size() >= 6 ? QString::fromLocal8Bit(words.at(5)) : QString();
            current = name.isEmpty() ? QStringLiteral("[anonymous]") : QFileInfo(name).fileName().isEmpty() ? name : QFileInfo(name).fileName();
        } else if (line.startsWith("Rss:")) {
            byName[current] += words.value(1).toLongLong();
        }
    }
    QList<std::pair<qint64, QString>> sorted;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        sorted.append({it.value(), it.key()});
    }
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[kilobytes, name] : sorted) {
        std::printf("breakdown %lld %s\n", static_cast<long long>(kilobytes), qPrintable(name));
    }
}

int runSignedInChild(int argc, char *argv[], const QUrl &apiBaseUrl)
{
    QApplication application(argc, argv);
    // The host's steps, as the program runs them (app/program.cpp).
    launch::nameApplication(application);
    const HostSession session;

    // The only difference from the program: the client talks to the demo service, and the session
    // lives in memory.
    state::Container container;
    const auto storage = std::make_shared<SecureStorage>(std::make_shared<test::MemoryKeychainBackend>());
    ApiClient::Options apiOptions;
    apiOptions.baseUrl = apiBaseUrl;
    container.overrideWithValue(secureStorageProvider, storage);
    container.overrideWithValue(apiClientProvider, std::make_shared<ApiClient>(storage, apiOptions));

    QMainWindow window;
    launch::frameMainWindow(window);
    app::start(window, container);
    enforceMinimumContentSize(window);
    window.show();

    std::optional<demo::DemoAccount> student;
    for (const demo::DemoAccount &account : demo::demoAccounts()) {
        if (!student && account.user.roles.contains(QStringLiteral("Student"))) {
            student = account;
        }
    }
    if (!student) {
        return fail("the demo data has no student");
    }
    try {
        QDeadlineTimer restored(kChildLimit);
        while (container.read(auth::authControllerProvider).isLoading()) {
            if (restored.hasExpired()) {
                return fail("the session restore did not end");
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        }
        auto &auth = state::notifierOf(container, auth::authControllerProvider);
        test::await(auth.login(student->user.email, student->user.password), kChildLimit);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "startup_bench (signed-in child): sign-in failed: %s\n", error.what());
        return 1;
    }

    const auto router = container.read(app::appRouterProvider);
    QDeadlineTimer atHome(kChildLimit);
    while (router->currentLocation().path != routes::home) {
        if (atHome.hasExpired()) {
            std::fprintf(stderr, "startup_bench (signed-in child): stayed at %s\n",
                         qPrintable(router->currentLocation().toString()));
            return 1;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    test::processEventsFor(kSettle);

    std::printf("rss-kb %lld\n", static_cast<long long>(test::residentKilobytes().value_or(-1)));
    std::printf("web-engine %s\n", test::mapsFile(0, "libQt6WebEngineCore").value_or(true) ? "mapped" : "absent");
    std::printf("media-library %s\n", test::mapsFile(0, "libmpv").value_or(true) ? "mapped" : "absent");
    printBreakdown();
    std::fflush(stdout);
    return 0;
}

// ---- The benchmark --------------------------------------------------------------------------

struct ChildReport {
    // From the launch to the first frame's report, in microseconds.
    std::optional<qint64> firstFrameUs;
    std::optional<qint64> residentKb;
    std::optional<bool> webEngineMapped;
    std::optional<bool> mediaLibraryMapped;
    // Resident kilobytes by mapping, largest first.
    QList<std::pair<qint64, QString>> breakdown;
    QString failure; // empty when the child reported what it was asked for
};

enum class WaitFor { firstFrame, exit };

// Runs one child to its first frame (then stops it) or to its end, serving the demo service from
// this event loop meanwhile.
ChildReport runChild(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                     WaitFor waitFor)
{
    ChildReport report;
    QProcess process;
    process.setProcessEnvironment(environment);
    const qint64 launchedAt = monotonicMicroseconds();
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        report.failure = QStringLiteral("%1 did not start: %2").arg(program, process.errorString());
        return report;
    }
    QDeadlineTimer deadline(kChildLimit);
    const auto done = [&] {
        return waitFor == WaitFor::firstFrame ? report.firstFrameUs.has_value()
                                              : process.state() == QProcess::NotRunning;
    };
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        while (process.canReadLine()) {
            const QList<QByteArray> words = process.readLine().trimmed().split(' ');
            const QByteArray value = words.value(1);
            if (words.value(0) == "first-frame" && words.value(2).toLongLong() > launchedAt) {
                report.firstFrameUs = words.value(2).toLongLong() - launchedAt;
            } else if (words.value(0) == "rss-kb" && value.toLongLong() > 0) {
                report.residentKb = value.toLongLong();
            } else if (words.value(0) == "web-engine") {
                report.webEngineMapped = value == "mapped";
            } else if (words.value(0) == "media-library") {
                report.mediaLibraryMapped = value == "mapped";
            } else if (words.value(0) == "breakdown") {
                report.breakdown.append({value.toLongLong(), QString::fromLocal8Bit(words.mid(2).join(' '))});
            }
        }
        if (process.state() == QProcess::NotRunning && !done()) {
            break;
        }
    }
    const bool finished = process.state() == QProcess::NotRunning;
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    const bool complete = waitFor == WaitFor::firstFrame
                              ? report.firstFrameUs.has_value()
                              : finished && process.exitCode() == 0 && report.residentKb.has_value();
    if (!complete) {
        report.failure = QStringLiteral("%1 %2: %3; its messages:\n%4")
                             .arg(QFileInfo(program).fileName(), arguments.join(QLatin1Char(' ')),
                                  finished ? QStringLiteral("ended without its report") : QStringLiteral("timed out"),
                                  QString::fromLocal8Bit(process.readAllStandardError().right(4000)));
    }
    return report;
}

struct Summary {
    qint64 median = 0;
    qint64 max = 0;
};

Summary summarize(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    if (values.isEmpty()) {
        return {};
    }
    const qsizetype middle = values.size() / 2;
    const qint64 median = values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
    return {median, values.last()};
}

// The loopback port of this build's service address, when it has one.
std::optional<quint16> compiledLoopbackPort()
{
    const QUrl origin(QString::fromLatin1(config::kApiOrigin));
    const QString host = origin.host();
    const bool loopback = host.startsWith(QLatin1String("127.")) || host == QLatin1String("localhost");
    if (origin.scheme() != QLatin1String("http") || !loopback || origin.port() <= 0) {
        return std::nullopt;
    }
    return static_cast<quint16>(origin.port());
}

// Runs this program again inside a private bus with a throwaway keyring, when the tools exist.
// Returns only when it could not (the children then get a bus that leads nowhere).
void enterPrivateKeyring(char *argv[])
{
    if (!qEnvironmentVariableIsEmpty(kKeyringVariable)) {
        return;
    }
    ::setenv(kKeyringVariable, "none", 1);
    const QByteArray script = QByteArrayLiteral(VARDEK_SOURCE_DIR "/scripts/private-keyring-session");
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()
        || ::access(script.constData(), X_OK) != 0) {
        return;
    }
    // This program's own path: "/proc/self/exe" would name the script's shell once it runs.
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return;
    }
    ::setenv(kKeyringVariable, "private", 1);
    QList<char *> arguments{const_cast<char *>(script.constData()), self};
    for (char **argument = argv + 1; *argument; ++argument) {
        arguments.append(*argument);
    }
    arguments.append(nullptr);
    ::execv(script.constData(), arguments.data());
    ::setenv(kKeyringVariable, "none", 1);
}

QString megabytes(qint64 kilobytes)
{
    return QString::number(double(kilobytes) / 1024.0, 'f', 1) + QStringLiteral(" MB");
}

void printRow(const char *label, const QString &median, const QString &max)
{
    std::printf("  %-44s %12s %12s\n", label, qPrintable(median), qPrintable(max));
}

bool printGoal(const char *label, const QString &measured, bool met)
{
    std::printf("  %-44s %12s   %s\n", label, qPrintable(measured), met ? "pass" : "FAIL");
    return met;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], kSignedInChildOption) == 0) {
        return runSignedInChild(argc, argv, QUrl(QString::fromLocal8Bit(argv[2])));
    }
    enterPrivateKeyring(argv);

    // The demo service of this process draws its documents and pictures with Qt's painter: a GUI
    // application, on the offscreen platform unless told otherwise (the children run offscreen).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Start-up time and memory of Halvora Vardek beside a bare window"));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs of each program (default 10)."),
                                        QStringLiteral("N"), QStringLiteral("10"));
    parser.addOption(runsOption);
    const QCommandLineOption breakdownOption(QStringLiteral("breakdown"),
                                             QStringLiteral("Print the signed-in memory by mapping (library, heap, anonymous)."));
    parser.addOption(breakdownOption);
    parser.process(application);
    const int runs = parser.value(runsOption).toInt();
    if (runs < 1) {
        std::fprintf(stderr, "startup_bench: --runs needs a positive number\n");
        return 2;
    }

    // The demo service, in this process.
    test::FakeProviderService service;
    demo::installDemoData(service);
    const auto compiledPort = compiledLoopbackPort();
    if (!service.listen(compiledPort.value_or(0))) {
        std::fprintf(stderr, "startup_bench: the demo service cannot listen on 127.0.0.1:%d; is the port taken?\n",
                     compiledPort.value_or(0));
        return 2;
    }

    const QString program = QStringLiteral(VARDEK_PROGRAM);
    const QString floor = QStringLiteral(VARDEK_FLOOR_PROGRAM);
    const QString self = QCoreApplication::applicationFilePath();

    QTemporaryDir homes;
    if (!homes.isValid()) {
        std::fprintf(stderr, "startup_bench: no temporary folder\n");
        return 2;
    }
    const bool privateKeyring = qgetenv(kKeyringVariable) == "private";
    int runNumber = 0;
    // Every child: offscreen, its own empty application-data folders (or the named ones), the
    // throwaway keyring or none.
    const auto environmentOfRun = [&](const QString &folder = QString()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString home = homes.filePath(folder.isEmpty() ? QString::number(++runNumber) : folder);
        QDir().mkpath(home);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        environment.insert(QString::fromLatin1(kReportFirstFrameVariable), QStringLiteral("1"));
        if (!privateKeyring) {
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                               QStringLiteral("unix:path=") + homes.filePath(QStringLiteral("no-bus")));
        }
        return environment;
    };

    std::printf("Halvora Vardek start-up, %d runs of each (after one warm-up run), offscreen\n", runs);
    std::printf("  keychain: %s\n", privateKeyring ? "a throwaway keyring on a private bus"
                                                   : "none (a bus that leads nowhere): keychain reads fail");
    std::printf("  demo service: %s (in this process)\n", qPrintable(service.apiBaseUrl().toString()));
    if (!compiledPort) {
        std::printf("  note: this build's program talks to %s, not to the demo service\n"
                    "        (configure with -DVARDEK_API_ORIGIN=http://127.0.0.1:PORT for that)\n",
                    config::kApiOrigin);
    }
    std::fflush(stdout);

    const QStringList settleArgument{QString::number(kSettle.count())};
    const QStringList signedInArguments{QString::fromLatin1(kSignedInChildOption), service.apiBaseUrl().toString()};
    QList<qint64> floorFrames, programFrames, floorResident, signedInResident;
    QList<std::pair<qint64, QString>> lastBreakdown;
    int webEngineRuns = 0;
    int mediaLibraryRuns = 0;
    // Interleaved, so that the programs share whatever else the machine does.
    for (int run = 0; run <= runs; ++run) {
        const bool measured = run > 0;
        const ChildReport bare = runChild(floor, settleArgument, environmentOfRun(), WaitFor::exit);
        const ChildReport app = runChild(program, {}, environmentOfRun(), WaitFor::firstFrame);
        // One computer signing in again and again: the same device identifier (kept in the
        // application-data folder), so the service's device limit is not reached.
        const ChildReport signedIn =
            runChild(self, signedInArguments, environmentOfRun(QStringLiteral("signed-in")), WaitFor::exit);
        for (const ChildReport *report : {&bare, &app, &signedIn}) {
            if (!report->failure.isEmpty()) {
                std::fprintf(stderr, "startup_bench: %s\n", qPrintable(report->failure));
                return 2;
            }
        }
        if (measured) {
            floorFrames.append(*bare.firstFrameUs);
            floorResident.append(*bare.residentKb);
            programFrames.append(*app.firstFrameUs);
            signedInResident.append(*signedIn.residentKb);
            webEngineRuns += signedIn.webEngineMapped.value_or(true) ? 1 : 0;
            mediaLibraryRuns += signedIn.mediaLibraryMapped.value_or(true) ? 1 : 0;
            lastBreakdown = signedIn.breakdown;
        }
    }

    const Summary floorFrame = summarize(floorFrames);
    const Summary programFrame = summarize(programFrames);
    const Summary floorMemory = summarize(floorResident);
    const Summary signedInMemory = summarize(signedInResident);
    const auto ms = [](qint64 microseconds) { return QString::number(double(microseconds) / 1000.0, 'f', 1) + QStringLiteral(" ms"); };
    const double ratio = floorFrame.median > 0 ? double(programFrame.median) / double(floorFrame.median) : 0.0;

    std::printf("\n  %-44s %12s %12s\n", "", "median", "max");
    printRow("first frame, bare window (floor)", ms(floorFrame.median), ms(floorFrame.max));
    printRow("first frame, halvora-vardek (signed out)", ms(programFrame.median), ms(programFrame.max));
    printRow("memory, bare window (floor)", megabytes(floorMemory.median), megabytes(floorMemory.max));
    printRow("memory, student signed in at /home", megabytes(signedInMemory.median), megabytes(signedInMemory.max));
    std::printf("  web engine mapped after sign-in: %d of %d runs\n", webEngineRuns, runs);
    std::printf("  media library (libmpv) mapped after sign-in: %d of %d runs\n", mediaLibraryRuns, runs);
    std::printf("  (first frames count from the launch of the process on the monotonic clock; memory is VmRSS %lld ms\n"
                "   after the first frame or after reaching /home)\n",
                static_cast<long long>(kSettle.count()));

    if (parser.isSet(breakdownOption)) {
        std::printf("\n  signed in at /home, resident memory by mapping (the last run, above 256 kB):\n");
        for (const auto &[kilobytes, name] : lastBreakdown) {
            if (kilobytes > 256) {
                std::printf("    %8.1f MB  %s\n", double(kilobytes) / 1024.0, qPrintable(name));
            }
        }
    }

    std::printf("\nGoals\n");
    bool met = true;
    met &= printGoal("first frame <= 300 ms (median)", ms(programFrame.median), programFrame.median <= kFirstFrameGoalMs * 1000);
    met &= printGoal("first frame <= 1.5 x floor (median)", QString::number(ratio, 'f', 2) + QStringLiteral(" x"),
                     ratio > 0.0 && ratio <= kFloorRatioGoal);
    met &= printGoal("memory signed in <= 80 MB (median)", megabytes(signedInMemory.median),
                     signedInMemory.median <= kResidentGoalKb);
    met &= printGoal("web engine not loaded", QString::number(webEngineRuns) + QStringLiteral(" loads"),
                     webEngineRuns == 0);
    met &= printGoal("media library not loaded", QString::number(mediaLibraryRuns) + QStringLiteral(" loads"),
                     mediaLibraryRuns == 0);
    std::fflush(stdout);
    return met ? 0 : 1;
}
