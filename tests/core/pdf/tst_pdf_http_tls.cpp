// The document client over https: a server whose certificate the system does not trust is
// refused before any request goes to it (the bearer token included), and one it trusts serves the
// document. The server is a QSslServer on 127.0.0.1 with a certificate made for the test by the
// openssl program; without that program the tests are skipped.

#include "core/pdf/pdf_errors.h"
#include "core/pdf/pdf_http_client.h"
#include "support/await.h"
#include "support/manual_clock.h"

#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using namespace vardek;

namespace {

// A server that answers every request on a connection with an empty 200 and records what came.
class TlsServer : public QObject {
public:
    // The TLS configuration is set before listening starts, so the first connection already gets
    // the certificate and key. From then on the slots do the work, which needs a running event
    // loop in the test's thread.
    TlsServer(const QSslCertificate &certificate, const QSslKey &key)
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate);
        configuration.setPrivateKey(key);
        // The server asks for no client certificate, which leaves the client's check of the server
        // as the only trust decision under test.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server_.setSslConfiguration(configuration);
        QObject::connect(&server_, &QSslServer::pendingConnectionAvailable, this, [this] {
            // One signal may stand for several waiting connections, so the loop takes them until
            // nextPendingConnection() returns null.
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request can arrive in several pieces, so bytes are gathered here and the
                    // blank line that ends the headers is looked for in the whole buffer, not in
                    // the latest piece.
                    received_ += socket->readAll();
                    if (received_.contains("\r\n\r\n")) {
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
                    }
                });
            }
        });
        // With no port given the system picks a free one, which the tests read through port() to
        // build their URLs.
        server_.listen(QHostAddress::LocalHost);
    }

    quint16 port() const { return server_.serverPort(); }
    const QByteArray &received() const { return received_; }

private:
    QSslServer server_;
    QByteArray received_;
};

} // namespace

class TestPdfHttpTls : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests, and a QSKIP or failed check here keeps all of them from running.
    // The certificate and key are loaded into members that both tests share.
    void initTestCase()
    {
        if (!QSslSocket::supportsSsl()) {
            QSKIP("No TLS back end on this machine.");
        }
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty()) {
            QSKIP("No openssl program to make the test's certificate.");
        }
        QVERIFY(folder_.isValid());
        QProcess make;
        // The certificate is self-signed, so no system authority vouches for it. The key is
        // written without a pass phrase (-nodes), which lets QSslKey load it without one. The
        // alternative names include localhost, the host in the tests' URLs, so host name matching
        // succeeds.
        make.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                             QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                             QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                             QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"), QStringLiteral("-keyout"),
                             folder_.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                             folder_.filePath(QStringLiteral("cert.pem"))});
        // This is false on a timeout and also when the program could not be started; the exit code
        // means something only after it succeeds.
        QVERIFY(make.waitForFinished(60'000));
        QCOMPARE(make.exitCode(), 0);
        QFile certificateFile(folder_.filePath(QStringLiteral("cert.pem")));
        QFile keyFile(folder_.filePath(QStringLiteral("key.pem")));
        QVERIFY(certificateFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        certificate_ = QSslCertificate(&certificateFile, QSsl::Pem);
        key_ = QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem);
        // Both constructors give a null object for unreadable PEM data rather than throwing, so
        // this is where a bad file shows up.
        QVERIFY(!certificate_.isNull() && !key_.isNull());
    }

    void anUntrustedCertificateIsRefusedBeforeTheRequest()
    {
        TlsServer server(certificate_, key_);
        test::ManualClock clock;
        PdfHttpClient client(clock, QString());
        // The host matches the certificate's name, so missing trust is what remains to cause the
        // refusal.
        const QUrl url(QStringLiteral("https://localhost:%1/doc.pdf").arg(server.port()));
        bool refused = false;
        try {
            test::await(client.send("HEAD", url, {{"Authorization", "Bearer secret"}}, std::nullopt, 10s));
        } catch (const PdfConnectionError &) {
            // Only PdfConnectionError sets the flag. A normal answer leaves it false and fails the
            // check below.
            refused = true;
        }
        QVERIFY(refused);
        QVERIFY(!server.received().contains("Bearer secret"));
        // Stricter than the token check before it: not even a request line may have reached the
        // server as decrypted data.
        QVERIFY(server.received().isEmpty());
    }

    void aTrustedCertificateServesTheDocument()
    {
        // The default TLS configuration is shared by the whole process, so it is kept here to be
        // put back after the request.
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = before;
        trusting.addCaCertificate(certificate_);
        // Installed before the client is built and left in place until the answer arrives, so the
        // added certificate counts as an authority for the whole exchange.
        QSslConfiguration::setDefaultConfiguration(trusting);
        TlsServer server(certificate_, key_);
        test::ManualClock clock;
        PdfHttpClient client(clock, QString());
        const QUrl url(QStringLiteral("https://localhost:%1/doc.pdf").arg(server.port()));
        const auto answer = test::await(client.send("HEAD", url, {{"Authorization", "Bearer secret"}}, std::nullopt, 10s));
        // Restored ahead of the checks because a failing QCOMPARE or QVERIFY returns from the
        // function at once and would leave the test certificate trusted.
        QSslConfiguration::setDefaultConfiguration(before);
        QCOMPARE(answer->status(), 200);
        QVERIFY(server.received().startsWith("HEAD /doc.pdf HTTP/1.1\r\n"));
        QVERIFY(server.received().contains("Authorization: Bearer secret\r\n"));
    }

private:
    // The folder and the key file in it are deleted when the test object is destroyed.
    QTemporaryDir folder_;
    QSslCertificate certificate_;
    QSslKey key_;
};

QTEST_GUILESS_MAIN(TestPdfHttpTls)
#include "tst_pdf_http_tls.moc"
