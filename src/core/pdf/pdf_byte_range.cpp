#include "core/pdf/pdf_byte_range.h"

#include "core/async/shared_future.h"
#include "core/config/build_config.h"
#include "core/pdf/pdf_address.h"
#include "core/pdf/pdf_errors.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vardek {

namespace {

// The answer's declared body length: the transport's content length when above 0, else the
// "content-length" header read as a decimal integer; none when absent or not a number.
std::optional<qint64> lengthOf(const PdfHttpAnswer &answer)
{
    if (const std::optional<qint64> reported = answer.transportLength(); reported && *reported > 0) {
        return reported;
    }
    bool ok = false;
    const QByteArray text = answer.header("content-length").trimmed();
    const qint64 value = text.toLongLong(&ok);
    if (text.isEmpty() || !ok) {
        return std::nullopt;
    }
    return value;
}

// At most `expected` bytes of the answer's body: the transfer is cancelled once they have come
// (the rest of a chunk is dropped); fewer when the body ends first; the stream's error; or
// PdfTimeoutError "PDF range body stalled after <held> of <expected> bytes" when `timeout`, run
// over the whole body, passes first. Only the first outcome counts.
QCoro::Task<QByteArray> readBoundedBody(std::shared_ptr<PdfHttpAnswer> answer, qint64 expected,
                                        std::chrono::milliseconds timeout)
{
    SharedPromise<QByteArray> promise;
    auto held = std::make_shared<QByteArray>();
    const auto timer = answer->clock().schedule(timeout, [answer, held, expected, timeout, promise]() mutable {
        if (promise.isDone()) {
            return;
        }
        answer->cancel();
        promise.trySetException(std::make_exception_ptr(PdfTimeoutError(
            QStringLiteral("PDF range body stalled after %1 of %2 bytes").arg(held->size()).arg(expected), timeout)));
    });
    if (expected <= 0) {
        answer->cancel();
        promise.trySetValue(QByteArray());
    } else {
        std::weak_ptr<PdfHttpAnswer> weak = answer;
        answer->listen([weak, held, expected, promise] {
            const std::shared_ptr<PdfHttpAnswer> a = weak.lock();
            if (!a || promise.isDone()) {
                return;
            }
            const QByteArray chunk = a->takeChunk();
            if (!chunk.isEmpty()) {
                const qint64 missing = expected - held->size();
                if (held->isEmpty() && chunk.size() <= missing) {
                    // The first piece is kept as it came (no copy); later ones are appended to
                    // room for the whole body, made once.
                    *held = chunk;
                } else if (missing > 0) {
                    if (held->capacity() < expected) {
                        held->reserve(expected);
                    }
                    held->append(chunk.constData(), std::min<qint64>(missing, chunk.size()));
                }
                if (held->size() >= expected) {
                    // Cancelling drops this listener and its captures: keep what is needed first.
                    SharedPromise<QByteArray> done = promise;
                    const std::shared_ptr<QByteArray> bytes = held;
                    a->cancel();
                    done.trySetValue(*bytes);
                    return;
                }
            }
            if (a->bodyEnded()) {
                SharedPromise<QByteArray> done = promise;
                const std::shared_ptr<QByteArray> bytes = held;
                const std::exception_ptr error = a->bodyError();
                a->listen(nullptr);
                if (error) {
                    done.trySetException(error);
                } else {
                    done.trySetValue(*bytes);
                }
            }
        });
    }
    const SharedFuture<QByteArray> result = promise.future();
    co_return co_await result;
}

// A probe's answer body is read and dropped so that its connection can carry the next request:
// at most this many bytes (a larger body gives the connection up instead).
constexpr qint64 kProbeBodyLimit = 64 * 1024;

// Reads the body to its end and drops it, within `timeout` (run over the whole body): a body
// longer than `limit` is cut (the connection is given up); one that has not ended in time fails
// with PdfTimeoutError "PDF answer body stalled after <n> bytes"; the stream's error otherwise.
QCoro::Task<> discardBody(std::shared_ptr<PdfHttpAnswer> answer, qint64 limit, std::chrono::milliseconds timeout)
{
    SharedPromise<void> promise;
    auto seen = std::make_shared<qint64>(0);
    const auto timer = answer->clock().schedule(timeout, [answer, seen, timeout, promise]() mutable {
        if (promise.isDone()) {
            return;
        }
        answer->cancel();
        promise.trySetException(std::make_exception_ptr(
            PdfTimeoutError(QStringLiteral("PDF answer body stalled after %1 bytes").arg(*seen), timeout)));
    });
    std::weak_ptr<PdfHttpAnswer> weak = answer;
    answer->listen([weak, seen, limit, promise] {
        const std::shared_ptr<PdfHttpAnswer> a = weak.lock();
        if (!a || promise.isDone()) {
            return;
        }
        *seen += a->takeChunk().size();
        if (a->bodyEnded()) {
            SharedPromise<void> done = promise;
            const std::exception_ptr error = a->bodyError();
            a->listen(nullptr);
            if (error) {
                done.trySetException(error);
            } else {
                done.trySetValue();
            }
        } else if (*seen > limit) {
            SharedPromise<void> done = promise;
            a->cancel();
            done.trySetValue();
        }
    });
    const SharedFuture<void> result = promise.future();
    co_await result;
}

} // namespace

QByteArray pdfByteRangeHeader(qint64 first, qint64 last)
{
    return "bytes=" + QByteArray::number(first) + '-' + QByteArray::number(last);
}

std::optional<qint64> pdfContentRangeTotal(const std::optional<QByteArray> &contentRange)
{
    if (!contentRange || contentRange->isEmpty()) {
        return std::nullopt;
    }
    static const QRegularExpression pattern(QStringLiteral("bytes\\s+(\\d+)-(\\d+)/(\\d+)"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(*contentRange));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 total = match.captured(3).toLongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return total;
}

QCoro::Task<qint64> probePdfContentLength(PdfHttpClient &client, PdfHeaders headers, std::chrono::milliseconds timeout,
                                          QUrl url)
{
    {
        const std::shared_ptr<PdfHttpAnswer> head = co_await client.send("HEAD", url, headers, std::nullopt, timeout);
        const std::optional<qint64> length = lengthOf(*head);
        co_await discardBody(head, kProbeBodyLimit, timeout);
        if (head->status() >= 200 && head->status() <= 299 && length) {
            co_return *length;
        }
    }
    const std::shared_ptr<PdfHttpAnswer> get =
        co_await client.send("GET", url, headers, pdfByteRangeHeader(0, 0), timeout);
    const QByteArray contentRange = get->header("content-range");
    const std::optional<qint64> total =
        pdfContentRangeTotal(contentRange.isNull() ? std::nullopt : std::optional<QByteArray>(contentRange));
    if (get->status() == 206) {
        co_await discardBody(get, kProbeBodyLimit, timeout);
    } else {
        // Not a range answer (a server that ignores Range sends the whole document here): the
        // probe fails whatever the body holds, so none of it is read.
        get->cancel();
    }
    if (get->status() == 206 && total && *total > 0) {
        co_return *total;
    }
    throw HttpStatusException(QStringLiteral("Could not read the PDF size (%1).").arg(get->status()), get->status());
}

QCoro::Task<QByteArray> fetchPdfByteRange(PdfHttpClient &client, QUrl url, PdfHeaders headers, qint64 first,
                                          qint64 last, std::chrono::milliseconds timeout)
{
    const std::shared_ptr<PdfHttpAnswer> answer =
        co_await client.send("GET", url, headers, pdfByteRangeHeader(first, last), timeout);
    const qint64 expected = last - first + 1;
    const int answered = answer->status();
    if (answered >= 200 && answered <= 299 && answered != 206 && first != 0) {
        // A server that ignored the range sends the document from its start: nothing of it
        // serves a later block, so none of it is read.
        answer->cancel();
        throw HttpStatusException(QStringLiteral("PDF server did not return a byte range (%1).").arg(answered),
                                  answered);
    }
    // The body is read (bounded) before the status is judged, for every other status.
    const QByteArray body = co_await readBoundedBody(answer, expected, timeout);
    const int status = answer->status();
    if (status == 401) {
        throw HttpStatusException(QStringLiteral("PDF request was not authorized."), 401);
    }
    if (status < 200 || status > 299) {
        throw HttpStatusException(QStringLiteral("PDF request failed (%1).").arg(status), status);
    }
    if (status == 206) {
        if (body.size() < expected) {
            throw PdfFormatError(
                QStringLiteral("PDF range %1-%2 returned %3 bytes.").arg(first).arg(last).arg(body.size()));
        }
        co_return body.left(expected);
    }
    // A server that ignored the range: usable only for a range from the start.
    if (first == 0 && body.size() >= expected) {
        co_return body.left(expected);
    }
    throw HttpStatusException(QStringLiteral("PDF server did not return a byte range (%1).").arg(status), status);
}

// --- PdfRangeBlockCache

PdfRangeBlockCache::PdfRangeBlockCache(FetchFunction fetch, qint64 length) : fetch_(std::move(fetch)), length_(length)
{
}

QCoro::Task<qint64> PdfRangeBlockCache::read(std::shared_ptr<QByteArray> buffer, qint64 position, qint64 size)
{
    std::shared_ptr<PdfRangeBlockCache> self = shared_from_this();
    return chain_.run([self, buffer, position, size] { return readNow(self, buffer, position, size); });
}

QCoro::Task<qint64> PdfRangeBlockCache::readNow(std::shared_ptr<PdfRangeBlockCache> self,
                                                std::shared_ptr<QByteArray> buffer, qint64 position, qint64 size)
{
    if (position < 0 || size < 0 || position >= self->length_) {
        co_return -1;
    }
    if (size == 0) {
        co_return 0;
    }
    const qint64 count = std::min(size, self->length_ - position);
    if (!buffer || buffer->size() < count) {
        throw std::out_of_range("PDF read buffer is shorter than the requested size");
    }
    qint64 copied = 0;
    while (copied < count) {
        const qint64 offset = position + copied;
        const QByteArray block = co_await self->loadBlock(offset / kBlockSize);
        const qint64 start = offset % kBlockSize;
        const qint64 n = std::min(static_cast<qint64>(block.size()) - start, count - copied);
        std::memcpy(buffer->data() + copied, block.constData() + start, static_cast<size_t>(n));
        copied += n;
    }
    co_return count;
}

QCoro::Task<QByteArray> PdfRangeBlockCache::loadBlock(qint64 index)
{
    if (const auto found = blocks_.find(index); found != blocks_.end()) {
        // A copy first: GCC 12 moves a non-local lvalue given to co_return, which would empty
        // the stored block.
        QByteArray stored = found->second;
        co_return stored;
    }
    const qint64 first = index * kBlockSize;
    const qint64 last = std::min(first + kBlockSize, length_) - 1;
    const qint64 expected = last - first + 1;
    QByteArray bytes = co_await fetch_(first, last);
    if (bytes.size() < expected) {
        throw PdfFormatError(QStringLiteral("PDF range %1-%2 returned %3 bytes.").arg(first).arg(last).arg(bytes.size()));
    }
    if (bytes.size() > expected) {
        bytes.truncate(expected);
    }
    blocks_[index] = bytes;
    co_return bytes;
}

// --- PdfAuthorizedRangeSession

namespace {
// Blocks whose room is made ahead: an open reads three one after the other (the header's, the
// trailer's and the second); taking a room starts the next, so two ahead keep up.
constexpr int kBlocksAhead = 2;
} // namespace

std::shared_ptr<PdfAuthorizedRangeSession> PdfAuthorizedRangeSession::create(QUrl uri, HeadersProvider headersProvider,
                                                                              std::chrono::milliseconds timeout,
                                                                              Clock &clock)
{
    return create(std::move(uri), std::move(headersProvider), timeout, clock,
                  QString::fromLatin1(config::kLegacySiteOrigin));
}

std::shared_ptr<PdfAuthorizedRangeSession> PdfAuthorizedRangeSession::create(QUrl uri, HeadersProvider headersProvider,
                                                                              std::chrono::milliseconds timeout,
                                                                              Clock &clock, QString legacySiteOrigin)
{
    return std::shared_ptr<PdfAuthorizedRangeSession>(new PdfAuthorizedRangeSession(
        std::move(uri), std::move(headersProvider), timeout, clock, std::move(legacySiteOrigin)));
}

PdfAuthorizedRangeSession::PdfAuthorizedRangeSession(QUrl uri, HeadersProvider headersProvider,
                                                     std::chrono::milliseconds timeout, Clock &clock,
                                                     QString legacySiteOrigin)
    : uri_(std::move(uri)), headersProvider_(std::move(headersProvider)), timeout_(timeout),
      client_(std::make_unique<PdfHttpClient>(clock, legacySiteOrigin)),
      room_(std::make_shared<PdfBlockRoom>(PdfRangeBlockCache::kBlockSize, kBlocksAhead)),
      legacySiteOrigin_(legacySiteOrigin)
{
    // A block's answer (a whole block, or the shorter last one) is read into room made ahead.
    std::weak_ptr<PdfBlockRoom> room = room_;
    client_->setBodyRoom([room](qint64 length) {
        const std::shared_ptr<PdfBlockRoom> blocks = room.lock();
        if (!blocks || length <= blocks->size() / 2 || length > blocks->size()) {
            return QByteArray();
        }
        return blocks->take();
    });
}

QCoro::Task<qint64> PdfAuthorizedRangeSession::open()
{
    std::shared_ptr<PdfAuthorizedRangeSession> self = shared_from_this();
    if (!isAllowedDocumentAddress(uri_, legacySiteOrigin_)) {
        throw PdfAddressError(QStringLiteral("The document address is not allowed: only https addresses are read."));
    }
    if (closed_) {
        throw PdfClientClosedError();
    }
    // The connection is made while the headers are asked (a token may be refreshed first), and
    // room for the first blocks while the size is probed.
    self->client_->connectAhead(self->uri_);
    if (self->room_) {
        self->room_->fill();
    }
    self->headers_ = co_await self->headersProvider_();
    const qint64 size = co_await probe(self);
    std::weak_ptr<PdfAuthorizedRangeSession> weak = self;
    self->cache_ = std::make_shared<PdfRangeBlockCache>(
        [weak](qint64 first, qint64 last) { return fetchBlock(weak, first, last); }, size);
    co_return size;
}

QCoro::Task<qint64> PdfAuthorizedRangeSession::probe(std::shared_ptr<PdfAuthorizedRangeSession> self)
{
    try {
        co_return co_await probePdfContentLength(*self->client_, self->headers_, self->timeout_, self->uri_);
    } catch (const HttpStatusException &error) {
        if (error.statusCode() != 401) {
            throw;
        }
    }
    self->headers_ = co_await self->headersProvider_.afterRefusal(self->headers_);
    co_return co_await probePdfContentLength(*self->client_, self->headers_, self->timeout_, self->uri_);
}

QCoro::Task<QByteArray> PdfAuthorizedRangeSession::fetchBlock(std::weak_ptr<PdfAuthorizedRangeSession> weak,
                                                              qint64 first, qint64 last)
{
    std::shared_ptr<PdfAuthorizedRangeSession> self = weak.lock();
    if (!self) {
        throw PdfClientClosedError();
    }
    try {
        co_return co_await fetchPdfByteRange(*self->client_, self->uri_, self->headers_, first, last, self->timeout_);
    } catch (const HttpStatusException &error) {
        if (error.statusCode() != 401) {
            throw;
        }
    }
    self->headers_ = co_await self->headersProvider_.afterRefusal(self->headers_);
    co_return co_await fetchPdfByteRange(*self->client_, self->uri_, self->headers_, first, last, self->timeout_);
}

PdfRangeBlockCache &PdfAuthorizedRangeSession::cache() const
{
    if (!cache_) {
        throw PdfStateError(QStringLiteral("PDF size has not been probed yet."));
    }
    return *cache_;
}

std::shared_ptr<PdfRangeBlockCache> PdfAuthorizedRangeSession::sharedCache() const
{
    cache();
    return cache_;
}

void PdfAuthorizedRangeSession::close()
{
    if (closed_) {
        return;
    }
    closed_ = true;
    if (cache_) {
        cache_->clear();
        cache_->markClosed();
    }
    client_->close();
    room_.reset();
}

} // namespace vardek
