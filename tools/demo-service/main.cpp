// vardek-demo-service: runs the fake provider service with demo accounts on 127.0.0.1 so that the
// client can be tried by hand. It prints the address and the demo accounts at start, then one line
// per request (method, path, status; never a query, header or body, so no token reaches the log).
// SIGINT and SIGTERM end it cleanly. It draws its demo documents and pictures with Qt's painter,
// so it is a GUI application on the offscreen platform: it opens no window and needs no display.

#include "support/demo_chat.h"
#include "support/demo_data.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here: wake the event loop through the pipe.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

bool installSignalHandlers()
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

bool isLoopbackHost(const QString &host)
{
    return host == QLatin1String("127.0.0.1") || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vardek-demo-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Halvora Vardek demo service (fake provider service on 127.0.0.1)"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (default 8787)."),
                                        QStringLiteral("N"), QStringLiteral("8787"));
    const QCommandLineOption hostOption(QStringLiteral("host"),
                                        QStringLiteral("Host to listen on: only 127.0.0.1 (or localhost) is allowed."),
                                        QStringLiteral("HOST"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption ttlOption(QStringLiteral("access-ttl"),
                                       QStringLiteral("Lifetime of access tokens in seconds (default 900)."),
                                       QStringLiteral("SECONDS"), QStringLiteral("900"));
    parser.addOptions({portOption, hostOption, ttlOption});
    parser.process(app);

    if (!isLoopbackHost(parser.value(hostOption))) {
        err() << "vardek-demo-service: refusing host " << parser.value(hostOption)
              << ": the demo service listens on 127.0.0.1 only.\n";
        return 2;
    }
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        err() << "vardek-demo-service: --port needs a number from 0 to 65535.\n";
        return 2;
    }
    bool ttlOk = false;
    const int ttl = parser.value(ttlOption).toInt(&ttlOk);
    if (!ttlOk || ttl < 1) {
        err() << "vardek-demo-service: --access-ttl needs a positive number of seconds.\n";
        return 2;
    }
    if (!installSignalHandlers()) {
        err() << "vardek-demo-service: cannot install the signal handlers.\n";
        return 1;
    }

    vardek::test::FakeProviderService service;
    service.setAccessTokenTtl(std::chrono::seconds(ttl));
    vardek::demo::installDemoData(service);
    // The course-chat service on the same server (routes under "/api").
    vardek::test::FakeChatService chat(service);
    vardek::demo::installDemoChat(service, chat);
    if (!service.listen(static_cast<quint16>(port))) {
        err() << "vardek-demo-service: cannot listen on 127.0.0.1:" << port << "; is the port taken?\n";
        return 1;
    }

    QObject::connect(&service.server(), &vardek::test::FakeHttpServer::requestAnswered, &app,
                     [](const vardek::test::RecordedRequest &request, int status) {
                         out() << QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")) << "  "
                               << request.method << ' ' << request.path << "  "
                               << (status == 0 ? QStringLiteral("dropped") : QString::number(status)) << Qt::endl;
                     });

    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        out() << "Stopping." << Qt::endl;
        QCoreApplication::quit();
    });

    out() << "Halvora Vardek demo service\n"
          << "  API base address: " << service.apiBaseUrl().toString() << '\n'
          << "  Access tokens live " << ttl << " s\n"
          << "  Demo accounts:\n";
    for (const auto &account : vardek::demo::demoAccounts()) {
        out() << "    " << account.label << ": " << account.user.firstName << ' ' << account.user.lastName << "  "
              << account.user.email << "  password " << account.user.password << '\n';
    }
    out() << "Press Ctrl+C to stop." << Qt::endl;

    const int code = app.exec();
    chat.closeStreams();
    service.server().close();
    return code;
}
