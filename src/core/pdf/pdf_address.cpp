#include "core/pdf/pdf_address.h"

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

int defaultDocumentPort(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
}

int documentPort(const QUrl &url)
{
    return url.port(defaultDocumentPort(url));
}

QString documentOrigin(const QUrl &url)
{
    // The fully encoded host gives an international name and its ASCII form the same text.
    return url.scheme().toLower() + QLatin1String("://") + url.host(QUrl::FullyEncoded).toLower() + QLatin1Char(':')
           + QString::number(documentPort(url));
}

bool isSameDocumentOrigin(const QUrl &a, const QUrl &b)
{
    return documentOrigin(a) == documentOrigin(b);
}

bool isAllowedDocumentAddress(const QUrl &url, const QString &legacySiteOrigin)
{
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return true;
    }
    if (scheme != QLatin1String("http")) {
        return false;
    }
    if (isLoopbackHost(url.host())) {
        return true;
    }
    // Only http addresses get this far, so a legacy origin with https matches none of them, and
    // one without a host admits nothing.
    const QUrl legacy(legacySiteOrigin);
    return legacy.isValid() && !legacy.host().isEmpty() && isSameDocumentOrigin(url, legacy);
}

} // namespace vardek
