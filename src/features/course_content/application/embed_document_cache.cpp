/*
 * Serves the older site's embed pages from memory when a fresh copy is there, else by one shared
 * download per address. A fetch checks the address, then the cache table, then the in-flight
 * table, and starts a download when all of these leave it without an answer. The generation number
 * ties a download to the state it started in, so a clear in between keeps its result out of the
 * cache. The free functions at the end apply the same steps to one process-wide instance, built on
 * first use.
 */
#include "features/course_content/application/embed_document_cache.h"

#include "features/course_content/application/course_content_providers.h"

#include "core/state/session_scope.h"

namespace vardek::course_content {

namespace {

const QString kDefaultContentType = QStringLiteral("text/html; charset=utf-8");

// Clears that came before the process-wide cache was first used.
int clearsBeforeFirstUse = 0;

// A function-local static, so the pointer is ready whenever first asked for, even by other static
// initialisers. It stays null until a cache is built or set.
std::shared_ptr<EmbedDocumentCache> &processCache()
{
    static std::shared_ptr<EmbedDocumentCache> cache;
    return cache;
}

} // namespace

WebResourceResponse EmbedDocumentCache::Entry::toResponse() const
{
    return WebResourceResponse{.statusCode = statusCode,
                               .reasonPhrase = reasonPhrase,
                               .contentType = contentType,
                               .contentEncoding = QStringLiteral("utf-8"),
                               .headers = {{QStringLiteral("Content-Type"), contentType}},
                               .body = bytes};
}

EmbedDocumentCache::EmbedDocumentCache(Clock &clock, std::shared_ptr<PlainHttpGet> http, LegacySite site)
    : clock_(clock), http_(std::move(http)), site_(std::move(site))
{
}

// An expired entry counts as a miss but stays in the table until a new download replaces it or a
// clear removes it.
std::optional<WebResourceResponse> EmbedDocumentCache::cached(const QString &address) const
{
    const auto it = embedDocumentCache_.constFind(address);
    if (it == embedDocumentCache_.constEnd() || !it->isFresh(clock_.nowUtc())) {
        return std::nullopt;
    }
    return it->toResponse();
}

void EmbedDocumentCache::clear()
{
    // A running download compares this number with the one it was started with. Started at 3 and
    // cleared to 4, it finds a mismatch and does not store its page.
    ++embedDocumentGeneration_;
    embedDocumentCache_.clear();
    embedDocumentInflight_.clear();
}

QCoro::Task<std::optional<WebResourceResponse>> EmbedDocumentCache::fetch(QUrl address)
{
    if (!isHotlinkedMoodleEmbed(address, site_)) {
        co_return std::nullopt;
    }
    const QString key = address.toString();
    if (auto hit = cached(key)) {
        co_return hit;
    }
    const auto running = embedDocumentInflight_.constFind(key);
    if (running != embedDocumentInflight_.constEnd()) {
        // Copied out of the table before the wait, since the iterator would not survive a change
        // to the table meanwhile.
        const SharedFuture<WebResourceResponse> shared = *running;
        co_return co_await shared;
    }
    SharedPromise<WebResourceResponse> promise;
    const SharedFuture<WebResourceResponse> future = promise.future();
    // Registered before the download starts: the task runs at once up to its first wait, and a get
    // that fails right there must find its entry to remove it.
    embedDocumentInflight_.insert(key, future);
    downloadHotlinkedEmbedDocument(address, key, embedDocumentGeneration_, promise);
    co_return co_await future;
}

QCoro::Task<WebResourceResponse>
EmbedDocumentCache::downloadHotlinkedEmbedDocument(QUrl address, QString key, int generation,
                                                   SharedPromise<WebResourceResponse> promise)
{
    const SharedFuture<WebResourceResponse> mine = promise.future();
    // Removes the in-flight entry only if it is still this download's own. After a clear, a newer
    // download may sit under the same key and must stay.
    auto leave = [this, key, mine]() {
        const auto it = embedDocumentInflight_.constFind(key);
        if (it != embedDocumentInflight_.constEnd() && *it == mine) {
            embedDocumentInflight_.erase(it);
        }
    };
    PlainHttpAnswer answer;
    try {
        auto get = http_->get(address, moodleEmbedRequestHeaders(site_), kFetchTimeout);
        answer = co_await std::move(get);
    } catch (...) {
        // The entry goes before the promise is settled, so a waiter that tries again starts a new
        // download and does not join the failed one.
        leave();
        promise.trySetException(std::current_exception());
        co_return WebResourceResponse{};
    }
    leave();
    QString contentTypeValue = QString::fromLatin1(answer.header("content-type"));
    // Null means the header was absent; the default type then stands in.
    if (contentTypeValue.isNull()) {
        contentTypeValue = kDefaultContentType;
    }
    // Keeps the part before the first semicolon: "text/html; charset=utf-8" becomes "text/html".
    const QString mediaType = contentTypeValue.section(QLatin1Char(';'), 0, 0).trimmed();
    QString reason = answer.reasonPhrase.trimmed();
    if (reason.isEmpty()) {
        reason = QStringLiteral("OK");
    }
    WebResourceResponse response;
    // Only a 200 answer of the current generation is kept; other statuses still reach the waiters
    // but are asked for again next time.
    if (answer.status == 200 && generation == embedDocumentGeneration_) {
        Entry entry{.bytes = answer.body,
                    .contentType = mediaType,
                    .statusCode = 200,
                    .reasonPhrase = reason,
                    .expiresAt = clock_.nowUtc().addSecs(kFreshFor.count())};
        response = entry.toResponse();
        embedDocumentCache_.insert(key, std::move(entry));
    } else {
        response = WebResourceResponse{.statusCode = answer.status,
                                       .reasonPhrase = reason,
                                       .contentType = mediaType,
                                       .contentEncoding = QStringLiteral("utf-8"),
                                       .headers = {{QStringLiteral("Content-Type"), contentTypeValue}},
                                       .body = answer.body};
    }
    promise.trySetValue(response);
    co_return response;
}

QCoro::Task<> EmbedDocumentCache::prefetch(QString url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || !isHotlinkedMoodleEmbed(parsed, site_)) {
        co_return;
    }
    co_await fetch(parsed);
}

EmbedDocumentCache &hotlinkedEmbedDocumentCache()
{
    auto &cache = processCache();
    if (!cache) {
        cache = std::make_shared<EmbedDocumentCache>(
            Clock::system(), std::make_shared<NetworkPlainHttpGet>(Clock::system(), LegacySite::configured()),
            LegacySite::configured());
    }
    return *cache;
}

void setHotlinkedEmbedDocumentCache(std::shared_ptr<EmbedDocumentCache> cache)
{
    processCache() = std::move(cache);
}

QCoro::Task<std::optional<WebResourceResponse>> fetchHotlinkedEmbedDocument(QUrl address)
{
    // The local shared pointer keeps this cache alive through the wait, even if another one is set
    // meanwhile.
    auto cache = processCache();
    if (!cache) {
        hotlinkedEmbedDocumentCache();
        cache = processCache();
    }
    co_return co_await cache->fetch(std::move(address));
}

QCoro::Task<> prefetchHotlinkedEmbedDocument(QString url)
{
    auto cache = processCache();
    if (!cache) {
        hotlinkedEmbedDocumentCache();
        cache = processCache();
    }
    co_await cache->prefetch(std::move(url));
}

std::optional<WebResourceResponse> cachedHotlinkedEmbedDocument(const QString &address)
{
    return hotlinkedEmbedDocumentCache().cached(address);
}

void clearHotlinkedEmbedDocumentCache()
{
    // Does not build a cache just to empty it; the clear is counted instead, so the generation
    // still moves.
    if (auto &cache = processCache()) {
        cache->clear();
    } else {
        ++clearsBeforeFirstUse;
    }
}

int hotlinkedEmbedCacheGeneration()
{
    // The sum keeps the number from falling when the cache is first built: two clears before that
    // and one after give 2 + 1 = 3.
    return clearsBeforeFirstUse + (processCache() ? processCache()->generation() : 0);
}

// The embedded player pages go with the session, between the lessons and the document headers.
const state::SessionHook clearEmbedCacheOnSessionChange{state::session_rank::coursePlayer + 4,
                                                        "clearHotlinkedEmbedDocumentCache",
                                                        [](state::Container &) { clearHotlinkedEmbedDocumentCache(); }};

} // namespace vardek::course_content
