#pragma once

#include <QString>

namespace vardek {

// A location of the router: a path and, optionally, its encoded query ("section=a%20b").
struct RouteLocation {
    QString path;
    QString query;

    // "/courses/c1/modules/m1?section=s1" → path and query; a text without a path gives "/".
    static RouteLocation parse(const QString &text);
    // The path, followed by "?" and the query when there is one.
    QString toString() const;
    // The decoded value of a query key, or a null text.
    QString queryValue(const QString &key) const;

    friend bool operator==(const RouteLocation &, const RouteLocation &) = default;
};

} // namespace vardek
