/*
 * Splits a location text into path and query at the first question mark, joins them again, and
 * decodes single query values.
 */
#include "core/router/route_location.h"

#include <QUrlQuery>

namespace vardek {

RouteLocation RouteLocation::parse(const QString &text)
{
    const qsizetype question = text.indexOf(QLatin1Char('?'));
    RouteLocation location;
    location.path = question < 0 ? text : text.left(question);
    location.query = question < 0 ? QString() : text.mid(question + 1);
    // For "?a=1" the text before the mark is empty, so the path becomes "/" and the query "a=1".
    if (location.path.isEmpty()) {
        location.path = QStringLiteral("/");
    }
    return location;
}

QString RouteLocation::toString() const
{
    return query.isEmpty() ? path : path + QLatin1Char('?') + query;
}

QString RouteLocation::queryValue(const QString &key) const
{
    const QUrlQuery parsed(query);
    if (!parsed.hasQueryItem(key)) {
        return {};
    }
    return parsed.queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace vardek
