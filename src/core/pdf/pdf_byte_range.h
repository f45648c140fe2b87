#pragma once

// Authorised ranged reading of a protected PDF. The secure document viewer never downloads a
// course PDF whole: it opens the document in the PDF engine from this reader, which learns the
// size with a cheap probe (HEAD, else GET "bytes=0-0") and then serves the engine's reads from
// fixed 1 MiB blocks, fetched on demand with authorised Range requests and kept in memory until
// the document is closed. The headers come from the caller's provider (the bearer header of the
// signed-in user, or the legacy site's headers); it is asked again once when a request answers
// 401, and the new headers are kept for every later block.
//
// Everything here runs on the main event loop. The reads of one cache are served strictly one
// after another, and each read fetches its blocks one at a time, so one reader has at most one
// request in flight. A failed read does not stop the reads queued behind it.

#include "core/async/clock.h"
#include "core/async/serial_queue.h"
#include "core/pdf/pdf_block_room.h"
#include "core/pdf/pdf_http_client.h"

#include <QByteArray>
#include <QUrl>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

namespace vardek {

// "bytes=<first>-<last>", both inclusive.
QByteArray pdfByteRangeHeader(qint64 first, qint64 last);

// The total of a Content-Range header ("bytes 0-0/12345" → 12345): the third number of the first
// match of "bytes\s+(\d+)-(\d+)/(\d+)" anywhere in the text; none when absent, empty, not
// matching or too large.
std::optional<qint64> pdfContentRangeTotal(const std::optional<QByteArray> &contentRange);

// The document's size: HEAD (a 2xx with a length ends it), else GET "bytes=0-0" (206 with a total
// above 0). Fails with HttpStatusException "Could not read the PDF size (<status>)." carrying the
// GET's status.
QCoro::Task<qint64> probePdfContentLength(PdfHttpClient &client, PdfHeaders headers, std::chrono::milliseconds timeout,
                                          QUrl url);

// Exactly last − first + 1 bytes of the document, or a failure (see the .cpp for the rules).
QCoro::Task<QByteArray> fetchPdfByteRange(PdfHttpClient &client, QUrl url, PdfHeaders headers, qint64 first,
                                          qint64 last, std::chrono::milliseconds timeout);

// The block store. Block i covers i × 1 MiB through min((i + 1) × 1 MiB, length) − 1; blocks are
// never evicted, only dropped by clear().
class PdfRangeBlockCache : public std::enable_shared_from_this<PdfRangeBlockCache> {
public:
    static constexpr qint64 kBlockSize = 1048576;
    using FetchFunction = std::function<QCoro::Task<QByteArray>(qint64 first, qint64 last)>;

    PdfRangeBlockCache(FetchFunction fetch, qint64 length);

    qint64 length() const { return length_; }

    // Copies up to `size` bytes at `position` into the start of `buffer` and gives the count, or
    // −1 (a negative position or size, a position at or past the end). Served strictly in call
    // order; a failure (of a fetch) reaches this read's caller only. The buffer is shared so that
    // a caller that stops waiting leaves nothing dangling; it must hold at least `size` bytes
    // (std::out_of_range otherwise).
    QCoro::Task<qint64> read(std::shared_ptr<QByteArray> buffer, qint64 position, qint64 size);

    void clear() { blocks_.clear(); }
    // Set by the reader's close(): every later read fails, and whoever serves reads from this
    // cache (the engine's device) can stop asking.
    void markClosed() { closed_ = true; }
    bool isClosed() const { return closed_; }
    // A stored block (its bytes never change once stored), or none.
    std::optional<QByteArray> storedBlock(qint64 index) const
    {
        const auto found = blocks_.find(index);
        return found == blocks_.end() ? std::nullopt : std::optional<QByteArray>(found->second);
    }
    int storedBlockCount() const { return static_cast<int>(blocks_.size()); }

private:
    static QCoro::Task<qint64> readNow(std::shared_ptr<PdfRangeBlockCache> self, std::shared_ptr<QByteArray> buffer,
                                       qint64 position, qint64 size);
    QCoro::Task<QByteArray> loadBlock(qint64 index);

    FetchFunction fetch_;
    qint64 length_;
    std::map<qint64, QByteArray> blocks_;
    SerialQueue chain_;
    bool closed_ = false;
};

// What a reader sends its requests with: `fresh` when it opens, and after a 401 `afterRefusal`
// of the headers the server refused (a token refreshed once for everyone who waits), or `fresh`
// again when it has none. Made from a plain function, which then serves both.
class PdfHeadersProvider {
public:
    using Fresh = std::function<QCoro::Task<PdfHeaders>()>;
    using AfterRefusal = std::function<QCoro::Task<PdfHeaders>(PdfHeaders refused)>;

    PdfHeadersProvider() = default;
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, PdfHeadersProvider> &&
                                                      std::is_constructible_v<Fresh, F>>>
    PdfHeadersProvider(F fresh) : fresh_(std::move(fresh))
    {
    }
    PdfHeadersProvider(Fresh fresh, AfterRefusal afterRefusal)
        : fresh_(std::move(fresh)), afterRefusal_(std::move(afterRefusal))
    {
    }

    QCoro::Task<PdfHeaders> operator()() const { return fresh_(); }
    QCoro::Task<PdfHeaders> afterRefusal(PdfHeaders refused) const
    {
        return afterRefusal_ ? afterRefusal_(std::move(refused)) : fresh_();
    }
    explicit operator bool() const { return bool(fresh_); }

private:
    Fresh fresh_;
    AfterRefusal afterRefusal_;
};

// One opened document's reader: its own HTTP client, headers and block cache.
class PdfAuthorizedRangeSession : public std::enable_shared_from_this<PdfAuthorizedRangeSession> {
public:
    using HeadersProvider = PdfHeadersProvider;

    // Sends nothing. legacySiteOrigin: the one non-loopback origin that may be read over http
    // (the build's legacy site by default).
    static std::shared_ptr<PdfAuthorizedRangeSession> create(QUrl uri, HeadersProvider headersProvider,
                                                             std::chrono::milliseconds timeout,
                                                             Clock &clock = Clock::system());
    static std::shared_ptr<PdfAuthorizedRangeSession> create(QUrl uri, HeadersProvider headersProvider,
                                                             std::chrono::milliseconds timeout, Clock &clock,
                                                             QString legacySiteOrigin);

    // Asks the headers, probes the size, creates the cache; gives the size. A refused address
    // fails with PdfAddressError before anything is asked or sent.
    QCoro::Task<qint64> open();

    // The cache; PdfStateError "PDF size has not been probed yet." before open() has finished.
    PdfRangeBlockCache &cache() const;
    std::shared_ptr<PdfRangeBlockCache> sharedCache() const;

    // Drops the blocks and closes the client (running requests fail at once). Idempotent.
    void close();
    bool isClosed() const { return closed_; }

    const QUrl &uri() const { return uri_; }
    // For benchmarks: requests sent and body bytes received.
    qint64 requestCount() const { return client_->requestCount(); }
    qint64 bytesReceived() const { return client_->bytesReceived(); }

private:
    PdfAuthorizedRangeSession(QUrl uri, HeadersProvider headersProvider, std::chrono::milliseconds timeout,
                              Clock &clock, QString legacySiteOrigin);
    static QCoro::Task<qint64> probe(std::shared_ptr<PdfAuthorizedRangeSession> self);
    static QCoro::Task<QByteArray> fetchBlock(std::weak_ptr<PdfAuthorizedRangeSession> weak, qint64 first,
                                              qint64 last);

    QUrl uri_;
    HeadersProvider headersProvider_;
    std::chrono::milliseconds timeout_;
    std::unique_ptr<PdfHttpClient> client_;
    // Room for the next blocks, made ahead (pdf_block_room.h); dropped by close().
    std::shared_ptr<PdfBlockRoom> room_;
    QString legacySiteOrigin_;
    PdfHeaders headers_;
    std::shared_ptr<PdfRangeBlockCache> cache_;
    bool closed_ = false;
};

} // namespace vardek
