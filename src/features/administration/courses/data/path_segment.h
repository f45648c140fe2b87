#pragma once

// An id from the service placed into a path as exactly one segment: percent-encoded, so "/", "?",
// "#" and "%" stay inside it. An id that is exactly "." or ".." is refused (std::invalid_argument):
// encoded or not, the address would fold it into the segments around it and reach another
// endpoint.

#include "core/network/path_segment.h"

#include <QString>

#include <stdexcept>

namespace vardek::admin_courses {

inline QString pathSegment(const QString &id)
{
    std::optional<QString> segment = encodePathSegment(id);
    if (!segment) {
        throw std::invalid_argument("An id cannot be \".\" or \"..\".");
    }
    return *segment;
}

} // namespace vardek::admin_courses
