// Fuzz entry: a downloaded image's answer as the image cache reads it: how long the copy stays
// fresh, from the Cache-Control, Expires and Date headers, and the address rules on the address
// a redirect names (the input's four parts, split at the bytes 0x00).

#include "core/images/image_address.h"
#include "core/images/image_freshness.h"
#include "targets/fuzz_input.h"

#include <QTimeZone>
#include <QUrl>

using namespace vardek;

int fuzzImageAnswer(const uint8_t *data, size_t size)
{
    const auto [cacheControl, rest] = fuzz::split(fuzz::bytes(data, size));
    const auto [expires, more] = fuzz::split(rest);
    const auto [date, location] = fuzz::split(more);
    static const QDateTime fetchedAt(QDate(2026, 1, 15), QTime(9, 0), QTimeZone::utc());
    const ImageFreshness freshness = imageFreshness({cacheControl, expires, date}, fetchedAt, std::chrono::hours(1));
    // A kept copy is fresh until some instant (perhaps one already past).
    VARDEK_FUZZ_CHECK(!freshness.storable || freshness.expiresAt.isValid());

    static const QUrl first(QStringLiteral("https://images.example/covers/a.png"));
    const QUrl next = first.resolved(QUrl(QString::fromUtf8(location)));
    const bool allowed = isAllowedImageAddress(next);
    // The request's headers go along only within the first address's origin, which is allowed.
    VARDEK_FUZZ_CHECK(!isSameOrigin(next, first) || allowed || !next.isValid());
    return 0;
}
