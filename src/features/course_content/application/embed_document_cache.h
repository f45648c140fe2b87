#pragma once

// The older site's video embed pages, fetched by the app itself (with the site's headers) and kept
// for 1200 s, one copy for the whole run. Fetches of one address that overlap share one download;
// a download that fails or times out (30 s) leaves the in-flight table, so the next request starts
// afresh. Every session change clears the cache (a download already running then still answers its
// own waiters, but is not kept).

#include "core/async/clock.h"
#include "core/async/shared_future.h"
#include "features/course_content/application/plain_http_get.h"
#include "features/course_content/domain/embed_player_policy.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek::course_content {

// An answer as the web view consumes it.
struct WebResourceResponse {
    int statusCode = 0;
    QString reasonPhrase;
    QString contentType;
    QString contentEncoding;
    QMap<QString, QString> headers;
    QByteArray body;

    friend bool operator==(const WebResourceResponse &, const WebResourceResponse &) = default;
};

class EmbedDocumentCache {
public:
    static constexpr std::chrono::seconds kFreshFor{1200};
    static constexpr std::chrono::seconds kFetchTimeout{30};

    EmbedDocumentCache(Clock &clock, std::shared_ptr<PlainHttpGet> http, LegacySite site);

    // The embed document of a hotlinked embed address, or none for any other address. Fails with
    // the HTTP client's error.
    QCoro::Task<std::optional<WebResourceResponse>> fetch(QUrl address);
    // Fetches a hotlinked embed (nothing for other texts) and waits for it.
    QCoro::Task<> prefetch(QString url);
    // The fresh entry for that address, or none.
    std::optional<WebResourceResponse> cached(const QString &address) const;
    // Raises the generation, then empties the cache and the in-flight table.
    void clear();

    int generation() const { return embedDocumentGeneration_; }
    int inflightCount() const { return static_cast<int>(embedDocumentInflight_.size()); }
    const LegacySite &site() const { return site_; }

private:
    struct Entry {
        QByteArray bytes;
        QString contentType;
        int statusCode = 200;
        QString reasonPhrase;
        QDateTime expiresAt;
        // True while `now` is before expiresAt.
        bool isFresh(const QDateTime &now) const { return now < expiresAt; }
        WebResourceResponse toResponse() const;
    };
    QCoro::Task<WebResourceResponse> downloadHotlinkedEmbedDocument(QUrl address, QString key, int generation,
                                              SharedPromise<WebResourceResponse> promise);

    Clock &clock_;
    std::shared_ptr<PlainHttpGet> http_;
    LegacySite site_;
    QHash<QString, Entry> embedDocumentCache_;
    QHash<QString, SharedFuture<WebResourceResponse>> embedDocumentInflight_;
    int embedDocumentGeneration_ = 0;
};

// The process-wide cache (the system clock, the network, the configured older site). Tests swap in
// their own with setHotlinkedEmbedDocumentCache.
EmbedDocumentCache &hotlinkedEmbedDocumentCache();
void setHotlinkedEmbedDocumentCache(std::shared_ptr<EmbedDocumentCache> cache);

QCoro::Task<std::optional<WebResourceResponse>> fetchHotlinkedEmbedDocument(QUrl address);
QCoro::Task<> prefetchHotlinkedEmbedDocument(QString url);
std::optional<WebResourceResponse> cachedHotlinkedEmbedDocument(const QString &address);

} // namespace vardek::course_content
