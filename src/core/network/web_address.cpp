/*
 * Accepts a URL by its scheme and, for plain http, by whether its host is "localhost" or a literal
 * loopback IP; other host names are refused without being looked up.
 */
#include "core/network/web_address.h"

#include <QHostAddress>

namespace vardek {

namespace {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool isHttpsOrLoopbackAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("https")) {
        return true;
    }
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

} // namespace vardek
