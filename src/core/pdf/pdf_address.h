#pragma once

// Which addresses the document reader reads: https to any host; plain http only to a loopback
// host (the demo service and the tests) or to the configured legacy site's origin. Every other
// scheme (file, data, ftp, …) is refused before anything is sent, also at every redirect.

#include <QString>
#include <QUrl>

namespace vardek {

bool isAllowedDocumentAddress(const QUrl &url, const QString &legacySiteOrigin);

// Whether two addresses share scheme, host and port (a scheme's default port counts).
bool isSameDocumentOrigin(const QUrl &a, const QUrl &b);

// The scheme's default port (443 for https, 80 for http; -1 for others) and the address's port,
// that default when it names none.
int defaultDocumentPort(const QUrl &url);
int documentPort(const QUrl &url);
// "scheme://host:port", one text for every address of one origin.
QString documentOrigin(const QUrl &url);

} // namespace vardek
