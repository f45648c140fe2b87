// The demo service as `scripts/run` starts it: the real program, without a display and without
// QT_QPA_PLATFORM, prints its address, answers a sign-in of a demo account with its demo data
// seeded, and ends cleanly on SIGTERM.

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class DemoServiceProgramTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsAnswersAndStops()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // As on a desktop without any platform setting, or on a server without a display.
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());

        QProcess service;
        service.setProcessEnvironment(environment);
        service.setProcessChannelMode(QProcess::SeparateChannels);
        service.start(QStringLiteral(VARDEK_DEMO_SERVICE), {QStringLiteral("--port"), QStringLiteral("0")});
        QVERIFY2(service.waitForStarted(10000), qPrintable(service.errorString()));

        // The banner names the address once the demo data is in place and the port is open.
        QByteArray printed;
        const QRegularExpression addressLine(QStringLiteral("API base address: (http://127\\.0\\.0\\.1:\\d+/\\S*)"));
        QRegularExpressionMatch match;
        const QDeadlineTimer deadline(60000);
        while (!(match = addressLine.match(QString::fromUtf8(printed))).hasMatch() && !deadline.hasExpired()
               && service.state() == QProcess::Running) {
            service.waitForReadyRead(200);
            printed += service.readAllStandardOutput();
        }
        QVERIFY2(match.hasMatch(), service.readAllStandardError().constData());
        QVERIFY(printed.contains("student@halvora.example"));

        // A demo account signs in.
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(match.captured(1) + QStringLiteral("/auth/login")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        const QJsonObject device{{QStringLiteral("deviceIdentifier"), QStringLiteral("demo-service-test")},
                                 {QStringLiteral("deviceName"), QStringLiteral("Test machine")},
                                 {QStringLiteral("platform"), QStringLiteral("DESKTOP")}};
        const QJsonObject body{{QStringLiteral("email"), QStringLiteral("admin@halvora.example")},
                               {QStringLiteral("password"), QStringLiteral("Admin#Vardek2026")},
                               {QStringLiteral("device"), device}};
        QNetworkReply *reply = network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        const QJsonObject envelope = QJsonDocument::fromJson(reply->readAll()).object();
        QVERIFY(envelope.value(QStringLiteral("success")).toBool());
        reply->deleteLater();

        ::kill(static_cast<pid_t>(service.processId()), SIGTERM);
        QVERIFY(service.waitForFinished(20000));
        QCOMPARE(service.exitStatus(), QProcess::NormalExit);
        QCOMPARE(service.exitCode(), 0);
        QVERIFY(service.readAllStandardOutput().contains("Stopping."));
    }
};

QTEST_GUILESS_MAIN(DemoServiceProgramTest)
#include "tst_demo_service_program.moc"
