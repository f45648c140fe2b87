/*
 * Passes the address unchanged to the desktop's handler and returns its verdict.
 */
#include "platform/url_launcher.h"

#include <QDesktopServices>

namespace vardek {

bool DesktopUrlLauncher::open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace vardek
