// The document client's HTTP/1.1 wire format: the request it writes, the answer heads it reads,
// how a body is framed, and the chunked body decoder, including the malformed and hostile forms a
// server (or something between) can send.

#include "core/pdf/pdf_http_wire.h"

#include <QtTest>

using namespace vardek;

// Pins down the wire format as literal bytes, without a network. The slots follow an exchange in
// order: a request is written, an answer head is parsed, the body's framing is derived from that
// head, and a chunked body is decoded. framing() runs the head parser first, so a fault there
// shows up in both places. Where a slot has a twin ending in _data, Qt Test runs it once per row
// of that table, and each run builds its own head or decoder, so rows do not affect each other.
class TestPdfHttpWire : public QObject {
    Q_OBJECT

private slots:
    void request()
    {
        // The escapes have to reach the wire untouched. A decoded %20 would put a space inside the
        // request line, and a decoded %2B would change the value of sig to x+y.
        const std::optional<QByteArray> request =
            pdfHttpRequest("GET", QUrl(QStringLiteral("https://cdn.example/files/a%20b.pdf?sig=x%2By&e=1")),
                           {{"Authorization", "Bearer t"}, {"Range", "bytes=0-1048575"}});
        QVERIFY(request);
        QCOMPARE(*request, QByteArray("GET /files/a%20b.pdf?sig=x%2By&e=1 HTTP/1.1\r\n"
                                      "Host: cdn.example\r\n"
                                      "Authorization: Bearer t\r\n"
                                      "Range: bytes=0-1048575\r\n"
                                      "\r\n"));
    }

    // Host names a port just when it differs from the scheme's default: 443 on https is dropped,
    // 8080 on http stays. An IPv6 address keeps its brackets, which separate it from the port in
    // [::1]:9.
    void requestHost_data()
    {
        QTest::addColumn<QString>("address");
        // The expected bytes are wrapped in QByteArray because Qt Test stores a bare string
        // literal as a QString, which does not fit this column.
        QTest::addColumn<QByteArray>("host");
        QTest::newRow("default https port") << "https://cdn.example:443/d.pdf" << QByteArray("cdn.example");
        QTest::newRow("other port") << "http://127.0.0.1:8080/d.pdf" << QByteArray("127.0.0.1:8080");
        QTest::newRow("ipv6") << "http://[::1]:9/d.pdf" << QByteArray("[::1]:9");
        QTest::newRow("no path") << "https://cdn.example" << QByteArray("cdn.example");
    }

    void requestHost()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, host);
        const std::optional<QByteArray> request = pdfHttpRequest("HEAD", QUrl(address), {});
        QVERIFY(request);
        // Both line ends are part of the match, so a leftover :443 after the host would fail it.
        QVERIFY2(request->contains("\r\nHost: " + host + "\r\n"), request->constData());
        QVERIFY(request->startsWith("HEAD /"));
    }

    // A header that would end early and smuggle a header (or a request) of its own is not sent.
    void requestRefusesUnsafeHeaders_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("CRLF in value") << QByteArray("Authorization") << QByteArray("Bearer t\r\nX-Admin: 1");
        QTest::newRow("LF in value") << QByteArray("Authorization") << QByteArray("Bearer t\nX: 1");
        // The length is given because the constructor would otherwise stop at the NUL and test the
        // valid value "a".
        QTest::newRow("NUL in value") << QByteArray("Cookie") << QByteArray("a\0b", 3);
        // A space or colon would shift where the name ends: X:Token with the value 1 would be read
        // as a header X whose value is "Token: 1".
        QTest::newRow("space in name") << QByteArray("X Token") << QByteArray("1");
        QTest::newRow("colon in name") << QByteArray("X:Token") << QByteArray("1");
        QTest::newRow("empty name") << QByteArray() << QByteArray("1");
        // The request already takes Host from the URL, so a second one is refused, in lower case
        // too, because header names ignore case.
        QTest::newRow("second Host") << QByteArray("host") << QByteArray("evil.example");
    }

    void requestRefusesUnsafeHeaders()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        QVERIFY(!pdfHttpRequest("GET", QUrl(QStringLiteral("https://cdn.example/d.pdf")), {{name, value}}));
    }

    // In incomplete and malformed rows the last three columns are filler, since head() compares
    // them just for a complete head. Each value must have its column's exact type, hence
    // qsizetype(46) and not a plain 46.
    void head_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("result"); // PdfHttpHeadStatus
        QTest::addColumn<int>("status");
        QTest::addColumn<qsizetype>("consumed");
        QTest::addColumn<QByteArray>("contentRange");
        const int complete = int(PdfHttpHeadStatus::complete);
        const int incomplete = int(PdfHttpHeadStatus::incomplete);
        const int malformed = int(PdfHttpHeadStatus::malformed);
        const QByteArray partial = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-0/10\r\n\r\n";
        QTest::newRow("206, body after") << partial + "X" << complete << 206 << partial.size() << QByteArray("bytes 0-0/10");
        QTest::newRow("bare LF") << QByteArray("HTTP/1.1 200 OK\nContent-Range:  bytes 1-2/3 \n\nbody") << complete << 200
                                 << qsizetype(46) << QByteArray("bytes 1-2/3");
        QTest::newRow("no reason") << QByteArray("HTTP/1.0 404\r\n\r\n") << complete << 404 << qsizetype(16) << QByteArray();
        // A continued line is joined to the value with a single space, while consumed counts the
        // raw bytes: 16 + 26 + 5 + 2 = 49.
        QTest::newRow("folded value") << QByteArray("HTTP/1.1 206 P\r\nContent-Range: bytes 0-0\r\n /7\r\n\r\n")
                                      << complete << 206 << qsizetype(49) << QByteArray("bytes 0-0 /7");
        QTest::newRow("head not ended") << partial.left(partial.size() - 2) << incomplete << 0 << qsizetype(0) << QByteArray();
        QTest::newRow("status line only") << QByteArray("HTTP/1.1 206") << incomplete << 0 << qsizetype(0) << QByteArray();
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << malformed << 0 << qsizetype(0) << QByteArray();
        QTest::newRow("HTTP/2 text") << QByteArray("HTTP/2 200\r\n\r\n") << malformed << 0 << qsizetype(0) << QByteArray();
        QTest::newRow("status of two digits") << QByteArray("HTTP/1.1 20 OK\r\n\r\n") << malformed << 0 << qsizetype(0)
                                              << QByteArray();
        QTest::newRow("header without colon") << QByteArray("HTTP/1.1 200 OK\r\nbroken\r\n\r\n") << malformed << 0
                                              << qsizetype(0) << QByteArray();
        // With a blank before the colon, one reader may see Content-Length and another an unknown
        // name, and they would disagree on where the body ends. The whole head is refused instead.
        QTest::newRow("space before colon") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length : 5\r\n\r\n") << malformed
                                            << 0 << qsizetype(0) << QByteArray();
        // A carriage return or NUL inside a value, continued or not, would end the value early
        // for a reader that takes it for a line end.
        QTest::newRow("bare CR in a folded value")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n 1206g: x\rX-Injected: 1\r\n\r\n") << malformed
            << 0 << qsizetype(0) << QByteArray();
        QTest::newRow("NUL in a folded value") << QByteArray("HTTP/1.1 200 OK\r\nX-A: a\r\n b\0c\r\n\r\n", 33)
                                               << malformed << 0 << qsizetype(0) << QByteArray();
        QTest::newRow("fold without header") << QByteArray("HTTP/1.1 200 OK\r\n folded\r\n\r\n") << malformed << 0
                                             << qsizetype(0) << QByteArray();
        QTest::newRow("leading blank line") << QByteArray("\r\nHTTP/1.1 200 OK\r\n\r\n") << malformed << 0 << qsizetype(0)
                                            << QByteArray();
        const QByteArray endless = "HTTP/1.1 200 OK\r\nX-Filler: " + QByteArray(kPdfHttpMaxHeadBytes, 'a');
        // A head past the limit has to be malformed and not incomplete, or the caller would keep
        // buffering as long as the server sends. The next row shows that the limit also holds for
        // a head that does end.
        QTest::newRow("too large, not ended") << endless << malformed << 0 << qsizetype(0) << QByteArray();
        QTest::newRow("too large, ended") << endless + "\r\n\r\n" << malformed << 0 << qsizetype(0) << QByteArray();
    }

    void head()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, result);
        QFETCH(int, status);
        QFETCH(qsizetype, consumed);
        QFETCH(QByteArray, contentRange);
        PdfHttpHead head;
        qsizetype used = 0;
        QCOMPARE(int(parsePdfHttpHead(bytes, head, used)), result);
        if (result == int(PdfHttpHeadStatus::complete)) {
            QCOMPARE(head.status, status);
            QCOMPARE(used, consumed);
            // The rows spell the name Content-Range, so this also checks that the lookup ignores
            // case.
            QCOMPARE(head.header("content-range"), contentRange);
        }
    }

    void framing_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("kind"); // −1: unreadable
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("keepAlive");
        using Kind = PdfHttpBodyFraming::Kind;
        QTest::newRow("length") << QByteArray("GET") << QByteArray("HTTP/1.1 206 P\r\nContent-Length: 1048576\r\n\r\n")
                                << int(Kind::length) << qint64(1048576) << true;
        QTest::newRow("repeated equal lengths")
            << QByteArray("GET") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5, 5\r\nContent-Length: 5\r\n\r\n")
            << int(Kind::length) << qint64(5) << true;
        // On a GET a negative length is unreadable. An answer to HEAD has no body, so here the
        // header must not even be judged.
        QTest::newRow("HEAD ignores its length") << QByteArray("HEAD")
                                                 << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n")
                                                 << int(Kind::none) << qint64(0) << true;
        QTest::newRow("204") << QByteArray("GET") << QByteArray("HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n")
                             << int(Kind::none) << qint64(0) << true;
        QTest::newRow("304") << QByteArray("GET") << QByteArray("HTTP/1.1 304 Not Modified\r\n\r\n") << int(Kind::none)
                             << qint64(0) << true;
        // Transfer-Encoding beats Content-Length, and the last coding decides, whatever its case.
        // The length is reported as 0 because the chunks carry their own sizes.
        QTest::newRow("chunked over length")
            << QByteArray("GET")
            << QByteArray("HTTP/1.1 206 P\r\nContent-Length: 3\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n")
            << int(Kind::chunked) << qint64(0) << true;
        // As chunked is not the last coding, chunk sizes cannot mark the end. The body runs until
        // the connection closes, so keepAlive must be false.
        QTest::newRow("other coding last") << QByteArray("GET")
                                           << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n")
                                           << int(Kind::untilClose) << qint64(0) << false;
        QTest::newRow("no length") << QByteArray("GET") << QByteArray("HTTP/1.1 200 OK\r\n\r\n") << int(Kind::untilClose)
                                   << qint64(0) << false;
        QTest::newRow("Connection: close") << QByteArray("GET")
                                           << QByteArray("HTTP/1.1 206 P\r\nConnection: Close\r\nContent-Length: 2\r\n\r\n")
                                           << int(Kind::length) << qint64(2) << false;
        QTest::newRow("HTTP/1.0") << QByteArray("GET") << QByteArray("HTTP/1.0 206 P\r\nContent-Length: 2\r\n\r\n")
                                  << int(Kind::length) << qint64(2) << false;
        QTest::newRow("HTTP/1.0 keep-alive")
            << QByteArray("GET") << QByteArray("HTTP/1.0 206 P\r\nConnection: keep-alive\r\nContent-Length: 2\r\n\r\n")
            << int(Kind::length) << qint64(2) << true;
        QTest::newRow("negative length") << QByteArray("GET") << QByteArray("HTTP/1.1 206 P\r\nContent-Length: -1\r\n\r\n")
                                         << -1 << qint64(0) << false;
        QTest::newRow("lengths that differ")
            << QByteArray("GET") << QByteArray("HTTP/1.1 206 P\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n") << -1
            << qint64(0) << false;
        // The number exceeds the largest qint64, 9223372036854775807. It has to be refused and
        // must not wrap round to some other length.
        QTest::newRow("length too large")
            << QByteArray("GET") << QByteArray("HTTP/1.1 206 P\r\nContent-Length: 99999999999999999999\r\n\r\n") << -1
            << qint64(0) << false;
    }

    void framing()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, head);
        QFETCH(int, kind);
        QFETCH(qint64, length);
        QFETCH(bool, keepAlive);
        PdfHttpHead parsed;
        qsizetype used = 0;
        // Rows with an unreadable length must pass this step too: a bad Content-Length is found by
        // the framing, not by the head parser.
        QCOMPARE(parsePdfHttpHead(head, parsed, used), PdfHttpHeadStatus::complete);
        const std::optional<PdfHttpBodyFraming> framing = pdfHttpBodyFraming(method, parsed);
        if (kind < 0) {
            QVERIFY(!framing);
            return;
        }
        QVERIFY(framing);
        QCOMPARE(int(framing->kind), kind);
        QCOMPARE(framing->length, length);
        QCOMPARE(framing->keepAlive, keepAlive);
    }

    void chunked_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QByteArray>("decoded");
        QTest::addColumn<qsizetype>("left"); // bytes after the body's end
        QTest::newRow("two chunks") << QByteArray("5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n") << true
                                    << QByteArray("hello world") << qsizetype(0);
        QTest::newRow("extension and trailer") << QByteArray("5;name=x\r\nhello\r\n0\r\nX-Sum: 1\r\n\r\n") << true
                                               << QByteArray("hello") << qsizetype(0);
        QTest::newRow("upper-case size, bare LF") << QByteArray("A\nabcdefghij\n0\n\n") << true
                                                  << QByteArray("abcdefghij") << qsizetype(0);
        QTest::newRow("next answer behind it") << QByteArray("1\r\nx\r\n0\r\n\r\nHTTP/1.1") << true << QByteArray("x")
                                               << qsizetype(8);
        // Data is handed out as it arrives: three of the five bytes come through although the
        // chunk is not complete, and isDone() stays false.
        QTest::newRow("not ended") << QByteArray("5\r\nhel") << false << QByteArray("hel") << qsizetype(0);
    }

    // Fed at once and byte by byte (a body comes in pieces of any size), the same bytes come out.
    void chunked()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, done);
        QFETCH(QByteArray, decoded);
        QFETCH(qsizetype, left);
        PdfHttpChunkedDecoder whole;
        QByteArray out;
        QCOMPARE(whole.feed(body, out), body.size() - left);
        QCOMPARE(whole.isDone(), done);
        QCOMPARE(out, decoded);

        PdfHttpChunkedDecoder pieces;
        QByteArray outPieces;
        qsizetype used = 0;
        // One byte at a time splits sizes and line ends across calls, so the decoder has to carry
        // its position over. The loop stops at the end of the body, which leaves the bytes of a
        // following answer unread.
        for (qsizetype i = 0; i < body.size() && !pieces.isDone(); ++i) {
            used += pieces.feed(QByteArrayView(body).sliced(i, 1), outPieces);
        }
        QCOMPARE(used, body.size() - left);
        QCOMPARE(pieces.isDone(), done);
        QCOMPARE(outPieces, decoded);
    }

    void chunkedMalformed_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no size") << QByteArray("\r\nhello\r\n");
        QTest::newRow("not hexadecimal") << QByteArray("5g\r\nhello\r\n");
        QTest::newRow("negative") << QByteArray("-5\r\nhello\r\n");
        // This is 2 to the power of 60, which still fits a signed 64-bit integer, so an overflow
        // check alone would let it pass.
        QTest::newRow("size too large") << QByteArray("1000000000000000\r\n");
        QTest::newRow("data longer than its size") << QByteArray("2\r\nabc\r\n0\r\n\r\n");
        // Neither this body nor the next contains the line end the decoder is waiting for. It has
        // to give up by itself within 5000 bytes instead of asking for more.
        QTest::newRow("endless size line") << QByteArray(5000, '1');
        QTest::newRow("endless trailer") << QByteArray("0\r\n") + QByteArray(5000, 'x');
    }

    void chunkedMalformed()
    {
        QFETCH(QByteArray, body);
        PdfHttpChunkedDecoder decoder;
        QByteArray out;
        QCOMPARE(decoder.feed(body, out), qsizetype(-1));
        QVERIFY(decoder.hasFailed());
        // A failure is final. These bytes form a valid empty body, yet a decoder that has lost its
        // place in the stream must not start again on them.
        QCOMPARE(decoder.feed("0\r\n\r\n", out), qsizetype(-1));
    }
};

// Runs under a QCoreApplication, so no display is needed. The class is declared in this .cpp,
// which is why the moc output is included after it.
QTEST_GUILESS_MAIN(TestPdfHttpWire)
#include "tst_pdf_http_wire.moc"
