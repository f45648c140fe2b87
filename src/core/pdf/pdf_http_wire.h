#pragma once

// The HTTP/1.1 wire format of the document client (pdf_http_client.h), without sockets: the
// request it writes, the head of an answer, how the answer's body is framed, and the decoder of
// a chunked body. Everything here reads outside input (a document server's bytes) and is fuzzed
// (fuzz/targets/pdf_http_wire.cpp).

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QUrl>

#include <optional>

namespace vardek {

using PdfWireHeaders = QList<QPair<QByteArray, QByteArray>>;

// The bytes of a request: "<method> <path and query> HTTP/1.1", Host, the given headers in
// order, and the end of the head. None when a header name is not a token or a name or value
// holds CR, LF or NUL (they would end the header early and let text become a header of its own).
std::optional<QByteArray> pdfHttpRequest(const QByteArray &method, const QUrl &url, const PdfWireHeaders &headers);

// The head of an answer: "HTTP/1.<n> <status> <reason>" and its header lines.
struct PdfHttpHead {
    int status = 0;
    int minorVersion = 1;
    PdfWireHeaders headers;

    // The value of a header (name without regard to case), or a null array; of several with one
    // name, the first.
    QByteArray header(QByteArrayView name) const;
    // Whether a comma-separated header holds a token (without regard to case), as in
    // "Connection: close" or "Transfer-Encoding: gzip, chunked".
    bool headerHasToken(QByteArrayView name, QByteArrayView token) const;
};

// An answer's head larger than this is refused.
inline constexpr qsizetype kPdfHttpMaxHeadBytes = 64 * 1024;

enum class PdfHttpHeadStatus { incomplete, complete, malformed };

// Reads a head from the start of `bytes`. complete: `head` is filled and `consumed` is its size
// with the blank line that ends it; incomplete: more bytes are needed (never when `bytes` holds
// more than kPdfHttpMaxHeadBytes without a blank line: that is malformed). Lines end with CRLF or
// a bare LF; a header line that begins with a space or a tab continues the previous value.
PdfHttpHeadStatus parsePdfHttpHead(QByteArrayView bytes, PdfHttpHead &head, qsizetype &consumed);

// How the body of an answer ends.
struct PdfHttpBodyFraming {
    enum class Kind { none, length, chunked, untilClose };
    Kind kind = Kind::none;
    qint64 length = 0;
    // The connection can carry the next request once the body has ended.
    bool keepAlive = true;
};

// The framing of the answer to a request of `method`: none for HEAD, 1xx, 204 and 304; chunked
// when Transfer-Encoding ends with "chunked"; else the Content-Length (one non-negative decimal
// value; repeated equal values are accepted); else until the server closes. None when the
// Content-Length is unusable (the answer cannot be read safely).
std::optional<PdfHttpBodyFraming> pdfHttpBodyFraming(const QByteArray &method, const PdfHttpHead &head);

// The Content-Length header as a non-negative decimal integer, or none.
std::optional<qint64> pdfHttpContentLength(const PdfHttpHead &head);

// Decodes a chunked body as its bytes come: sizes in hexadecimal (extensions after ';' are
// skipped), each chunk's data and its CRLF, the zero chunk and the trailer lines to the blank
// line.
class PdfHttpChunkedDecoder {
public:
    // Consumes from `input` what belongs to the body (on completion, bytes after its end stay
    // unconsumed), appends the data to `out`, and gives the count consumed; −1 on a malformed
    // body (then the decoder stays failed).
    qsizetype feed(QByteArrayView input, QByteArray &out);
    bool isDone() const { return state_ == State::done; }
    bool hasFailed() const { return state_ == State::failed; }

private:
    enum class State { size, data, dataEnd, trailer, done, failed };
    static constexpr qsizetype kMaxLine = 4096;
    State state_ = State::size;
    qint64 remaining_ = 0;
    QByteArray line_;
};

} // namespace vardek
