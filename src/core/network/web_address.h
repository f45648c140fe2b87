#pragma once

// The rule for addresses from the service that the app fetches or opens outside its own client
// (images, handed-in files, downloaded workbooks): https to any host, plain http only to a
// loopback host (the demo service and the tests).

#include <QUrl>

namespace vardek {

// True for an https address with a host, or an http address whose host is loopback
// ("localhost", 127.0.0.0/8, ::1). Every other scheme (file, data, ftp, javascript, …) is refused.
bool isHttpsOrLoopbackAddress(const QUrl &url);

} // namespace vardek
