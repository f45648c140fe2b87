/*
 * Delegates the fetch rule to the shared address check and compares origins part by part.
 */
#include "core/images/image_address.h"

#include "core/network/web_address.h"

namespace vardek {

namespace {

int portOf(const QUrl &url)
{
    // Without a port, https gives 443, so it equals an explicit 443.
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

bool isAllowedImageAddress(const QUrl &url)
{
    return isHttpsOrLoopbackAddress(url);
}

bool isSameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && portOf(a) == portOf(b);
}

} // namespace vardek
