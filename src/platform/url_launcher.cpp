#include "platform/url_launcher.h"

#include <QDesktopServices>

namespace vardek {

bool DesktopUrlLauncher::openUrl(const QUrl &url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}

} // namespace vardek
