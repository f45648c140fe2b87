// heavy_screens_bench: the memory the program keeps after its heaviest screens have been opened
// and closed once each, against its memory when signed in at /home.
//
// The demo service runs in this process (as in startup_bench), with a lesson's PDF of 50 pages,
// the chat of 10,000 messages and an audit log of 10,000 entries. Each walk is a child process
// that composes the host's steps (platform services, media engine, main window, root view)
// around a container pointed at the service, signs a demo account in and reaches /home, then
// opens each screen through the router, uses it, goes back home and lets it settle:
//   - the student: the PDF lesson (scrolled through its 50 pages), then the course chat of
//     10,000 messages (scrolled back a few screens);
//   - the administrator: the question editor opened from the question bank (its text fields are
//     the web editor), then the audit log, scrolled until all 10,000 entries are loaded.
// VmRSS is read after the settle at /home and after each screen is closed (`kSettle` later).
//
// Usage: heavy_screens_bench [--runs N] [--breakdown]   (default 3; --breakdown prints the
// resident memory by mapping at the end of the last walk of each account). Prints the median of
// each figure and the goal: after each screen at most 30 MB above the signed-in figure of the
// same walk (median). Exits with 1 when the goal is missed and 2 when a walk could not be made.

#include "app/app_router.h"
#include "app/entry.h"
#include "core/network/network_providers.h"
#include "core/router/app_routes.h"
#include "core/router/router.h"
#include "core/storage/storage_providers.h"
#include "core/widgets/lists/paginated_list_view.h"
#include "features/administration/assessments/presentation/question_bank_screen.h"
#include "features/administration/assessments/presentation/question_editor_screen.h"
#include "features/administration/audit/presentation/administrator_audit_screen.h"
#include "features/auth/application/auth_controller.h"
#include "features/murvex/application/course_chat_providers.h"
#include "features/murvex/presentation/chat/chat_transcript_view.h"
#include "features/murvex/presentation/chat/course_chat_screen.h"
#include "features/quizzes/presentation/quiz_page_route.h"
#include "platform/host_startup.h"
#include "platform/host_session.h"
#include "support/audit_categories_module.h"
#include "bench_goals.h"
#include "support/await.h"
#include "support/demo_chat.h"
#include "support/demo_data.h"
#include "support/demo_pdfs.h"
#include "support/documents_module.h"
#include "support/fake_chat_service.h"
#include "support/fake_provider_service.h"
#include "support/memory_keychain.h"
#include "support/open_dialogs.h"
#include "support/process_probe.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMainWindow>
#include <QProcess>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>

using namespace vardek;
using namespace std::chrono_literals;

namespace {

constexpr char kChildOption[] = "--walk";
constexpr auto kSettle = 2000ms;
constexpr auto kLimit = 60s;

bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit = kLimit)
{
    return bench::waitFor(done, limit);
}
constexpr int kPdfPages = 50;
constexpr int kAuditEntries = 10'000;
constexpr qint64 kGoalKb = 30 * 1024;
// The demo's chat of 10,000 messages.
constexpr char kLongChatCourse[] = "course-004";

// ---- A walk ---------------------------------------------------------------------------------

int fail(const char *what)
{
    std::fprintf(stderr, "heavy_screens_bench (walk): %s\n", what);
    return 1;
}

// As test::firstShown(), in every window (the question editor is a dialog of its own).
template <typename T>
T *visibleAnywhere()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *own = qobject_cast<T *>(window); own && own->isVisible()) {
            return own;
        }
        if (T *found = test::firstShown<T>(*window)) {
            return found;
        }
    }
    return nullptr;
}

// The vertical scroll bar with the longest range among the visible scroll areas under `root`
// (some draw their own bar over the content and hide Qt's), or none.
QScrollBar *longestScrollBar(QWidget *root)
{
    QScrollBar *longest = nullptr;
    for (QAbstractScrollArea *area : root->findChildren<QAbstractScrollArea *>()) {
        QScrollBar *bar = area->verticalScrollBar();
        if (area->isVisible() && bar->maximum() > 0 && (!longest || bar->maximum() > longest->maximum())) {
            longest = bar;
        }
    }
    return longest;
}

// Resident memory by mapping, largest first, as "breakdown <kB> <name>" lines.
void printBreakdown(const char *when)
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
            current = name.isEmpty() ? QStringLiteral("[anonymous]")
                                     : QFileInfo(name).fileName().isEmpty() ? name : QFileInfo(name).fileName();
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
        if (kilobytes > 512) {
            std::printf("breakdown %s %lld %s\n", when, static_cast<long long>(kilobytes), qPrintable(name));
        }
    }
}

struct Walk {
    state::Container &container;
    QMainWindow &window;
    std::shared_ptr<Router> router;

    // Back at /home, settled; prints the figure under `name`.
    bool home(const char *name)
    {
        router->go(routes::home);
        if (!waitFor([&] { return router->currentLocation().path == routes::home; })) {
            return false;
        }
        // The walk waits in processEvents, outside any event loop, where the objects left to
        // delete later (the pages that went) wait for a loop that never runs; the program's
        // own loop deletes them at once.
        test::processEventsFor(100ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        test::processEventsFor(kSettle);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::printf("rss-kb %s %lld\n", name, static_cast<long long>(test::residentKilobytes().value_or(-1)));
        return true;
    }

    // Scrolls the longest scroll bar under `root` by `steps` of a page towards `toEnd`'s end.
    void scroll(QWidget *root, int steps, bool toEnd)
    {
        for (int step = 0; step < steps; ++step) {
            QScrollBar *bar = longestScrollBar(root);
            if (!bar) {
                return;
            }
            bar->setValue(bar->value() + (toEnd ? 1 : -1) * bar->pageStep());
            test::processEventsFor(30ms);
        }
    }
};

bool signIn(state::Container &container, const QString &role)
{
    const auto accounts = demo::demoAccounts();
    const auto account = std::find_if(accounts.cbegin(), accounts.cend(),
                                      [&](const demo::DemoAccount &a) { return a.user.roles.contains(role); });
    if (account == accounts.cend()) {
        return false;
    }
    if (!waitFor([&] { return !container.read(auth::authControllerProvider).isLoading(); })) {
        return false;
    }
    try {
        test::await(state::notifierOf(container, auth::authControllerProvider).login(account->user.email, account->user.password),
                    kLimit);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "heavy_screens_bench (walk): sign-in failed: %s\n", error.what());
        return false;
    }
    return true;
}

int studentWalk(Walk &walk)
{
    QWidget *root = walk.window.centralWidget();
    // The PDF lesson, through all its pages.
    walk.router->push(QStringLiteral("/courses/%1/lessons/%2")
                          .arg(test::DocumentsModule::kDemoCourseId, test::DocumentsModule::kHandbookLessonId));
    // The document's pages are on the left of the page, the course's contents on the right.
    const auto pagesWidget = [&]() -> QWidget * {
        QWidget *under = root->childAt(root->width() / 3, root->height() / 2);
        return under && test::mapsFile(0, "libQt6Pdf").value_or(false) ? under : nullptr;
    };
    if (!waitFor([&] { return pagesWidget() != nullptr; })) {
        return fail("the PDF lesson did not show its pages");
    }
    test::processEventsFor(1s);
    for (int notch = 0; notch < 8 * kPdfPages; ++notch) {
        QWidget *pages = pagesWidget();
        if (!pages) {
            return fail("the PDF lesson's pages went");
        }
        const QPointF at(pages->width() / 2.0, pages->height() / 2.0);
        QWheelEvent wheel(at, pages->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(pages, &wheel);
        test::processEventsFor(15ms);
    }
    test::processEventsFor(500ms);
    if (!walk.home("after-pdf-lesson")) {
        return fail("the PDF lesson did not close");
    }

    // The chat of 10,000 messages, a few screens back.
    walk.router->push(QStringLiteral("/courses/%1/chat").arg(QLatin1String(kLongChatCourse)));
    murvex::ChatTranscriptList *transcript = nullptr;
    if (!waitFor([&] {
            auto *screen = test::firstShown<murvex::CourseChatScreen>(*root);
            transcript = screen && screen->thread() ? screen->thread()->transcript() : nullptr;
            return transcript && transcript->transcriptModel()->rowCount() > 20;
        })) {
        return fail("the chat showed no messages");
    }
    test::processEventsFor(500ms);
    walk.scroll(transcript, 20, false);
    test::processEventsFor(500ms);
    if (!walk.home("after-chat")) {
        return fail("the chat did not close");
    }
    return 0;
}

int administratorWalk(Walk &walk)
{
    QWidget *root = walk.window.centralWidget();
    // The question editor, opened from the question bank for a new question, then closed.
    walk.router->push(routes::adminQuestionBank);
    assessments::QuestionBankScreen *bank = nullptr;
    if (!waitFor([&] { return (bank = test::firstShown<assessments::QuestionBankScreen>(*root)) != nullptr; })) {
        return fail("the question bank did not open");
    }
    test::processEventsFor(500ms);
    auto editing = assessments::showQuestionEditorDialog(bank, walk.container, assessments::QuestionEditorArgs{});
    assessments::QuestionEditorScreen *editor = nullptr;
    if (!waitFor([&] { return (editor = visibleAnywhere<assessments::QuestionEditorScreen>()) != nullptr; })) {
        return fail("the question editor did not open");
    }
    // Its fields are the web editor: given the time to load it and show the fields.
    test::processEventsFor(3s);
    quizzes::QuizPageRoute *route = quizzes::QuizPageRoute::of(editor);
    if (!route) {
        return fail("the question editor is not on a page of its own");
    }
    route->pop();
    if (!waitFor([&] { return visibleAnywhere<assessments::QuestionEditorScreen>() == nullptr; })) {
        return fail("the question editor did not close");
    }
    if (!walk.home("after-question-editor")) {
        return fail("the question bank did not close");
    }

    // The audit log, scrolled until every entry is loaded.
    walk.router->push(routes::adminAudit);
    admin_audit::AdministratorAuditScreen *audit = nullptr;
    if (!waitFor([&] {
            audit = test::firstShown<admin_audit::AdministratorAuditScreen>(*root);
            return audit && audit->list()->listView()->model() && audit->list()->listView()->model()->rowCount() > 0;
        })) {
        return fail("the audit log showed no entries");
    }
    QListView *list = audit->list()->listView();
    const bool loaded = waitFor([&] {
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        return list->model()->rowCount() >= kAuditEntries;
    });
    if (!loaded) {
        return fail("the audit log did not load all its entries");
    }
    test::processEventsFor(500ms);
    if (!walk.home("after-audit-log")) {
        return fail("the audit log did not close");
    }
    return 0;
}

int runWalk(int argc, char *argv[], const QString &role, const QUrl &apiBaseUrl, const QUrl &chatOrigin, bool breakdown)
{
    launch::prepareAllocator();
    QApplication application(argc, argv);
    // The host's steps, as the program runs them (app/program.cpp).
    launch::nameApplication(application);
    const HostSession session;

    // As in the program, but the clients talk to the demo service and the session lives in memory.
    state::Container container;
    const auto storage = std::make_shared<SecureStorage>(std::make_shared<test::MemoryKeychainBackend>());
    ApiClient::Options apiOptions;
    apiOptions.baseUrl = apiBaseUrl;
    container.overrideWithValue(secureStorageProvider, storage);
    container.overrideWithValue(apiClientProvider, std::make_shared<ApiClient>(storage, apiOptions));
    container.overrideWithValue(murvex::murvexBaseUrlProvider, chatOrigin);

    QMainWindow window;
    launch::frameMainWindow(window);
    app::start(window, container);
    enforceMinimumContentSize(window);
    window.show();

    if (!signIn(container, role)) {
        return fail("the demo account could not sign in");
    }
    Walk walk{container, window, container.read(app::appRouterProvider)};
    if (!walk.home("signed-in")) {
        return fail("the router did not reach /home");
    }
    const int result = role == QLatin1String("Student") ? studentWalk(walk) : administratorWalk(walk);
    if (result == 0 && breakdown) {
        printBreakdown("end");
    }
    std::fflush(stdout);
    return result;
}

// ---- The benchmark --------------------------------------------------------------------------

struct WalkReport {
    QList<std::pair<QString, qint64>> figures; // in the order taken
    QList<std::pair<qint64, QString>> breakdown;
    QString failure;
};

// `home` is the account's: one computer signing in again and again keeps its device identifier (in
// the application-data folder), so the service's device limit is not reached.
WalkReport walkOnce(const QString &role, const QUrl &apiBaseUrl, const QUrl &chatOrigin, bool breakdown, const QTemporaryDir &home)
{
    WalkReport report;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    // No session bus: no desktop notifications, nothing of the user's reached.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
    child.setProcessEnvironment(environment);
    QStringList arguments{QString::fromLatin1(kChildOption), role, apiBaseUrl.toString(), chatOrigin.toString()};
    if (breakdown) {
        arguments << QStringLiteral("breakdown");
    }
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // The service answers from this process's event loop.
    QDeadlineTimer deadline(kLimit * 4);
    while (child.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.value(0) == "rss-kb" && words.size() == 3) {
            report.figures.append({QString::fromLatin1(words.at(1)), words.at(2).toLongLong()});
        } else if (words.value(0) == "breakdown" && words.size() >= 4) {
            report.breakdown.append({words.at(2).toLongLong(), QString::fromLocal8Bit(words.mid(3).join(' '))});
        }
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || report.figures.isEmpty()) {
        report.failure = QString::fromLocal8Bit(child.readAllStandardError().right(3000));
        if (report.failure.isEmpty()) {
            report.failure = QStringLiteral("the walk ended with status %1").arg(child.exitCode());
        }
    }
    return report;
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 5 && qstrcmp(argv[1], kChildOption) == 0) {
        return runWalk(argc, argv, QString::fromLatin1(argv[2]), QUrl(QString::fromLatin1(argv[3])),
                       QUrl(QString::fromLatin1(argv[4])), argc >= 6 && qstrcmp(argv[5], "breakdown") == 0);
    }
    // The service draws its PDF itself; no window is shown here.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Memory after the heavy screens, against signed in at /home"));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Walks of each account (default 3)."),
                                        QStringLiteral("N"), QStringLiteral("3"));
    parser.addOption(runsOption);
    const QCommandLineOption breakdownOption(QStringLiteral("breakdown"),
                                             QStringLiteral("Print the memory by mapping at the end of the last walks."));
    parser.addOption(breakdownOption);
    parser.process(application);
    const int runs = parser.value(runsOption).toInt();
    if (runs < 1) {
        std::fprintf(stderr, "heavy_screens_bench: --runs needs a positive number\n");
        return 2;
    }

    test::FakeProviderService service;
    demo::installDemoData(service);
    test::FakeChatService chat(service);
    demo::installDemoChat(service, chat);
    service.module<test::DocumentsModule>()->addDocument(
        test::DocumentsModule::kDemoCourseId, test::DocumentsModule::kHandbookLessonId, std::function<QByteArray()>([] {
            return test::makeDemoPdf(test::DemoPdfRecipe{QStringLiteral("Medication safety handbook"), kPdfPages, 30, 0});
        }));
    test::AuditLogModule *audit = service.module<test::AuditLogModule>();
    const QDateTime now = service.clock().nowUtc();
    for (int n = audit->entries().size(); n < kAuditEntries; ++n) {
        audit->addEntry(test::AuditLogModule::entry(QStringLiteral("audit-bench-%1").arg(n), QStringLiteral("lesson.access"),
                                                    QStringLiteral("Lesson"), now.addSecs(-qint64(kAuditEntries - n) * 600),
                                                    std::nullopt, std::nullopt));
    }
    if (!service.listen()) {
        std::fprintf(stderr, "heavy_screens_bench: the demo service cannot listen\n");
        return 2;
    }
    std::printf("Memory after the heavy screens, %d walks of each account, each in a process of its own\n"
                "  a PDF lesson of %d pages, the chat of 10,000 messages, the question editor, the audit log of %d entries\n",
                runs, kPdfPages, kAuditEntries);
    std::fflush(stdout);

    bool met = true;
    for (const QString &role : {QStringLiteral("Student"), QStringLiteral("Administrator")}) {
        QList<QString> names;
        QHash<QString, QList<qint64>> byName;
        QHash<QString, QList<qint64>> aboveSignedIn;
        QList<std::pair<qint64, QString>> breakdown;
        const QTemporaryDir home;
        for (int run = 0; run < runs; ++run) {
            const bool last = run == runs - 1;
            const WalkReport report = walkOnce(role, service.apiBaseUrl(), chat.origin(), last && parser.isSet(breakdownOption), home);
            if (!report.failure.isEmpty()) {
                std::fprintf(stderr, "heavy_screens_bench: a walk of the %s failed:\n%s\n", qPrintable(role.toLower()),
                             qPrintable(report.failure));
                return 2;
            }
            const qint64 signedIn = report.figures.first().second;
            for (const auto &[name, kilobytes] : report.figures) {
                if (!names.contains(name)) {
                    names.append(name);
                }
                byName[name].append(kilobytes);
                aboveSignedIn[name].append(kilobytes - signedIn);
            }
            breakdown = report.breakdown;
        }
        std::printf("\n  %s                                      median      max   above signed in (median)\n",
                    qPrintable(role.leftJustified(13)));
        for (const QString &name : names) {
            const QList<qint64> &figures = byName.value(name);
            const qint64 above = median(aboveSignedIn.value(name));
            std::printf("    %-40s %6.1f MB %6.1f MB   %+6.1f MB", qPrintable(name), double(median(figures)) / 1024.0,
                        double(*std::max_element(figures.cbegin(), figures.cend())) / 1024.0, double(above) / 1024.0);
            if (name != QLatin1String("signed-in")) {
                const bool pass = above <= kGoalKb;
                met &= pass;
                std::printf("   %s", pass ? "pass" : "FAIL");
            }
            std::printf("\n");
        }
        if (!breakdown.isEmpty()) {
            std::printf("    resident memory by mapping at the end of the last walk (above 512 kB):\n");
            for (const auto &[kilobytes, name] : breakdown) {
                std::printf("      %8.1f MB  %s\n", double(kilobytes) / 1024.0, qPrintable(name));
            }
        }
    }
    std::printf("\nGoal\n  every screen closed leaves at most 30 MB above signed in at /home (median)   %s\n",
                met ? "pass" : "FAIL");
    return met ? 0 : 1;
}
