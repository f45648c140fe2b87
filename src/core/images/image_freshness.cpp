/*
 * Works out from an answer's headers whether an image may be kept and until when it is fresh.
 * imageFreshness parses Cache-Control, then tries the rules in order and returns at the first that
 * applies, so Expires counts only when Cache-Control settled nothing. A deciding header that
 * cannot be read gives fetchedAt, stale at once, rather than the default.
 */
#include "core/images/image_freshness.h"

#include "core/network/server_clock.h"

#include <QList>

#include <algorithm>
#include <optional>

namespace vardek {

namespace {

// The longest lifetime a max-age gives: 2^31 seconds (about 68 years), as HTTP caching takes a
// delta-seconds value too large to count. Any later instant could not be represented.
constexpr qint64 kLongestLifetime = qint64(1) << 31;

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

struct CacheControl {
    bool noStore = false;
    bool noCache = false;
    bool hasMaxAge = false;
    // Absent when max-age was present but not a non-negative number.
    std::optional<qint64> maxAge;
};

CacheControl parseCacheControl(const QByteArray &text)
{
    CacheControl out;
    const QList<QByteArray> directives = text.split(',');
    for (const QByteArray &raw : directives) {
        const QByteArray directive = raw.trimmed();
        const qsizetype eq = directive.indexOf('=');
        const QByteArray name = (eq < 0 ? directive : directive.left(eq)).trimmed().toLower();
        QByteArray value = eq < 0 ? QByteArray() : directive.mid(eq + 1).trimmed();
        // Quotes around a value are accepted: max-age="60" is read as 60.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
            value = value.mid(1, value.size() - 2);
        }
        if (name == "no-store") {
            out.noStore = true;
        } else if (name == "no-cache") {
            out.noCache = true;
        } else if (name == "max-age" && !out.hasMaxAge) {
            // The first max-age wins, even when invalid: "max-age=60, max-age=0" gives 60.
            out.hasMaxAge = true;
            bool ok = false;
            const qint64 seconds = value.toLongLong(&ok);
            // "-5" parses but is negative and fails the digit test below, so maxAge stays absent;
            // a number too long for 64 bits fails to parse but passes that test.
            if (ok && seconds >= 0) {
                out.maxAge = std::min(seconds, kLongestLifetime);
            } else if (!value.isEmpty() && std::all_of(value.cbegin(), value.cend(), isAsciiDigit)) {
                out.maxAge = kLongestLifetime; // more digits than a number holds
            }
        }
    }
    return out;
}

std::optional<QDateTime> httpDate(const QByteArray &text, const QDateTime &reference)
{
    const QString trimmed = QString::fromLatin1(text.trimmed());
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return ServerClock::parseHttpDate(trimmed, reference);
}

} // namespace

ImageFreshness imageFreshness(const ImageResponseHeaders &headers, const QDateTime &fetchedAt,
                              std::chrono::seconds defaultFreshness)
{
    const CacheControl control = parseCacheControl(headers.cacheControl);
    if (control.noStore) {
        return {false, fetchedAt};
    }
    if (control.noCache) {
        return {true, fetchedAt};
    }
    if (control.hasMaxAge) {
        return {true, control.maxAge ? fetchedAt.addSecs(*control.maxAge) : fetchedAt};
    }
    if (!headers.expires.trimmed().isEmpty()) {
        const auto expires = httpDate(headers.expires, fetchedAt);
        if (!expires) {
            return {true, fetchedAt};
        }
        // With Date 10:00, Expires 10:30 and a download at 12:00 by the device clock, the copy is
        // fresh until 12:30. An Expires before Date gives a time before the download, so the copy
        // is already stale. An unreadable Date counts as a missing one.
        if (const auto date = httpDate(headers.date, fetchedAt)) {
            return {true, fetchedAt.addMSecs(date->msecsTo(*expires))};
        }
        return {true, *expires};
    }
    return {true, fetchedAt.addSecs(defaultFreshness.count())};
}

} // namespace vardek
