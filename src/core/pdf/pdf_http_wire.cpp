/*
 * Writes request heads, parses answer heads, decides how a body ends and decodes chunked bodies,
 * all on byte arrays without a socket. The same name and value checks apply to headers sent and
 * headers received. An answer goes through parsePdfHttpHead, then pdfHttpBodyFraming, whose result
 * tells whether the bytes after the head need a PdfHttpChunkedDecoder. The functions keep nothing
 * between calls; the decoder does, since a body comes in pieces, so each body needs a new one.
 */
#include "core/pdf/pdf_http_wire.h"

#include "core/pdf/pdf_address.h"

#include <algorithm>
#include <limits>

namespace vardek {

namespace {

bool isTokenChar(char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        return true;
    }
    switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+': case '-': case '.':
    case '^': case '_': case '`': case '|': case '~':
        return true;
    default:
        return false;
    }
}

bool isToken(QByteArrayView text)
{
    // all_of is true for an empty range, so emptiness is tested separately.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Looks only for bytes that break the line structure of a head. Spaces pass, so pdfHttpRequest
// tests the target and the host for them itself.
bool isSafeValue(QByteArrayView text)
{
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// Takes off spaces and tabs only, so a stray CR or NUL stays for isSafeValue to find. The result
// is a view into the caller's bytes.
QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t')) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t')) {
        text.chop(1);
    }
    return text;
}

QByteArrayView withoutCarriageReturn(QByteArrayView line)
{
    if (!line.isEmpty() && line.back() == '\r') {
        line.chop(1);
    }
    return line;
}

// The comma-separated parts of a header value, trimmed.
QList<QByteArrayView> listParts(QByteArrayView value)
{
    // Never ends up empty: a value without a comma gives one part, even when that part is empty,
    // so last() on the result is valid. The parts are views and need the value to outlive them.
    QList<QByteArrayView> parts;
    qsizetype start = 0;
    for (;;) {
        const qsizetype comma = value.indexOf(',', start);
        parts.append(trimmed(value.sliced(start, (comma < 0 ? value.size() : comma) - start)));
        if (comma < 0) {
            return parts;
        }
        start = comma + 1;
    }
}

bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A decimal integer of digits only, without overflow.
std::optional<qint64> decimal(QByteArrayView text)
{
    // 18 digits reach at most 999999999999999999, below the qint64 limit of about 9.22e18, so the
    // sum cannot overflow.
    if (text.isEmpty() || text.size() > 18) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// Reads by fixed positions: "HTTP/1.1 206" has just the 12 characters needed and gives
// minorVersion 1 and status 2 * 100 + 0 * 10 + 6 = 206. `head` is written only after every check
// has passed.
bool parseStatusLine(QByteArrayView line, PdfHttpHead &head)
{
    // "HTTP/1.1 206 Partial Content"; the reason may be empty or missing.
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || line[8] != ' ') {
        return false;
    }
    if (line[7] != '0' && line[7] != '1') {
        return false;
    }
    const QByteArrayView code = line.sliced(9, 3);
    if (!std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }) || code[0] == '0') {
        return false;
    }
    // Refuses a longer code such as 2060 instead of reading it as 206.
    if (line.size() > 12 && line[12] != ' ') {
        return false;
    }
    head.minorVersion = line[7] - '0';
    head.status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
    return true;
}

} // namespace

std::optional<QByteArray> pdfHttpRequest(const QByteArray &method, const QUrl &url, const PdfWireHeaders &headers)
{
    if (!isToken(method) || !url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    // Only the path and the query are sent, never the fragment.
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) {
        target = "/";
    }
    if (url.hasQuery()) {
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    if (!target.startsWith('/') || target.contains(' ') || !isSafeValue(target)) {
        return std::nullopt;
    }
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without brackets, but Host needs them to keep the address's colons
    // apart from the port's: ::1 becomes [::1].
    if (host.contains(':')) {
        host = '[' + host + ']';
    }
    if (const int port = documentPort(url); port != defaultDocumentPort(url)) {
        host += ':' + QByteArray::number(port);
    }
    if (!isSafeValue(host) || host.contains(' ')) {
        return std::nullopt;
    }
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto &[name, value] : headers) {
        // Host is already written from the address, so a given one would be a second; it fails the
        // whole request instead of being dropped.
        if (!isToken(name) || !isSafeValue(value) || equalsIgnoringCase(name, "host")) {
            return std::nullopt;
        }
        request += name + ": " + value + "\r\n";
    }
    request += "\r\n";
    return request;
}

QByteArray PdfHttpHead::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (equalsIgnoringCase(key, name)) {
            return value;
        }
    }
    return {};
}

// Unlike header(), this looks at every header of the name, since a list may be spread over several
// lines. Whole parts are compared: "closed" does not match "close".
bool PdfHttpHead::headerHasToken(QByteArrayView name, QByteArrayView token) const
{
    for (const auto &[key, value] : headers) {
        if (!equalsIgnoringCase(key, name)) {
            continue;
        }
        for (const QByteArrayView part : listParts(value)) {
            if (equalsIgnoringCase(part, token)) {
                return true;
            }
        }
    }
    return false;
}

// The first pass only looks for the blank line; the second parses the lines before it. `head` and
// `consumed` are written on complete alone, so a caller can try again with more bytes.
PdfHttpHeadStatus parsePdfHttpHead(QByteArrayView bytes, PdfHttpHead &head, qsizetype &consumed)
{
    // The end of the head: the first empty line.
    qsizetype end = -1;
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype newline = bytes.indexOf('\n', start);
        if (newline < 0) {
            break;
        }
        // An empty first line does not count as the end; it goes to parseStatusLine, which refuses
        // it.
        if (start > 0 && withoutCarriageReturn(bytes.sliced(start, newline - start)).isEmpty()) {
            end = newline + 1;
            break;
        }
        start = newline + 1;
        if (start > kPdfHttpMaxHeadBytes) {
            return PdfHttpHeadStatus::malformed;
        }
    }
    if (end < 0) {
        return bytes.size() > kPdfHttpMaxHeadBytes ? PdfHttpHeadStatus::malformed : PdfHttpHeadStatus::incomplete;
    }
    // Catches a last line that starts within the limit and ends beyond it. A head of exactly 65536
    // bytes, blank line included, is accepted.
    if (end > kPdfHttpMaxHeadBytes) {
        return PdfHttpHeadStatus::malformed;
    }
    PdfHttpHead parsed;
    qsizetype start = 0;
    bool first = true;
    while (start < end) {
        const qsizetype newline = bytes.indexOf('\n', start);
        const QByteArrayView line = withoutCarriageReturn(bytes.sliced(start, newline - start));
        start = newline + 1;
        if (first) {
            if (!parseStatusLine(line, parsed)) {
                return PdfHttpHeadStatus::malformed;
            }
            first = false;
            continue;
        }
        if (line.isEmpty()) {
            break;
        }
        if (line.front() == ' ' || line.front() == '\t') {
            // Without an earlier header there is no value to continue, and last() needs a
            // non-empty list.
            if (parsed.headers.isEmpty()) {
                return PdfHttpHeadStatus::malformed;
            }
            QByteArray &value = parsed.headers.last().second;
            const QByteArrayView more = trimmed(line);
            if (!isSafeValue(more)) {
                return PdfHttpHeadStatus::malformed;
            }
            if (!more.isEmpty()) {
                // One space replaces the line break and the indent: "a" continued by "  b" becomes
                // "a b".
                value += (value.isEmpty() ? "" : " ") + more.toByteArray();
            }
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // Covers a missing colon (-1) and an empty name (0); a space before the colon fails
        // isToken.
        if (colon <= 0 || !isToken(line.first(colon))) {
            return PdfHttpHeadStatus::malformed;
        }
        const QByteArrayView value = trimmed(line.sliced(colon + 1));
        if (!isSafeValue(value)) {
            return PdfHttpHeadStatus::malformed;
        }
        parsed.headers.append({line.first(colon).toByteArray(), value.toByteArray()});
    }
    head = std::move(parsed);
    consumed = end;
    return PdfHttpHeadStatus::complete;
}

// Gives none both for a missing header and for an unusable one, so pdfHttpBodyFraming checks for
// the header first.
std::optional<qint64> pdfHttpContentLength(const PdfHttpHead &head)
{
    std::optional<qint64> length;
    bool seen = false;
    for (const auto &[key, value] : head.headers) {
        if (!equalsIgnoringCase(key, "content-length")) {
            continue;
        }
        for (const QByteArrayView part : listParts(value)) {
            const std::optional<qint64> one = decimal(part);
            // "5, 5" gives 5 and "5, 6" gives none, whether the values share a line or come in
            // separate headers.
            if (!one || (seen && one != length)) {
                return std::nullopt;
            }
            length = one;
            seen = true;
        }
    }
    return length;
}

std::optional<PdfHttpBodyFraming> pdfHttpBodyFraming(const QByteArray &method, const PdfHttpHead &head)
{
    PdfHttpBodyFraming framing;
    // HTTP/1.1 connections stay open unless told to close; HTTP/1.0 ones close unless told to stay
    // open.
    framing.keepAlive = head.minorVersion >= 1 ? !head.headerHasToken("connection", "close")
                                               : head.headerHasToken("connection", "keep-alive");
    // Has to come first: an answer to HEAD may carry a Content-Length for a body that never comes,
    // and a reader would wait for it.
    if (method == "HEAD" || (head.status >= 100 && head.status < 200) || head.status == 204 || head.status == 304) {
        framing.kind = PdfHttpBodyFraming::Kind::none;
        return framing;
    }
    // Decided before Content-Length, which is ignored when both are present. The local copy keeps
    // the views in `codings` valid.
    const QByteArray transferEncoding = head.header("transfer-encoding");
    if (!transferEncoding.isNull()) {
        const QList<QByteArrayView> codings = listParts(transferEncoding);
        if (equalsIgnoringCase(codings.last(), "chunked")) {
            framing.kind = PdfHttpBodyFraming::Kind::chunked;
        } else {
            // Only the close marks the end of such a body, so the connection cannot carry another
            // request.
            framing.kind = PdfHttpBodyFraming::Kind::untilClose;
            framing.keepAlive = false;
        }
        return framing;
    }
    if (!head.header("content-length").isNull()) {
        const std::optional<qint64> length = pdfHttpContentLength(head);
        if (!length) {
            return std::nullopt;
        }
        framing.kind = PdfHttpBodyFraming::Kind::length;
        framing.length = *length;
        return framing;
    }
    framing.kind = PdfHttpBodyFraming::Kind::untilClose;
    framing.keepAlive = false;
    return framing;
}

// A state machine that can stop at any byte and go on with the next piece.
// "4\r\nabcd\r\n0\r\n\r\n" goes through size, data, dataEnd, size and trailer to done, appends
// "abcd" and gives 14.
qsizetype PdfHttpChunkedDecoder::feed(QByteArrayView input, QByteArray &out)
{
    qsizetype used = 0;
    // Collects a line; true once it is whole (in line_, without its line end).
    auto takeLine = [&]() -> std::optional<bool> {
        const qsizetype newline = input.indexOf('\n', used);
        const qsizetype stop = newline < 0 ? input.size() : newline;
        // Tested before appending, so line_ stays within kMaxLine even when a line comes over many
        // calls.
        if (line_.size() + (stop - used) > kMaxLine) {
            return std::nullopt;
        }
        line_.append(input.sliced(used, stop - used));
        used = newline < 0 ? input.size() : newline + 1;
        if (newline < 0) {
            return false;
        }
        // The CR goes only once the LF is there, so a CRLF split between two calls still works.
        if (line_.endsWith('\r')) {
            line_.chop(1);
        }
        return true;
    };
    while (state_ != State::done && state_ != State::failed && used < input.size()) {
        switch (state_) {
        case State::size: {
            const std::optional<bool> whole = takeLine();
            if (!whole) {
                state_ = State::failed;
                break;
            }
            if (!*whole) {
                break;
            }
            QByteArrayView text = line_;
            if (const qsizetype semicolon = text.indexOf(';'); semicolon >= 0) {
                text = text.first(semicolon);
            }
            text = trimmed(text);
            // At most 15 hexadecimal digits, so the size fits before it is read: a longer line
            // is refused without its digits being added up.
            bool ok = !text.isEmpty() && text.size() <= 15;
            qint64 size = 0;
            for (qsizetype i = 0; ok && i < text.size(); ++i) {
                const char c = text[i];
                const int digit = c >= '0' && c <= '9'   ? c - '0'
                                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                         : -1;
                ok = digit >= 0;
                // "1a" gives 1 * 16 + 10 = 26.
                size = size * 16 + std::max(digit, 0);
            }
            // `text` is a view into line_, so the digits have to be read before this.
            line_.clear();
            if (!ok) {
                state_ = State::failed;
                break;
            }
            remaining_ = size;
            state_ = size == 0 ? State::trailer : State::data;
            break;
        }
        case State::data: {
            // remaining_ is above zero here, since a zero size goes to trailer, so each pass
            // consumes something.
            const qsizetype n = static_cast<qsizetype>(std::min<qint64>(remaining_, input.size() - used));
            out.append(input.sliced(used, n));
            used += n;
            remaining_ -= n;
            if (remaining_ == 0) {
                state_ = State::dataEnd;
            }
            break;
        }
        case State::dataEnd: {
            const std::optional<bool> whole = takeLine();
            // Any text between the data and its line end means that the size did not match the
            // data.
            if (!whole || (*whole && !line_.isEmpty())) {
                state_ = State::failed;
                break;
            }
            if (*whole) {
                state_ = State::size;
            }
            break;
        }
        case State::trailer: {
            const std::optional<bool> whole = takeLine();
            if (!whole) {
                state_ = State::failed;
                break;
            }
            if (*whole) {
                // Trailer lines are dropped; the first empty one ends the body.
                state_ = line_.isEmpty() ? State::done : State::trailer;
                line_.clear();
            }
            break;
        }
        case State::done:
        case State::failed:
            break;
        }
    }
    return state_ == State::failed ? -1 : used;
}

} // namespace vardek
