#pragma once

// Which addresses the image cache may fetch: https to any host, plain http only to a loopback
// host (the demo service and the tests), the same rule as the build's service addresses.

#include <QUrl>

namespace vardek {

// True for an https address with a host, or an http address whose host is loopback
// ("localhost", 127.0.0.0/8, ::1). Every other scheme (file, data, ftp, …) is refused.
bool isAllowedImageAddress(const QUrl &url);

// Whether two addresses share scheme, host and port (the default port of the scheme counts).
bool isSameOrigin(const QUrl &a, const QUrl &b);

} // namespace vardek
