#pragma once

// Ids that go into the service's paths. Each id becomes exactly one percent-encoded path segment;
// an id that is empty, "." or ".." would name another resource once the address is resolved, so it
// is refused before any request is made.

#include <QString>

namespace vardek::admin_users {

// The id percent-encoded as one segment. Throws ApiException (validationError) for "", "." and
// "..".
QString pathSegment(const QString &id);

} // namespace vardek::admin_users
