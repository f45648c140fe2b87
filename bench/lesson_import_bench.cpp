// The lesson editor's heavy paths: the HTML body extraction on 100 KB, 1 MB and 2 MB pages and on
// a hostile 2 MB page of "<body>" without a closing tag; a 1 GB document upload through the
// multipart body that streams from the file (to a loopback sink that discards what it reads),
// with the growth of the resident memory; and the dirty check per keystroke with a 2 MB body.
//
//   cmake --build build --target lesson_import_bench && ./build/bench/lesson_import_bench
//
// Goals (exit status 1 when one is missed): 2 MB at most 2.5 × the 1 MB time; the hostile page
// at most 50 ms; the upload's memory growth at most 64 MB; the dirty check at most 2 ms.

#include "bench_goals.h"
#include "core/async/clock.h"
#include "core/network/http_transport.h"
#include "core/network/multipart_form.h"
#include "core/state/container.h"
#include "features/administration/courses/domain/lesson_editor_rules.h"
#include "features/administration/courses/presentation/lesson_editor_dialog.h"
#include "features/administration/shared/presentation/admin_form_dialog.h"
#include "features/administration/shared/presentation/admin_text_field.h"
#include "support/await.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace vardek;
using namespace vardek::admin_courses;

namespace {

// The fastest of several runs, in milliseconds.
template <typename F>
double bestOf(int runs, F work)
{
    double best = 1e12;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

QString page(qsizetype size)
{
    const QString paragraph = QStringLiteral("<p class=\"note\">Dose <b>calculation</b> and safety.</p>\n");
    QString body;
    body.reserve(size);
    while (body.size() < size) {
        body += paragraph;
    }
    return QStringLiteral("<!doctype html><html><head><title>Lesson</title></head><body class=\"lesson\">\n") + body
           + QStringLiteral("\n</body></html>");
}

bool report(const char *name, bool pass, const QString &detail)
{
    std::printf("%-34s %s  %s\n", name, qPrintable(detail), pass ? "pass" : "FAIL");
    return pass;
}

// Reads a request and throws its body away; answers 201 {"data":{"objectKey"}} at its end.
class DiscardingSink : public QObject {
public:
    DiscardingSink()
    {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = server_.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
        });
    }
    quint16 port() const { return server_.serverPort(); }
    qint64 received() const { return received_; }

private:
    void read(QTcpSocket *socket)
    {
        if (remaining_ < 0) {
            header_ += socket->readAll();
            const qsizetype end = header_.indexOf("\r\n\r\n");
            if (end < 0) {
                return;
            }
            for (const QByteArray &line : header_.left(end).split('\n')) {
                if (line.toLower().startsWith("content-length:")) {
                    remaining_ = line.mid(15).trimmed().toLongLong();
                }
            }
            const qint64 already = header_.size() - (end + 4);
            remaining_ -= already;
            received_ += already;
            header_.clear();
        } else {
            const QByteArray chunk = socket->readAll();
            remaining_ -= chunk.size();
            received_ += chunk.size();
        }
        if (remaining_ == 0) {
            const QByteArray body = R"({"data":{"objectKey":"k"}})";
            socket->write("HTTP/1.1 201 Created\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            remaining_ = -1;
        }
    }

    QTcpServer server_;
    QByteArray header_;
    qint64 remaining_ = -1;
    qint64 received_ = 0;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    bool pass = true;

    // Body extraction.
    const QString small = page(100 * 1024);
    const QString medium = page(1024 * 1024);
    const QString large = page(2 * 1024 * 1024);
    QString hostile;
    for (qsizetype i = 0; hostile.size() < 2 * 1024 * 1024; ++i) {
        hostile += QStringLiteral("<body>");
    }
    const double smallMs = bestOf(9, [&] { (void)htmlBodyFromUploadedFile(small); });
    const double mediumMs = bestOf(9, [&] { (void)htmlBodyFromUploadedFile(medium); });
    const double largeMs = bestOf(9, [&] { (void)htmlBodyFromUploadedFile(large); });
    const double hostileMs = bestOf(9, [&] { (void)htmlBodyFromUploadedFile(hostile); });
    report("body of 100 KB", true, QStringLiteral("%1 ms").arg(smallMs, 0, 'f', 2));
    report("body of 1 MB", true, QStringLiteral("%1 ms").arg(mediumMs, 0, 'f', 2));
    pass &= report("body of 2 MB (<= 2.5 x 1 MB)", largeMs <= 2.5 * std::max(mediumMs, 0.01),
                   QStringLiteral("%1 ms").arg(largeMs, 0, 'f', 2));
    pass &= report("hostile 2 MB (<= 50 ms)", hostileMs <= 50, QStringLiteral("%1 ms").arg(hostileMs, 0, 'f', 2));

    // A 1 GB upload streamed from a (sparse) file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.pdf"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.resize(qint64(1) << 30);
    }
    DiscardingSink sink;
    double peak = vardek::bench::rssMegabytes();
    const double before = peak;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&peak] { peak = std::max(peak, vardek::bench::rssMegabytes()); });
    sampler.start(50);
    {
        HttpTransport transport(HttpTimeouts{}, Clock::system());
        MultipartForm form;
        form.addFileFromPath(QStringLiteral("file"), QStringLiteral("large.pdf"), QByteArray(), path);
        HttpRequest request{.method = "POST",
                            .url = QUrl(QStringLiteral("http://127.0.0.1:%1/lessons/content-uploads").arg(sink.port()))};
        request.multipart = form;
        QElapsedTimer timer;
        timer.start();
        const HttpOutcome outcome = test::awaitFuture(transport.send(request), std::chrono::minutes(10));
        peak = std::max(peak, vardek::bench::rssMegabytes());
        const double seconds = timer.elapsed() / 1000.0;
        report("upload of 1 GB", outcome.succeeded(),
               QStringLiteral("status %1, %2 MB in %3 s").arg(outcome.status.value_or(0)).arg(sink.received() >> 20).arg(seconds, 0, 'f', 1));
        pass &= outcome.succeeded();
    }
    sampler.stop();
    pass &= report("upload memory growth (<= 64 MB)", peak - before <= 64,
                   QStringLiteral("%1 MB").arg(peak - before, 0, 'f', 1));

    // The dirty check with a 2 MB body, per keystroke in the title.
    state::Container container;
    auto *dirty = new admin_shared::DirtyFlag;
    LessonEditorForm form(container, QStringLiteral("c"), QStringLiteral("s"), std::nullopt, LessonType::text,
                          QString(), std::nullopt, dirty);
    form.chooseType(LessonType::text);
    form.field(LessonTextField::bodyHtml)->setText(page(2 * 1024 * 1024));
    QLineEdit *title = form.field(LessonTextField::title)->lineEdit();
    const int keystrokes = 50;
    QElapsedTimer typing;
    typing.start();
    for (int i = 0; i < keystrokes; ++i) {
        title->insert(QStringLiteral("x"));
    }
    const double perKeystroke = typing.nsecsElapsed() / 1e6 / keystrokes;
    pass &= report("dirty check, 2 MB body (<= 2 ms)", perKeystroke <= 2,
                   QStringLiteral("%1 ms per keystroke").arg(perKeystroke, 0, 'f', 3));
    delete dirty;
    return pass ? 0 : 1;
}
