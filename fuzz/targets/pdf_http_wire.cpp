// Fuzz entry: a document server's answer as the document client reads it (pdf_http_wire.h): the
// head, the body's framing, a chunked body fed in pieces whose sizes the input picks, and the
// address rules on a redirect's location.

#include "core/pdf/pdf_address.h"
#include "core/pdf/pdf_http_wire.h"
#include "targets/fuzz_input.h"

using namespace vardek;

int fuzzPdfHttpWire(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    PdfHttpHead head;
    qsizetype consumed = 0;
    const PdfHttpHeadStatus status = parsePdfHttpHead(input, head, consumed);
    if (status == PdfHttpHeadStatus::incomplete) {
        VARDEK_FUZZ_CHECK(input.size() <= kPdfHttpMaxHeadBytes);
    }
    if (status != PdfHttpHeadStatus::complete) {
        return 0;
    }
    VARDEK_FUZZ_CHECK(consumed > 0 && consumed <= input.size() && consumed <= kPdfHttpMaxHeadBytes);
    VARDEK_FUZZ_CHECK(head.status >= 100 && head.status <= 999);
    for (const auto &[name, value] : head.headers) {
        VARDEK_FUZZ_CHECK(!name.isEmpty() && !value.contains('\r') && !value.contains('\n'));
    }
    const std::optional<PdfHttpBodyFraming> framing = pdfHttpBodyFraming("GET", head);
    if (framing && framing->kind == PdfHttpBodyFraming::Kind::length) {
        VARDEK_FUZZ_CHECK(framing->length >= 0);
    }
    // The rest as a chunked body, in pieces of 1 to 16 bytes (the first byte after the head
    // picks the sizes).
    const QByteArrayView body = QByteArrayView(input).sliced(consumed);
    const int step = body.isEmpty() ? 1 : 1 + (static_cast<unsigned char>(body.front()) % 16);
    PdfHttpChunkedDecoder decoder;
    QByteArray out;
    qsizetype used = 0;
    qsizetype fed = 0;
    for (qsizetype at = 0; at < body.size() && !decoder.isDone() && !decoder.hasFailed(); at += step) {
        const QByteArrayView piece = body.sliced(at, std::min<qsizetype>(step, body.size() - at));
        fed += piece.size();
        const qsizetype n = decoder.feed(piece, out);
        // A malformed body may leave part of the failing piece's data behind (the answer is then
        // unreadable as a whole); until then the data never outgrows what was consumed.
        if (n < 0) {
            VARDEK_FUZZ_CHECK(decoder.hasFailed());
            break;
        }
        used += n;
        VARDEK_FUZZ_CHECK(n <= piece.size() && out.size() <= used);
    }
    VARDEK_FUZZ_CHECK(used <= body.size() && out.size() <= fed);
    (void)pdfHttpRequest("GET", QUrl(QString::fromLatin1(head.header("location"))), head.headers);
    const QUrl first(QStringLiteral("https://documents.example/files/a.pdf"));
    const QUrl next = first.resolved(QUrl(QString::fromLatin1(head.header("location"))));
    (void)isAllowedDocumentAddress(next, QStringLiteral("http://legacy.example"));
    (void)isSameDocumentOrigin(next, first);
    return 0;
}
