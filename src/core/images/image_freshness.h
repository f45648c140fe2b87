#pragma once

// How long a downloaded image may be shown from the cache without asking the server again,
// from the answer's Cache-Control, Expires and Date headers:
// - "no-store": not kept at all;
// - "no-cache", "max-age=0", an invalid max-age or an invalid Expires: kept, but stale at once
//   (the next load downloads it again and may fall back to the copy when the network is down);
// - "max-age=N": N seconds after the download, at most 2^31 seconds (it wins over Expires);
// - Expires: as far after the download as it lies after the answer's Date (the server's clock
//   against itself, so a skewed device clock does not matter); without a Date, the instant itself;
// - none of these: the default freshness.

#include <QByteArray>
#include <QDateTime>

#include <chrono>

namespace vardek {

struct ImageFreshness {
    bool storable = true;
    // Until when the copy is fresh (UTC).
    QDateTime expiresAt;
};

struct ImageResponseHeaders {
    QByteArray cacheControl;
    QByteArray expires;
    QByteArray date;
};

ImageFreshness imageFreshness(const ImageResponseHeaders &headers, const QDateTime &fetchedAt,
                              std::chrono::seconds defaultFreshness);

} // namespace vardek
