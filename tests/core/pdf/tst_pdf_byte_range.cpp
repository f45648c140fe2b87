// The authorised ranged reader against a range-serving fake on loopback: the size probe, block
// fetches and their rules, the 401 rule, the bounded body read, the serialised read chain, close,
// redirects and refused addresses.

#include "core/pdf/pdf_address.h"
#include "core/pdf/pdf_byte_range.h"
#include "core/pdf/pdf_errors.h"
#include "support/await.h"
#include "support/fake_range_server.h"
#include "support/manual_clock.h"

#include <QtTest>

using namespace vardek;
using namespace std::chrono_literals;
using vardek::test::await;
using vardek::test::FakeRangeServer;
using vardek::test::ManualClock;

namespace {

// Reads generated documents through PdfAuthorizedRangeSession from a fake server on loopback and
// checks both the bytes and the traffic. The path is fixed: open() asks the provider for headers,
// finds the size with HEAD or else a one-byte GET, and only then does cache() exist; its reads
// fetch whole blocks one after another and copy from them into the caller's buffer. Tests steer
// the server with knobs for standing behaviour and queued replies for single answers, set after
// open() when the probe has to succeed. Counts are compared exactly, so init() replaces the server
// and the header counter.
constexpr qint64 kBlock = PdfRangeBlockCache::kBlockSize;

// The second term shifts the pattern every 251 bytes, so equal offsets in different blocks differ:
// byte 0 is 0, and byte 1048576 is 0 + 4177, cut to 81. A block served from the wrong offset
// therefore shows in the comparison.
QByteArray documentOf(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    }
    return bytes;
}

// A headers provider that hands out "Bearer token-1", "Bearer token-2", … and counts its calls.
struct CountingHeaders {
    // Shared so that the test and the provider copies inside the session see one count.
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    PdfAuthorizedRangeSession::HeadersProvider provider()
    {
        // The lambda holds its own reference and not `this`, so it stays valid when init()
        // replaces the struct.
        auto counter = calls;
        return [counter]() -> QCoro::Task<PdfHeaders> {
            ++*counter;
            co_return PdfHeaders{{"Authorization", "Bearer token-" + QByteArray::number(*counter)}};
        };
    }
};

// Gives the message of an `Error`, or a marker text when the task succeeds, so one comparison
// covers both. An exception of another type passes through and fails the test. Only `Error` is
// named by the caller; the task's type is deduced.
template <typename Error>
QString failureOf(auto task)
{
    try {
        await(std::move(task));
    } catch (const Error &error) {
        return error.message();
    }
    return QStringLiteral("<no failure>");
}

// Being a coroutine, it holds the session and the buffer by value until the read ends, and a
// PdfStateError from cache() arrives through the task and not at the call.
QCoro::Task<qint64> readInto(std::shared_ptr<PdfAuthorizedRangeSession> session, std::shared_ptr<QByteArray> buffer,
                             qint64 position, qint64 size)
{
    co_return co_await session->cache().read(buffer, position, size);
}

} // namespace

class TestPdfByteRange : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeRangeServer> server_;
    CountingHeaders headers_;

    // The session is not opened yet, so callers can set knobs first. No clock is passed, hence the
    // separate create() calls with a ManualClock where a time-out is under test.
    std::shared_ptr<PdfAuthorizedRangeSession> session(const QString &path = QStringLiteral("/doc.pdf"),
                                                       std::chrono::milliseconds timeout = 10s)
    {
        return PdfAuthorizedRangeSession::create(server_->url(path), headers_.provider(), timeout);
    }

private slots:
    void init()
    {
        server_ = std::make_unique<FakeRangeServer>();
        QVERIFY(server_->listen());
        // Tokens start again at 1 for each test; without this, "Bearer token-2" would depend on
        // which tests ran before.
        headers_ = CountingHeaders();
    }

    void cleanup() { server_.reset(); }

    // Both ends are inclusive, so a block of 1048576 bytes ends at 1048575.
    void rangeHeader() { QCOMPARE(pdfByteRangeHeader(0, 1048575), QByteArray("bytes=0-1048575")); }

    // A total of -1 stands for no value, whatever the reason.
    void contentRangeTotal_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("total");
        QTest::newRow("plain") << QByteArray("bytes 0-0/2500000") << true << qint64(2500000);
        // Text before the unit and extra spaces are tolerated, while the case of the unit is not,
        // as the BYTES row shows.
        QTest::newRow("spaces and prefix") << QByteArray("x bytes   5-9/12") << true << qint64(12);
        QTest::newRow("unknown total") << QByteArray("bytes 0-0/*") << true << qint64(-1);
        QTest::newRow("empty") << QByteArray("") << true << qint64(-1);
        QTest::newRow("absent") << QByteArray() << false << qint64(-1);
        QTest::newRow("upper case") << QByteArray("BYTES 0-0/10") << true << qint64(-1);
        // More digits than a qint64 holds give no total, not a wrapped or clamped number.
        QTest::newRow("does not fit") << QByteArray("bytes 0-0/99999999999999999999999") << true << qint64(-1);
    }

    void contentRangeTotal()
    {
        QFETCH(QByteArray, header);
        QFETCH(bool, present);
        QFETCH(qint64, total);
        const std::optional<qint64> result =
            pdfContentRangeTotal(present ? std::optional<QByteArray>(header) : std::nullopt);
        QCOMPARE(result.value_or(-1), total);
    }

    // https needs a host. Plain http passes only on loopback and on the legacy site that the test
    // hands in, whose port counts as well.
    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://cdn.example/doc.pdf" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:9/doc.pdf" << true;
        QTest::newRow("http localhost") << "http://localhost/doc.pdf" << true;
        QTest::newRow("http ipv6 loopback") << "http://[::1]:8/doc.pdf" << true;
        QTest::newRow("http legacy site") << "http://legacy.example/pluginfile.php/1/x.pdf" << true;
        // The legacy address names no port and so means 80; 8080 is a different origin.
        QTest::newRow("http legacy other port") << "http://legacy.example:8080/x.pdf" << false;
        QTest::newRow("http other host") << "http://cdn.example/doc.pdf" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("data") << "data:application/pdf;base64,JVBERi0=" << false;
        QTest::newRow("ftp") << "ftp://files.example/doc.pdf" << false;
        QTest::newRow("no host") << "https:///doc.pdf" << false;
    }

    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        QCOMPARE(isAllowedDocumentAddress(QUrl(address), QStringLiteral("http://legacy.example")), allowed);
    }

    void refusedSchemeFailsBeforeAnythingIsAskedOrSent_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("file") << "file:///tmp/doc.pdf";
        QTest::newRow("data") << "data:application/pdf;base64,JVBERi0=";
        QTest::newRow("ftp") << "ftp://127.0.0.1/doc.pdf";
        // The .invalid domain is reserved and never resolves, so even a request sent by mistake
        // would reach no one.
        QTest::newRow("http to another host") << "http://documents.invalid/doc.pdf";
    }

    void refusedSchemeFailsBeforeAnythingIsAskedOrSent()
    {
        QFETCH(QString, address);
        auto reader = PdfAuthorizedRangeSession::create(QUrl(address), headers_.provider(), 5s);
        const QString message = failureOf<PdfAddressError>(reader->open());
        QVERIFY2(message.startsWith(QStringLiteral("The document address is not allowed")), qPrintable(message));
        QCOMPARE(server_->requestCount(), 0);
    }

    // `size` and `message` exclude each other: a row expects either a size or the text of a
    // failure.
    void probe_data()
    {
        QTest::addColumn<int>("headStatus");
        QTest::addColumn<bool>("headWithoutLength");
        QTest::addColumn<bool>("ignoreRange");
        QTest::addColumn<QByteArray>("contentRange"); // null: the true one
        QTest::addColumn<qint64>("size");             // -1: fails
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<QByteArray>>("methods");
        const QList<QByteArray> headOnly{"HEAD"};
        const QList<QByteArray> both{"HEAD", "GET"};
        QTest::newRow("HEAD with length") << 200 << false << false << QByteArray() << qint64(2500000) << QString()
                                          << headOnly;
        QTest::newRow("HEAD 405, GET total") << 405 << false << false << QByteArray() << qint64(2500000) << QString()
                                             << both;
        QTest::newRow("HEAD without length") << 200 << true << false << QByteArray() << qint64(2500000) << QString()
                                             << both;
        // A total of 0 from the GET counts as unknown and fails, although a HEAD that states
        // length 0 is accepted in zeroOrNegativeSizeReadsNothing.
        QTest::newRow("GET total 0") << 405 << false << false << QByteArray("bytes 0-0/0") << qint64(-1)
                                     << "Could not read the PDF size (206)." << both;
        QTest::newRow("GET without Content-Range") << 405 << false << false << QByteArray("") << qint64(-1)
                                                   << "Could not read the PDF size (206)." << both;
        // A 200 to the range request gives no size, though it carries the whole file; the status
        // in the message tells the cases apart.
        QTest::newRow("GET ignores range") << 405 << false << true << QByteArray() << qint64(-1)
                                           << "Could not read the PDF size (200)." << both;
    }

    void probe()
    {
        QFETCH(int, headStatus);
        QFETCH(bool, headWithoutLength);
        QFETCH(bool, ignoreRange);
        QFETCH(QByteArray, contentRange);
        QFETCH(qint64, size);
        QFETCH(QString, message);
        QFETCH(QList<QByteArray>, methods);
        server_->addDocument("/doc.pdf", documentOf(2500000));
        server_->knobs().headStatus = headStatus;
        server_->knobs().headWithoutLength = headWithoutLength;
        server_->knobs().ignoreRange = ignoreRange;
        // Null and empty differ here: QByteArray() leaves the server's true header, QByteArray("")
        // replaces it with an empty one.
        if (!contentRange.isNull()) {
            server_->knobs().contentRange = contentRange;
        }
        auto reader = session();
        if (size >= 0) {
            QCOMPARE(await(reader->open()), size);
            QCOMPARE(reader->cache().length(), size);
        } else {
            QCOMPARE(failureOf<HttpStatusException>(reader->open()), message);
            // A failed probe leaves the session as it was before open(), without a cache.
            QVERIFY_THROWS_EXCEPTION(PdfStateError, reader->cache());
        }
        QList<QByteArray> sent;
        for (const auto &request : server_->requests()) {
            sent.append(request.method);
        }
        QCOMPARE(sent, methods);
        if (methods.size() == 2) {
            // One byte is enough, since the total stands in the Content-Range of the answer.
            QCOMPARE(server_->requests().at(1).header("range"), QByteArray("bytes=0-0"));
        }
        // Both requests of a probe use the headers asked for once.
        QCOMPARE(*headers_.calls, 1);
        // Whatever the server sends, the probe reads no more than a small answer's worth (a
        // server that ignores the range sends the whole file here).
        QVERIFY2(reader->bytesReceived() < 64 * 1024, qPrintable(QString::number(reader->bytesReceived())));
    }

    // A probe's answer whose body stalls fails after the time-out instead of loading for ever.
    void stalledProbeBodyFailsAfterTheTimeout()
    {
        ManualClock clock;
        server_->addDocument("/doc.pdf", documentOf(3 * kBlock));
        server_->knobs().headStatus = 405;
        FakeRangeServer::Reply stalled;
        stalled.status = 206;
        stalled.headers = {{"Content-Range", "bytes 0-0/" + QByteArray::number(3 * kBlock)}};
        stalled.body = "x";
        // The head arrives whole but no body byte follows.
        stalled.stallAfter = 0;
        server_->enqueue(stalled, "GET");
        auto reader =
            PdfAuthorizedRangeSession::create(server_->url(QStringLiteral("/doc.pdf")), headers_.provider(), 30s, clock);
        // share() turns the task into a future that can be polled while the test moves the clock.
        const auto opened = share(reader->open());
        QTRY_COMPARE(server_->requestCount("GET"), 1);
        clock.advance(29s);
        // Gives a time-out that fires too early the chance to show before the check.
        QCoreApplication::processEvents();
        QVERIFY(!opened.isReady());
        clock.advance(1s);
        QTRY_VERIFY(opened.isReady());
        QVERIFY_THROWS_EXCEPTION(PdfTimeoutError, test::awaitFuture(opened));
    }

    // A head that a server trickles a byte at a time is looked through once, not once per byte.
    void aTrickledHeadIsReadInLinearWork()
    {
        const QByteArray document = documentOf(4096);
        server_->addDocument("/doc.pdf", document);
        FakeRangeServer::Reply head;
        head.status = 200;
        // The 200 lines make the head 7290 bytes long, so work that grows with the square of the
        // size stands out clearly from work that grows with the size.
        for (int i = 0; i < 200; ++i) {
            head.headers.append({"X-Padding-" + QByteArray::number(i), QByteArray(20, 'p')});
        }
        head.contentLength = document.size();
        head.headPiece = 1;
        PdfHttpClient probe(Clock::system(), QString());
        server_->enqueue(head, "HEAD");
        const auto answer = await(probe.send("HEAD", server_->url(QStringLiteral("/doc.pdf")), {}, std::nullopt, 10s));
        QCOMPARE(answer->status(), 200);
        QCOMPARE(answer->header("x-padding-199"), QByteArray(20, 'p'));
        qint64 headSize = 0;
        for (const auto &[name, value] : head.headers) {
            // Adds the colon and space after the name and the line end after the value.
            headSize += name.size() + 2 + value.size() + 2;
        }
        // The limit is 3 * (7290 + 64) = 22062 bytes; searching the head anew after each byte
        // would examine over 26 million. The 64 leaves room for the status line and the other
        // headers.
        QVERIFY2(probe.headBytesExamined() <= 3 * (headSize + 64),
                 qPrintable(QStringLiteral("%1 bytes examined for a head of %2").arg(probe.headBytesExamined()).arg(headSize)));
    }

    void cacheBeforeOpenIsAStateError()
    {
        auto reader = session();
        try {
            reader->cache();
            QFAIL("no failure");
        } catch (const PdfStateError &error) {
            QCOMPARE(error.message(), QStringLiteral("PDF size has not been probed yet."));
        }
    }

    void zeroOrNegativeSizeReadsNothing_data()
    {
        QTest::addColumn<QByteArray>("length");
        QTest::newRow("zero") << QByteArray("0");
        QTest::newRow("negative") << QByteArray("-5");
    }

    void zeroOrNegativeSizeReadsNothing()
    {
        QFETCH(QByteArray, length);
        FakeRangeServer::Reply head;
        // Zero uses the reply's own length field, while -5 is written as a raw header.
        head.contentLength = length.toLongLong() == 0 ? std::optional<qint64>(0) : std::nullopt;
        if (length.toLongLong() != 0) {
            head.headers.append(QPair<QByteArray, QByteArray>("Content-Length", length));
            head.headers.append(QPair<QByteArray, QByteArray>("Transfer-Encoding", "chunked"));
        }
        server_->enqueue(head, "HEAD");
        auto reader = session();
        // The stated length is passed on unchanged, even -5; it is the read that treats it as an
        // empty document.
        QCOMPARE(await(reader->open()), length.toLongLong());
        auto buffer = std::make_shared<QByteArray>(16, '\0');
        QCOMPARE(await(readInto(reader, buffer, 0, 16)), qint64(-1));
        QCOMPARE(server_->requestCount("GET"), 0);
    }

    // -1 means that there is nothing at that position or the arguments are invalid; a size of 0 at
    // a valid position is a success with 0 bytes.
    void readEdges_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("result");
        QTest::addColumn<int>("requests");
        const qint64 length = 2500000;
        QTest::newRow("at the end") << length << qint64(10) << qint64(-1) << 0;
        QTest::newRow("past the end") << length + 5 << qint64(10) << qint64(-1) << 0;
        QTest::newRow("negative position") << qint64(-1) << qint64(10) << qint64(-1) << 0;
        QTest::newRow("negative size") << qint64(5) << qint64(-1) << qint64(-1) << 0;
        QTest::newRow("size 0") << qint64(5) << qint64(0) << qint64(0) << 0;
        // From 2499990 only 10 of the 100 bytes exist, so the read is cut short and not refused.
        QTest::newRow("tail") << length - 10 << qint64(100) << qint64(10) << 1;
        // From 1048570, 6 bytes come from block 0 and 14 from block 1, hence two requests.
        QTest::newRow("across a block boundary") << kBlock - 6 << qint64(20) << qint64(20) << 2;
    }

    void readEdges()
    {
        QFETCH(qint64, position);
        QFETCH(qint64, size);
        QFETCH(qint64, result);
        QFETCH(int, requests);
        const QByteArray document = documentOf(2500000);
        server_->addDocument("/doc.pdf", document);
        auto reader = session();
        await(reader->open());
        // Drops the probe's requests from the record, so that what is counted belongs to the read.
        server_->clearRecord();
        // At least one byte, because the row with size -1 cannot be used as an array length.
        auto buffer = std::make_shared<QByteArray>(std::max<qint64>(size, 1), '\0');
        QCOMPARE(await(readInto(reader, buffer, position, size)), result);
        QCOMPARE(server_->requestCount("GET"), requests);
        if (result > 0) {
            QCOMPARE(buffer->left(result), document.mid(position, result));
        }
    }

    void blocksAreFetchedOnceWithTheirOffsets()
    {
        const QByteArray document = documentOf(2500000);
        server_->addDocument("/doc.pdf", document);
        auto reader = session();
        await(reader->open());
        server_->clearRecord();
        auto buffer = std::make_shared<QByteArray>(20, '\0');
        QCOMPARE(await(readInto(reader, buffer, 1048570, 20)), qint64(20));
        QCOMPARE(server_->ranges(), (QList<QByteArray>{"bytes=0-1048575", "bytes=1048576-2097151"}));
        QCOMPARE(*buffer, document.mid(1048570, 20));
        // Stored bytes are served without a request.
        QCOMPARE(await(readInto(reader, buffer, 1048000, 20)), qint64(20));
        QCOMPARE(server_->requestCount("GET"), 2);
        // The last block ends at the last byte.
        QCOMPARE(await(readInto(reader, buffer, 2499990, 20)), qint64(10));
        // This block is shorter: 2500000 - 2097152 = 402848 bytes.
        QCOMPARE(server_->ranges().last(), QByteArray("bytes=2097152-2499999"));
        // Every request carried the provider's header and the range only.
        for (const auto &request : server_->requests()) {
            QCOMPARE(request.header("authorization"), QByteArray("Bearer token-1"));
        }
    }

    void blockAnswers_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<int>("status");      // 0: the document's own answer
        QTest::addColumn<bool>("ignoreRange");
        QTest::addColumn<qint64>("shortBy");
        QTest::addColumn<QString>("message"); // empty: the read succeeds
        QTest::newRow("206 exact") << qint64(0) << 0 << false << qint64(0) << QString();
        // A short answer is an error, not a short read: 1048576 - 100 = 1048476 bytes came.
        QTest::newRow("206 short") << qint64(0) << 0 << false << qint64(100)
                                   << "PDF range 0-1048575 returned 1048476 bytes.";
        // Ignoring the range is tolerated for block 0 only, as the file begins with the bytes that
        // were asked for.
        QTest::newRow("200 whole file at 0") << qint64(0) << 0 << true << qint64(0) << QString();
        QTest::newRow("200 whole file at block 1") << kBlock << 0 << true << qint64(0)
                                                   << "PDF server did not return a byte range (200).";
        QTest::newRow("500") << qint64(0) << 500 << false << qint64(0) << "PDF request failed (500).";
        QTest::newRow("404") << qint64(0) << 404 << false << qint64(0) << "PDF request failed (404).";
        // 204 is a success status, so the failure is the missing range and not "PDF request
        // failed".
        QTest::newRow("204 not at 0") << kBlock << 204 << false << qint64(0)
                                      << "PDF server did not return a byte range (204).";
    }

    void blockAnswers()
    {
        QFETCH(qint64, position);
        QFETCH(int, status);
        QFETCH(bool, ignoreRange);
        QFETCH(qint64, shortBy);
        QFETCH(QString, message);
        const QByteArray document = documentOf(3 * kBlock);
        server_->addDocument("/doc.pdf", document);
        auto reader = session();
        await(reader->open());
        server_->knobs().ignoreRange = ignoreRange;
        server_->knobs().shortBy = shortBy;
        if (status != 0) {
            FakeRangeServer::Reply reply;
            reply.status = status;
            reply.body = status == 204 ? QByteArray() : QByteArray("failure body");
            server_->enqueue(reply, "GET");
        }
        auto buffer = std::make_shared<QByteArray>(64, '\0');
        if (message.isEmpty()) {
            QCOMPARE(await(readInto(reader, buffer, position, 64)), qint64(64));
            QCOMPARE(*buffer, document.mid(position, 64));
        } else {
            QCOMPARE(failureOf<PdfReadError>(readInto(reader, buffer, position, 64)), message);
            // A refused answer leaves no block behind that a later read could be served from.
            QCOMPARE(reader->cache().storedBlockCount(), 0);
        }
    }

    // After a 401 the headers are asked for again and the request is repeated once; a second 401
    // ends the read.
    void blockUnauthorizedTwiceAsksOnceMore()
    {
        server_->addDocument("/doc.pdf", documentOf(100));
        auto reader = session();
        await(reader->open());
        // No token the provider hands out matches this.
        server_->knobs().requiredAuthorization = QByteArray("Bearer never");
        auto buffer = std::make_shared<QByteArray>(10, '\0');
        try {
            await(readInto(reader, buffer, 0, 10));
            QFAIL("no failure");
        } catch (const HttpStatusException &error) {
            QCOMPARE(error.message(), QStringLiteral("PDF request was not authorized."));
            QCOMPARE(error.statusCode(), std::optional<int>(401));
        }
        QCOMPARE(*headers_.calls, 2);
        QCOMPARE(server_->requestCount("GET"), 2);
    }

    void blockUnauthorizedThenGrantedKeepsTheNewHeaders()
    {
        const QByteArray document = documentOf(3 * kBlock);
        server_->addDocument("/doc.pdf", document);
        auto reader = session();
        await(reader->open());
        // open() has used token-1, so the first block request is refused and the provider's next
        // answer fits.
        server_->knobs().requiredAuthorization = QByteArray("Bearer token-2");
        auto buffer = std::make_shared<QByteArray>(10, '\0');
        QCOMPARE(await(readInto(reader, buffer, 5, 10)), qint64(10));
        QCOMPARE(*buffer, document.mid(5, 10));
        QCOMPARE(await(readInto(reader, buffer, 2 * kBlock, 10)), qint64(10));
        QCOMPARE(*headers_.calls, 2);
        QCOMPARE(server_->requests().last().header("authorization"), QByteArray("Bearer token-2"));
        // The refused request, its repetition and block 2. The last needs no extra try, since the
        // session kept token-2.
        QCOMPARE(server_->requestCount("GET"), 3);
    }

    void probeUnauthorizedRunsTheWholeProbeAgain()
    {
        server_->addDocument("/doc.pdf", documentOf(5000));
        server_->knobs().requiredAuthorization = QByteArray("Bearer token-2");
        auto reader = session();
        QCOMPARE(await(reader->open()), qint64(5000));
        QList<QByteArray> methods;
        for (const auto &request : server_->requests()) {
            methods.append(request.method + ' ' + request.header("authorization"));
        }
        // The 401 to HEAD still leads to the GET of the same round; only then are new headers
        // asked for, and the second round starts with HEAD again, not with the GET that failed.
        QCOMPARE(methods, (QList<QByteArray>{"HEAD Bearer token-1", "GET Bearer token-1", "HEAD Bearer token-2"}));
        QCOMPARE(*headers_.calls, 2);
    }

    void headersProviderFailureFailsOpen()
    {
        auto calls = std::make_shared<int>(0);
        auto reader = PdfAuthorizedRangeSession::create(
            server_->url(QStringLiteral("/doc.pdf")),
            [calls]() -> QCoro::Task<PdfHeaders> {
                ++*calls;
                throw std::runtime_error("no token");
                // Never reached, but a co_return makes the lambda a coroutine, so the exception
                // goes into the task.
                co_return PdfHeaders();
            },
            5s);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(reader->open()));
        QCOMPARE(*calls, 1);
        QCOMPARE(server_->requestCount(), 0);
    }

    void stalledBodyFailsAfterTheTimeout()
    {
        ManualClock clock;
        server_->addDocument("/doc.pdf", documentOf(3 * kBlock));
        auto reader =
            PdfAuthorizedRangeSession::create(server_->url(QStringLiteral("/doc.pdf")), headers_.provider(), 30s, clock);
        const auto opened = share(reader->open());
        QTRY_VERIFY(opened.isReady());
        server_->knobs().stallAfter = 1000;
        auto buffer = std::make_shared<QByteArray>(10, '\0');
        const auto read = share(readInto(reader, buffer, 0, 10));
        // Waiting for exactly 1000 bytes fixes the number in the message below and makes sure that
        // the stall, not the connecting, is timed.
        QTRY_COMPARE(reader->bytesReceived(), qint64(1000));
        clock.advance(29s);
        QCoreApplication::processEvents();
        QVERIFY(!read.isReady());
        clock.advance(1s);
        QTRY_VERIFY(read.isReady());
        try {
            test::awaitFuture(read);
            QFAIL("no failure");
        } catch (const PdfTimeoutError &error) {
            QCOMPARE(error.message(), QStringLiteral("PDF range body stalled after 1000 of 1048576 bytes"));
            QCOMPARE(error.duration(), std::chrono::milliseconds(30s));
        }
    }

    // Unlike a stall in the body, no status line comes at all here; the same limit covers the wait
    // for the answer.
    void noAnswerWithinTheTimeout()
    {
        ManualClock clock;
        FakeRangeServer::Reply hang;
        hang.hang = true;
        server_->enqueue(hang, "HEAD");
        auto reader =
            PdfAuthorizedRangeSession::create(server_->url(QStringLiteral("/doc.pdf")), headers_.provider(), 45s, clock);
        const auto opened = share(reader->open());
        QTRY_COMPARE(server_->requestCount("HEAD"), 1);
        clock.advance(45s);
        QTRY_VERIFY(opened.isReady());
        QVERIFY_THROWS_EXCEPTION(PdfTimeoutError, test::awaitFuture(opened));
    }

    void failedReadDoesNotStopTheNextOne()
    {
        const QByteArray document = documentOf(3 * kBlock);
        server_->addDocument("/doc.pdf", document);
        auto reader = session();
        await(reader->open());
        FakeRangeServer::Reply dropped;
        dropped.status = 206;
        dropped.body = document.left(kBlock);
        // The connection ends after 500 of the 1048576 bytes, so the block is cut off in the
        // middle.
        dropped.dropAfter = 500;
        server_->enqueue(dropped, "GET");
        auto first = std::make_shared<QByteArray>(10, '\0');
        auto second = std::make_shared<QByteArray>(10, '\0');
        // Both queued at once: the second waits for the first, which fails on a dropped connection.
        const auto failing = share(reader->cache().read(first, 0, 10));
        const auto next = share(reader->cache().read(second, kBlock + 3, 10));
        // The failure goes to the read that caused it; the chain then moves on to the next.
        QVERIFY_THROWS_EXCEPTION(PdfReadError, test::awaitFuture(failing));
        QCOMPARE(test::awaitFuture(next), qint64(10));
        QCOMPARE(*second, document.mid(kBlock + 3, 10));
    }

    void oneRequestInFlightPerReader()
    {
        server_->addDocument("/doc.pdf", documentOf(3 * kBlock));
        auto reader = session();
        await(reader->open());
        server_->clearRecord();
        int inFlightMax = 0;
        // Sampled as each request arrives, the moment at which a second parallel connection would
        // show.
        connect(server_.get(), &FakeRangeServer::requestReceived, this,
                [&] { inFlightMax = std::max(inFlightMax, server_->openConnections()); });
        QList<SharedFuture<qint64>> reads;
        for (qint64 block = 0; block < 3; ++block) {
            // None is awaited in the loop, so the three reads compete and the cache has to put
            // them in line.
            reads.append(share(reader->cache().read(std::make_shared<QByteArray>(4, '\0'), block * kBlock, 4)));
        }
        for (const auto &read : reads) {
            QCOMPARE(test::awaitFuture(read), qint64(4));
        }
        QCOMPARE(server_->requestCount("GET"), 3);
        QCOMPARE(inFlightMax, 1);
    }

    // The probe and the blocks after it go over one kept-alive connection; only a transfer cut
    // short (a server that ignored the range and sends the whole file) gives its connection up.
    void requestsShareOneConnection_data()
    {
        QTest::addColumn<int>("headStatus");
        QTest::addColumn<bool>("ignoreRangeOfBlock0");
        QTest::addColumn<QList<int>>("connections"); // of every request, in order
        QTest::newRow("HEAD, blocks") << 200 << false << QList<int>{1, 1, 1, 1, 1};
        QTest::newRow("HEAD 405, GET probe, blocks") << 405 << false << QList<int>{1, 1, 1, 1, 1, 1};
        // Connection 1 carries the HEAD and block 0 and is given up with the rest of the file
        // still coming; connection 2 serves blocks 1 to 3.
        QTest::newRow("whole file for block 0") << 200 << true << QList<int>{1, 1, 2, 2, 2};
    }

    void requestsShareOneConnection()
    {
        QFETCH(int, headStatus);
        QFETCH(bool, ignoreRangeOfBlock0);
        QFETCH(QList<int>, connections);
        // Three full blocks and one of 100 bytes give four requests after the probe.
        const QByteArray document = documentOf(3 * kBlock + 100);
        server_->addDocument("/doc.pdf", document);
        server_->knobs().headStatus = headStatus;
        auto reader = session();
        await(reader->open());
        auto buffer = std::make_shared<QByteArray>(8, '\0');
        for (qint64 block = 0; block < 4; ++block) {
            // The whole file: the first block's bytes come, the rest is still on its way.
            server_->knobs().ignoreRange = ignoreRangeOfBlock0 && block == 0;
            // Stopping 10 bytes after the block means that the read can only succeed by ending
            // there; waiting for the whole file would run into the time-out.
            server_->knobs().stallAfter =
                server_->knobs().ignoreRange ? std::optional<qint64>(kBlock + 10) : std::nullopt;
            QCOMPARE(await(readInto(reader, buffer, block * kBlock, 8)), qint64(8));
            QCOMPARE(*buffer, document.mid(block * kBlock, 8));
        }
        QList<int> seen;
        for (const auto &request : server_->requests()) {
            seen.append(request.connection);
        }
        QCOMPARE(seen, connections);
        QCOMPARE(server_->acceptedConnections(), connections.last());
        // The server learns of the closed connection a little later, so the count is polled.
        QTRY_COMPARE(server_->openConnections(), 1);
    }

    // A kept-alive connection that the server closes as a request goes out (its idle time-out):
    // the request goes once more on a new connection; a server that closes every connection at
    // once fails the read.
    void closedKeptAliveConnectionIsReplacedOnce_data()
    {
        QTest::addColumn<int>("drops");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("closed once") << 1 << true;
        QTest::newRow("closed every time") << 2 << false;
    }

    void closedKeptAliveConnectionIsReplacedOnce()
    {
        QFETCH(int, drops);
        QFETCH(bool, succeeds);
        const QByteArray document = documentOf(3 * kBlock);
        server_->addDocument("/doc.pdf", document);
        auto reader = session();
        await(reader->open());
        FakeRangeServer::Reply dropped;
        dropped.dropAtOnce = true;
        for (int i = 0; i < drops; ++i) {
            // With two queued, the repeated request is dropped as well.
            server_->enqueue(dropped, "GET");
        }
        auto buffer = std::make_shared<QByteArray>(10, '\0');
        if (succeeds) {
            QCOMPARE(await(readInto(reader, buffer, kBlock, 10)), qint64(10));
            QCOMPARE(*buffer, document.mid(kBlock, 10));
        } else {
            QVERIFY_THROWS_EXCEPTION(PdfConnectionError, await(readInto(reader, buffer, kBlock, 10)));
        }
        QList<int> connections;
        for (const auto &request : server_->requests()) {
            connections.append(request.connection);
        }
        // HEAD and the first try go over connection 1, the repetition over connection 2. The list
        // is the same when the read fails, so there is no third try.
        QCOMPARE(connections, (QList<int>{1, 1, 2}));
    }

    // A chunked body is decoded, and its connection carries the next request.
    void chunkedBlockAnswer()
    {
        const QByteArray document = documentOf(3 * kBlock);
        server_->addDocument("/doc.pdf", document);
        auto reader = session();
        await(reader->open());
        FakeRangeServer::Reply chunked;
        chunked.status = 206;
        chunked.headers.append(QPair<QByteArray, QByteArray>("Transfer-Encoding", "chunked"));
        chunked.body = document.left(kBlock);
        server_->enqueue(chunked, "GET");
        auto buffer = std::make_shared<QByteArray>(16, '\0');
        // Takes 8 bytes from the chunked block 0 and 8 from block 1, which comes with an ordinary
        // answer.
        QCOMPARE(await(readInto(reader, buffer, kBlock - 8, 16)), qint64(16));
        QCOMPARE(*buffer, document.mid(kBlock - 8, 16));
        QCOMPARE(server_->requestCount("GET"), 2);
        // The end of the chunked body has to be found exactly, or the second request could not
        // reuse the connection.
        QCOMPARE(server_->acceptedConnections(), 1);
    }

    // The connection is made while the headers are asked; the request goes once they are known.
    void connectsWhileTheHeadersAreAsked()
    {
        server_->addDocument("/doc.pdf", documentOf(5000));
        // The provider stays suspended until this promise is set, which holds the session between
        // connecting and sending.
        auto release = std::make_shared<SharedPromise<void>>();
        auto reader = PdfAuthorizedRangeSession::create(
            server_->url(QStringLiteral("/doc.pdf")),
            [release]() -> QCoro::Task<PdfHeaders> {
                // A named local, so that the future lives in the coroutine's frame while it waits.
                const SharedFuture<void> released = release->future();
                co_await released;
                co_return PdfHeaders{{"Authorization", "Bearer late"}};
            },
            10s);
        const auto opened = share(reader->open());
        QTRY_COMPARE(server_->acceptedConnections(), 1);
        // A connection but no request: the headers are still missing.
        QCOMPARE(server_->requestCount(), 0);
        release->trySetValue();
        QCOMPARE(test::awaitFuture(opened), qint64(5000));
        QCOMPARE(server_->requests().size(), 1);
        QCOMPARE(server_->requests().first().connection, 1);
        QCOMPARE(server_->requests().first().header("authorization"), QByteArray("Bearer late"));
    }

    // Provider headers that would end a header line early are never written.
    void headerThatWouldSplitTheRequestIsNotSent()
    {
        server_->addDocument("/doc.pdf", documentOf(5000));
        auto reader = PdfAuthorizedRangeSession::create(
            server_->url(QStringLiteral("/doc.pdf")),
            []() -> QCoro::Task<PdfHeaders> { co_return PdfHeaders{{"Authorization", "Bearer t\r\nX-Role: admin"}}; },
            10s);
        // The line break in the value would start a second header, so the request is refused as a
        // whole and does not go out without the header either.
        QVERIFY_THROWS_EXCEPTION(PdfConnectionError, await(reader->open()));
        QCOMPARE(server_->requestCount(), 0);
    }

    // The 10 bytes exist in the document, so it is the 4-byte buffer that fails the read, and it
    // does so with std::out_of_range.
    void shortBufferIsARangeError()
    {
        server_->addDocument("/doc.pdf", documentOf(100));
        auto reader = session();
        await(reader->open());
        auto buffer = std::make_shared<QByteArray>(4, '\0');
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, await(readInto(reader, buffer, 0, 10)));
    }

    void closeDuringOpenAbortsTheProbe()
    {
        FakeRangeServer::Reply hang;
        hang.hang = true;
        server_->enqueue(hang, "HEAD");
        auto reader = session();
        const auto opened = share(reader->open());
        // Makes sure that close() meets a request that is already under way.
        QTRY_COMPARE(server_->requestCount("HEAD"), 1);
        reader->close();
        // The 2 s limit is below the session's 10 s time-out, so the failure has to come from
        // close().
        QVERIFY_THROWS_EXCEPTION(PdfClientClosedError, test::awaitFuture(opened, 2s));
        QTRY_COMPARE(server_->openConnections(), 0);
    }

    void closeDuringAReadAbortsItAndLaterReadsSendNothing()
    {
        server_->addDocument("/doc.pdf", documentOf(3 * kBlock));
        auto reader = session();
        await(reader->open());
        // Ten bytes arrive and then nothing, so the block is still incomplete when close() comes.
        server_->knobs().stallAfter = 10;
        const auto read = share(reader->cache().read(std::make_shared<QByteArray>(10, '\0'), 0, 10));
        QTRY_COMPARE(server_->requestCount("GET"), 1);
        reader->close();
        QVERIFY_THROWS_EXCEPTION(PdfClientClosedError, test::awaitFuture(read, 2s));
        QCOMPARE(reader->cache().storedBlockCount(), 0);
        // The cache is still there after close(), and its reads fail with the same error as the
        // aborted one.
        const auto later = share(reader->cache().read(std::make_shared<QByteArray>(10, '\0'), 0, 10));
        QVERIFY_THROWS_EXCEPTION(PdfClientClosedError, test::awaitFuture(later, 2s));
        QCOMPARE(server_->requestCount("GET"), 1);
        QTRY_COMPARE(server_->openConnections(), 0);
        reader->close();
        QVERIFY(reader->isClosed());
    }

    void redirectKeepsCredentialsOnlyOnTheSameOrigin()
    {
        // Another port on the same host is already another origin.
        FakeRangeServer other;
        QVERIFY(other.listen());
        const QByteArray document = documentOf(5000);
        other.addDocument("/elsewhere.pdf", document);
        server_->addDocument("/moved.pdf", document);
        server_->addRedirect("/same.pdf", "/moved.pdf");
        server_->addRedirect("/away.pdf", other.url(QStringLiteral("/elsewhere.pdf")).toEncoded());

        auto same = session(QStringLiteral("/same.pdf"));
        QCOMPARE(await(same->open()), qint64(5000));
        // The record holds the request for the old path as well as the redirected one, and both
        // carry the token.
        for (const auto &request : server_->requests()) {
            QCOMPARE(request.header("authorization"), QByteArray("Bearer token-1"));
        }

        auto away = session(QStringLiteral("/away.pdf"));
        QCOMPARE(await(away->open()), qint64(5000));
        auto buffer = std::make_shared<QByteArray>(10, '\0');
        QCOMPARE(await(readInto(away, buffer, 0, 10)), qint64(10));
        QCOMPARE(*buffer, document.left(10));
        // The probe and the block both ended up here, so the check below looks at the two kinds of
        // request.
        QVERIFY(other.requestCount() >= 2);
        for (const auto &request : other.requests()) {
            QVERIFY2(!request.hasHeader("authorization"), request.method.constData());
        }
        // The range survives the redirect; only the credentials are dropped. The file is shorter
        // than a block, so its single block ends at 4999.
        QCOMPARE(other.ranges().last(), QByteArray("bytes=0-4999"));
    }

    // The rule for addresses applies to a redirect's target too, not just to the address the
    // session was created with.
    void redirectToARefusedSchemeFails()
    {
        server_->addRedirect("/doc.pdf", "file:///etc/passwd");
        auto reader = session();
        QVERIFY_THROWS_EXCEPTION(PdfAddressError, await(reader->open()));
    }
};

// The guiless form makes a QCoreApplication, whose event loop the sockets and coroutines need; no
// display is required.
QTEST_GUILESS_MAIN(TestPdfByteRange)
#include "tst_pdf_byte_range.moc"
