#pragma once

// An id from the service placed into a path as exactly one segment: percent-encoded, so "/", "?",
// "#", "%" and ".." stay inside it.

#include <QString>
#include <QUrl>

namespace vardek::admin_courses {

inline QString pathSegment(const QString &id)
{
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(id));
    // "." and ".." are unreserved and would pass unchanged; a path resolver would fold them.
    if (encoded == QStringLiteral(".") || encoded == QStringLiteral("..")) {
        encoded.replace(QLatin1Char('.'), QStringLiteral("%2E"));
    }
    return encoded;
}

} // namespace vardek::admin_courses
