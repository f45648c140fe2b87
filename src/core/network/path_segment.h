#pragma once

// An id from the service placed into a path as exactly one segment: percent-encoded, so "/", "?",
// "#" and "%" stay inside it. An id that is exactly "." or ".." gives none: encoded or not, the
// address would fold it into the segments around it and reach another endpoint. Callers decide
// what a refused id means (and whether an empty one is refused too).

#include <QString>
#include <QUrl>

#include <optional>

namespace vardek {

inline std::optional<QString> encodePathSegment(const QString &id)
{
    if (id == QLatin1String(".") || id == QLatin1String("..")) {
        return std::nullopt;
    }
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace vardek
